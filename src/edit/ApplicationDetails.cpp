/*
 * One table describes the application details wizard's eight fields, and both the completeness
 * check and the move of numeric codes into the record are driven from it. Each row ties a control
 * and label to a TGrxx column and to an ApplicationDetails entry.
 */
#include "edit/ApplicationDetails.h"

#include "app/ProgramDate.h"

namespace kvam {

namespace {

using G = TGrxx;
using D = ApplicationDetails;

// Text-column rows (qualification, speciality, present qualification) are skipped by
// takeApplicationDetails; the date row has no pick kind, so checkApplicationDetails skips it.
const DetailField fields[] = {
    {"edtZG", "申报资格", 0, &G::z_sbzg, &D::zg, nullptr, PickKind::Qualification},
    {"edtDJ", "申报等级", 0, &G::z_sbdj, &D::dj, &D::djCode, PickKind::Level},
    {"edtZY", "申报专业", 0, &G::z_sbzy, &D::zy, nullptr, PickKind::Speciality},
    {"edtJSFS", "晋升方式", 1, &G::z_jsfs, &D::jsfs, &D::jsfsCode, PickKind::Promotion},
    {"edtJSJ", "计算机成绩", 1, &G::z_jsjcj, &D::jsj, &D::jsjCode, PickKind::Score},
    {"edtWY", "外语成绩", 1, &G::z_wycj, &D::wy, &D::wyCode, PickKind::Score},
    {"edtJSZG", "现任技术资格", 1, &G::z_xrjszg, &D::jszg, nullptr, PickKind::PresentQualification},
    {"mskZGSJ", "获得时间", 1, &G::z_xrjszgsj, &D::zgsj},
};

} // namespace

std::span<const DetailField> applicationDetailFields() { return fields; }

RecordCheck checkApplicationDetails(const ApplicationDetails &d)
{
    for (const DetailField &field : fields) {
        if (field.pick == PickKind::None)
            continue;
        // Every row with a pick kind has a QString entry, so this std::get always finds that
        // alternative.
        const QString &text = d.*std::get<QString D::*>(field.entry);
        const RecordCheck check = requireText(text, QString::fromUtf8(field.label));
        if (!check.ok())
            return check;
    }
    return {};
}

RecordCheck takeApplicationDetails(const ApplicationDetails &d, TGrxx &grxx)
{
    for (const DetailField &field : fields) {
        // Only level, promotion and the two scores have an int column; each name is turned into
        // its code through the rows of the pick kind's source.
        const auto *number = std::get_if<int G::*>(&field.column);
        if (!number)
            continue;
        const RecordCheck check =
            integerCode(d.*std::get<QString D::*>(field.entry), d.*field.entryCode, *pickSource(field.pick).rows,
                        QString::fromUtf8(field.label), grxx.**number);
        if (!check.ok())
            return check;
    }
    // The date is written only after all four codes have been taken.
    grxx.z_xrjszgsj = formatProgramDate(d.zgsj);
    return {};
}

} // namespace kvam
