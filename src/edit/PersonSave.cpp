/*
 * Runs the person editor's save in a fixed order. The wizard's details are checked before anything
 * is copied. Then the details and the editor's fields go into grxx, the identity-number question
 * is asked, and the record is written. The write's outcome becomes the message, log text or reload
 * question that the caller shows.
 */
#include "edit/PersonSave.h"

namespace kvam {

PersonSave savePersonRecord(QSqlDatabase db, const ApplicationDetails &details, const PersonEntry &entry, int editMode,
                            QString &oldZjhm, TGrxx &grxx, const ConfirmQuestion &confirm)
{
    PersonSave save;
    save.check = checkApplicationDetails(details);
    if (!save.check.ok()) {
        save.reopenWizard = true;
        return save;
    }
    save.check = takeApplicationDetails(details, grxx);
    if (save.check.ok())
        save.check = takePersonEntry(entry, grxx);
    if (!save.check.ok())
        return save;
    // Only an update that keeps the number it held skips the question; an insert always counts as
    // a new number.
    const bool numberIsNew = editMode != 1 || grxx.z_zjhm != oldZjhm;
    const QString question = isIdentityCard(entry.zjlx) ? identityCardQuestion(grxx.z_zjhm) : QString();
    if (numberIsNew && !question.isEmpty() && !confirm(question)) {
        save.declined = true;
        return save;
    }

    save.write = writePersonRecord(db, grxx, editMode, oldZjhm);
    switch (save.write.outcome) {
    case PersonWrite::Duplicate:
        save.check = {QStringLiteral("您添加的证件号码已存在，请检查后填写"), QStringLiteral("错误"), MsgIcon::Error,
                      QStringLiteral("edtZJHM")};
        break;
    case PersonWrite::Failed:
        save.logMessage = editMode == 0 ? QStringLiteral("不能存储当前信息") : QStringLiteral("不能更新个人基本情况");
        break;
    case PersonWrite::Outdated:
        save.reloadQuestion = save.write.message + QStringLiteral("\n\n是否重新读取该记录？");
        break;
    case PersonWrite::Written:
        // Only a written record moves ServerVersion, so the next save is checked against the
        // version just stored.
        grxx.ServerVersion = save.write.version;
        break;
    default:
        break;
    }
    return save;
}

} // namespace kvam
