/*
 * Links each picker kind to the code array it offers and to where a picked row goes. pickSource
 * chooses the cached array and whether it is shown as a tree. applyPick writes the row's code into
 * CurGrxx or into a ten-slot query queue.
 */
#include "edit/PickKinds.h"

#include "app/untGlobal.h"
#include "edit/PersonRecord.h"

namespace kvam {

PickSource pickSource(PickKind kind)
{
    // Kinds that share a table share a case. None, and any value outside the enum, falls through
    // to a PickSource with null rows.
    switch (kind) {
    case PickKind::Nation:
        return {&codeMZ, false};
    case PickKind::PoliticalStatus:
        return {&codeZZMM, false};
    case PickKind::DocumentType:
        return {&codeZJLX, false};
    case PickKind::Education:
        return {&codeXL, false};
    case PickKind::Degree:
        return {&codeXW, false};
    case PickKind::FirstSubject:
    case PickKind::HighestSubject:
        return {&codeSXZY, true};
    case PickKind::UnitNature:
        return {&codeDWXZ, false};
    case PickKind::FieldOfWork:
    case PickKind::Speciality:
    case PickKind::QuerySpeciality:
        return {&codeCSZY, true};
    case PickKind::Qualification:
    case PickKind::PresentQualification:
    case PickKind::QueryQualification:
        return {&codeZYJSZG, true};
    case PickKind::Level:
        return {&codeSBJB, false};
    case PickKind::Promotion:
        return {&codeJSFS, false};
    case PickKind::Score:
        return {&codeZCCJ, false};
    case PickKind::Series:
        return {&codeZYJSXL, false};
    case PickKind::None:
        break;
    }
    return {};
}

void applyPick(PickKind kind, const TCodeStructure &row)
{
    switch (kind) {
    case PickKind::FirstSubject:
        CurGrxx.z_first_sxzy = row.bm;
        break;
    case PickKind::FieldOfWork:
        CurGrxx.z_cszy = row.bm;
        break;
    case PickKind::Qualification:
        CurGrxx.z_sbzg = row.bm;
        // The row's parent code is taken as the series, so a picked qualification always brings
        // its series with it.
        CurGrxx.z_sbxl = row.sjbm;
        break;
    case PickKind::HighestSubject:
        CurGrxx.z_last_sxzy = row.bm;
        break;
    case PickKind::Speciality:
        CurGrxx.z_sbzy = row.bm;
        break;
    case PickKind::PresentQualification:
        CurGrxx.z_xrjszg = row.bm;
        break;
    case PickKind::QuerySpeciality:
        storeInFirstEmptySlot(PickedCSZY, row.bm);
        break;
    case PickKind::QueryQualification:
        storeInFirstEmptySlot(PickedZYJSZG, row.bm);
        break;
    // Flat-list kinds change nothing here.
    default:
        break;
    }
}

// Scans from the front, so a slot cleared in the middle is reused first: with slots A, empty, B,
// the code lands in the second slot. When all ten are full, the code is not stored.
bool storeInFirstEmptySlot(QString (&slots)[10], const QString &code)
{
    for (QString &slot : slots) {
        if (slot.isEmpty()) {
            slot = code;
            return true;
        }
    }
    return false;
}

void clearSlots(QString (&slots)[10])
{
    for (QString &slot : slots)
        slot.clear();
}

} // namespace kvam
