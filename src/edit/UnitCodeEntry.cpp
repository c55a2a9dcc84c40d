/*
 * Handles entry of a work-unit code for four forms, each with its own UnitCodeEntry. submit looks
 * the typed code up in codeGZDW and returns its name. confirm then stores the code in CurGrxx.
 * Forms other than the editor also keep the typed code and derive its level; the notice form also
 * collects its child units.
 */
#include "edit/UnitCodeEntry.h"

#include "data/CodeCache.h"
#include "edit/PersonRecord.h"

namespace kvam {

namespace {

const QString AllUnitsCode = QStringLiteral("0000000000000000");

} // namespace

UnitCodeEntry::LookupResult UnitCodeEntry::submit(const QString &text)
{
    // Once a unit is confirmed, submit neither looks anything up nor records the text.
    if (UnitConfirmed)
        return {Lookup::AlreadyConfirmed, {}};
    if (m_form != UnitEntryForm::Editor)
        EnteredUnitCode = text;
    const QString name = GetCodeName(text, codeGZDW);
    if (name.isEmpty())
        return {Lookup::NotFound, {}};
    return {Lookup::Found, name};
}

void UnitCodeEntry::confirm(const QString &code)
{
    CurGrxx.z_gzdw = code;
    UnitConfirmed = true;
    if (m_form == UnitEntryForm::Editor)
        return;

    // Level and children come from EnteredUnitCode, the text last submitted, not from code; a code
    // missing from codeGZDW leaves EnteredUnitLevel as it was.
    const qsizetype row = codeGZDW.indexOfCode(EnteredUnitCode);
    const bool reportForm = m_form == UnitEntryForm::Report || m_form == UnitEntryForm::Report2;
    if (reportForm && EnteredUnitCode == AllUnitsCode)
        EnteredUnitLevel = 0;
    else if (row >= 0)
        EnteredUnitLevel = codeGZDW.at(row).dj;

    if (m_form == UnitEntryForm::Notice) {
        ChildUnitCodes.clear();
        ChildUnitNames.clear();
        // Direct children only: units whose parent code equals the entered code.
        for (const TCodeStructure &unit : codeGZDW) {
            if (unit.sjbm == EnteredUnitCode) {
                ChildUnitCodes << unit.bm;
                ChildUnitNames << unit.mc;
            }
        }
    }
}

QString UnitCodeEntry::notFoundMessage()
{
    return QStringLiteral("以下情况导致输入错误:\n"
                          "1、代码库中没有您输入的单位代码！\n"
                          "2、您输入的工作单位编码有误！\n"
                          "请速和相关单位联系更新代码或检查后重新输入！");
}

QString UnitCodeEntry::confirmQuestion(const QString &name)
{
    return QStringLiteral("您选择的单位是“") + name + QStringLiteral("”，是否正确？");
}

// Each form's object is created on first use and keeps its state between calls.
UnitCodeEntry &unitCodeEntry(UnitEntryForm form)
{
    static UnitCodeEntry editor(UnitEntryForm::Editor);
    static UnitCodeEntry report(UnitEntryForm::Report);
    static UnitCodeEntry report2(UnitEntryForm::Report2);
    static UnitCodeEntry notice(UnitEntryForm::Notice);
    switch (form) {
    case UnitEntryForm::Editor:
        return editor;
    case UnitEntryForm::Report:
        return report;
    case UnitEntryForm::Report2:
        return report2;
    case UnitEntryForm::Notice:
        return notice;
    }
    return editor;
}

} // namespace kvam
