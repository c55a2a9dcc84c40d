/*
 * Stores an applicant record in grjbxx00 inside one transaction that names the editor as the
 * history's change source. writePersonRecord picks the path: on a server, writeOnServer uses
 * ChangeTransaction and, for an update, a version check; otherwise a BEGIN IMMEDIATE transaction
 * is set up by hand. Both paths call writeRecord, which checks for a duplicate number, prepares
 * the insert or update and binds grxx through bindRecord. writeRecord moves oldZjhm to the new
 * number, and any failure after that puts the held key back.
 */
#include "edit/PersonWriter.h"

#include "data/IdNumberCollisions.h"
#include "edit/ChangeTransaction.h"
#include "history/ChangeSource.h"
#include "platform/SqlDialect.h"
#include "server/RecordVersionCheck.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace kvam {

namespace {

// Columns and placeholders pair by position, so both lists must keep the same order; the lines are
// joined with newlines and passed through jetToSqlite before prepare.
const QStringList insertLines = {
    QStringLiteral("insert into grjbxx00 "),
    QStringLiteral(" (z_xm,z_xb,z_mz,z_zzmm,z_zjlx,z_zjhm,z_csrq   "),
    QStringLiteral(",z_grzp,z_zjzp,z_first_xl,z_first_xw,z_first_bysj"),
    QStringLiteral(",z_first_byyx,z_first_sxzy,z_first_zshm,z_last_xl "),
    QStringLiteral(",z_last_xw,z_last_bysj,z_last_byyx,z_last_sxzy   "),
    QStringLiteral(",z_last_zshm,z_gzdw,z_cjgzsj,z_yijzgbm,z_erjzgbm "),
    QStringLiteral(",z_sanjzgbm,z_sijzgbm,z_dwxz,z_cszy,z_dh1,z_dh2 "),
    QStringLiteral(",z_dh3,z_dh4,z_bz,z_sbxl,z_sbzg,z_sbdj,z_sbzy"),
    QStringLiteral(",z_jsfs ,z_jsjcj,z_wycj,z_xrjszg,z_xrjszgsj "),
    QStringLiteral(" )"),
    QStringLiteral(" values (:p_xm,:p_xb,:p_mz,:p_zzmm,:p_zjlx,:p_zjhm "),
    QStringLiteral(",:p_csrq,:p_grzp,:p_zjzp,:p_first_xl,:p_first_xw  "),
    QStringLiteral(",:p_first_bysj,:p_first_byyx,:p_first_sxzy,:p_first_zshm"),
    QStringLiteral(",:p_last_xl,:p_last_xw,:p_last_bysj,:p_last_byyx "),
    QStringLiteral(",:p_last_sxzy,:p_last_zshm,:p_gzdw,:p_cjgzsj,:p_yijzgbm"),
    QStringLiteral(",:p_erjzgbm,:p_sanjzgbm,:p_sijzgbm,:p_dwxz,:p_cszy "),
    QStringLiteral(",:p_dh1,:p_dh2,:p_dh3,:p_dh4,:p_bz "),
    QStringLiteral(",:p_sbxl,:p_sbzg,:p_sbdj,:p_sbzy"),
    QStringLiteral(",:p_jsfs ,:p_jsjcj,:p_wycj,:p_xrjszg,:p_xrjszgsj "),
    QStringLiteral(")"),
};

// The number itself is among the columns set, and the row is found by :p_oldzjhm, so an update can
// move a record to a new number.
const QStringList updateLines = {
    QStringLiteral("update grjbxx00 set "),
    QStringLiteral("z_xm =:p_xm"),
    QStringLiteral(",z_xb =:p_xb"),
    QStringLiteral(",z_mz =:p_mz"),
    QStringLiteral(",z_zzmm =:p_zzmm"),
    QStringLiteral(",z_zjlx =:p_zjlx"),
    QStringLiteral(",z_zjhm=:p_zjhm"),
    QStringLiteral(",z_csrq =:p_csrq"),
    QStringLiteral(",z_grzp =:p_grzp"),
    QStringLiteral(",z_zjzp =:p_zjzp"),
    QStringLiteral(",z_first_xl =:p_first_xl"),
    QStringLiteral(",z_first_xw =:p_first_xw"),
    QStringLiteral(",z_first_bysj =:p_first_bysj"),
    QStringLiteral(",z_first_byyx =:p_first_byyx"),
    QStringLiteral(",z_first_sxzy =:p_first_sxzy"),
    QStringLiteral(",z_first_zshm =:p_first_zshm"),
    QStringLiteral(",z_last_xl =:p_last_xl"),
    QStringLiteral(",z_last_xw =:p_last_xw"),
    QStringLiteral(",z_last_bysj =:p_last_bysj"),
    QStringLiteral(",z_last_byyx =:p_last_byyx"),
    QStringLiteral(",z_last_sxzy =:p_last_sxzy"),
    QStringLiteral(",z_last_zshm =:p_last_zshm"),
    QStringLiteral(",z_gzdw =:p_gzdw"),
    QStringLiteral(",z_cjgzsj =:p_cjgzsj"),
    QStringLiteral(",z_yijzgbm =:p_yijzgbm"),
    QStringLiteral(",z_erjzgbm =:p_erjzgbm"),
    QStringLiteral(",z_sanjzgbm =:p_sanjzgbm"),
    QStringLiteral(",z_sijzgbm =:p_sijzgbm"),
    QStringLiteral(",z_dwxz =:p_dwxz"),
    QStringLiteral(",z_cszy =:p_cszy"),
    QStringLiteral(",z_dh1 =:p_dh1"),
    QStringLiteral(",z_dh2 =:p_dh2"),
    QStringLiteral(",z_dh3 =:p_dh3"),
    QStringLiteral(",z_dh4 =:p_dh4"),
    QStringLiteral(",z_bz =:p_bz"),
    QStringLiteral(", z_sbxl = :p_sbxl "),
    QStringLiteral(", z_sbzg = :p_sbzg "),
    QStringLiteral(", z_sbdj = :p_sbdj "),
    QStringLiteral(", z_sbzy = :p_sbzy "),
    QStringLiteral(", z_jsfs = :p_jsfs "),
    QStringLiteral(", z_jsjcj = :p_jsjcj "),
    QStringLiteral(", z_wycj = :p_wycj "),
    QStringLiteral(", z_xrjszg = :p_xrjszg "),
    QStringLiteral(", z_xrjszgsj = :p_xrjszgsj "),
    QStringLiteral(" where z_zjhm=:p_oldzjhm"),
};

// An empty text is stored as an empty text, not as NULL.
QVariant text(const QString &value) { return value.isNull() ? QStringLiteral("") : value; }

// The photo's bytes; no photo is a value of no bytes.
QVariant blob(const QByteArray &photo, bool hasPhoto)
{
    // QByteArray("", 0) is empty but not null, so no photo binds a zero-length value; bytes whose
    // flag is false are stored as none too.
    return hasPhoto && !photo.isEmpty() ? photo : QByteArray("", 0);
}

// Binds by name, so one call serves both the insert and the update; the update's :p_oldzjhm is
// bound separately.
void bindRecord(QSqlQuery &q, const TGrxx &g)
{
    auto t = [&q](const char *name, const QString &value) { q.bindValue(QString::fromLatin1(name), text(value)); };
    auto i = [&q](const char *name, int value) { q.bindValue(QString::fromLatin1(name), value); };
    t(":p_xm", g.z_xm);
    i(":p_xb", g.z_xb);
    i(":p_mz", g.z_mz);
    i(":p_zzmm", g.z_zzmm);
    i(":p_zjlx", g.z_zjlx);
    t(":p_zjhm", g.z_zjhm);
    t(":p_csrq", g.z_csrq);
    q.bindValue(QStringLiteral(":p_grzp"), blob(g.PersonalPhoto, g.HasPersonalPhoto));
    q.bindValue(QStringLiteral(":p_zjzp"), blob(g.CertificatePhoto, g.HasCertificatePhoto));
    i(":p_first_xl", g.z_first_xl);
    i(":p_first_xw", g.z_first_xw);
    t(":p_first_bysj", g.z_first_bysj);
    t(":p_first_byyx", g.z_first_byyx);
    t(":p_first_sxzy", g.z_first_sxzy);
    t(":p_first_zshm", g.z_first_zshm);
    i(":p_last_xl", g.z_last_xl);
    i(":p_last_xw", g.z_last_xw);
    t(":p_last_bysj", g.z_last_bysj);
    t(":p_last_byyx", g.z_last_byyx);
    t(":p_last_sxzy", g.z_last_sxzy);
    t(":p_last_zshm", g.z_last_zshm);
    t(":p_gzdw", g.z_gzdw);
    t(":p_cjgzsj", g.z_cjgzsj);
    t(":p_yijzgbm", g.z_yijzgbm);
    t(":p_erjzgbm", g.z_erjzgbm);
    t(":p_sanjzgbm", g.z_sanjzgbm);
    t(":p_sijzgbm", g.z_sijzgbm);
    i(":p_dwxz", g.z_dwxz);
    t(":p_cszy", g.z_cszy);
    t(":p_dh1", g.z_dh1);
    t(":p_dh2", g.z_dh2);
    t(":p_dh3", g.z_dh3);
    t(":p_dh4", g.z_dh4);
    t(":p_bz", g.z_bz);
    t(":p_sbxl", g.z_sbxl);
    t(":p_sbzg", g.z_sbzg);
    i(":p_sbdj", g.z_sbdj);
    t(":p_sbzy", g.z_sbzy);
    i(":p_jsfs", g.z_jsfs);
    i(":p_jsjcj", g.z_jsjcj);
    i(":p_wycj", g.z_wycj);
    t(":p_xrjszg", g.z_xrjszg);
    t(":p_xrjszgsj", g.z_xrjszgsj);
}

PersonWrite failed(const QSqlQuery &q) { return {PersonWrite::Failed, q.lastError().text()}; }

// Duplicate and Failed leave oldZjhm untouched; modes other than 0 and 1 write nothing.
PersonWrite writeRecord(QSqlDatabase db, const TGrxx &grxx, int editMode, QString &oldZjhm)
{
    QSqlQuery q(db);
    if (editMode == 0) {
        // A row found under the exact number ends the insert as Duplicate before any write.
        if (!q.prepare(jetToSqlite(QStringLiteral("select z_zjhm from grjbxx00 \n where z_zjhm=:p_zjhm"))))
            return failed(q);
        q.bindValue(QStringLiteral(":p_zjhm"), text(grxx.z_zjhm));
        if (!q.exec())
            return failed(q);
        if (q.next())
            return {PersonWrite::Duplicate, {}};
        // finish releases the select's result before q is prepared again for the insert.
        q.finish();
        // The same number stored in an older form is the same person too.
        QString stored, error;
        if (!storedInAnotherForm(db, grxx.z_zjhm, stored, &error))
            return {PersonWrite::Failed, error};
        if (!stored.isEmpty())
            return {PersonWrite::Duplicate, {}};
        if (!q.prepare(jetToSqlite(insertLines.join(QLatin1Char('\n')))))
            return failed(q);
        bindRecord(q, grxx);
        // 23505 is the SQLSTATE of a unique violation; any other error is Failed.
        if (!q.exec()) {
            // On a server another clerk may store the number between the
            // check and the insert: the key refuses it, as the check would.
            if (ChangeTransaction::isServer(db) && q.lastError().nativeErrorCode() == QLatin1String("23505"))
                return {PersonWrite::Duplicate, {}};
            return failed(q);
        }
        // The editor's key is now the stored number, so its next save updates this row instead of
        // inserting again.
        oldZjhm = grxx.z_zjhm;
        return {PersonWrite::Written, {}};
    }
    if (editMode == 1) {
        // The table's key refuses another person's number; in an older form
        // only this finds it.
        QString stored, error;
        // The lookup runs only when the number changed; otherwise stored stays empty and the check
        // below passes. Example: held key A, new number B: if the lookup reports A, it is this
        // record and the update goes on; if it reports C, nothing is written.
        if (grxx.z_zjhm != oldZjhm && !storedInAnotherForm(db, grxx.z_zjhm, stored, &error))
            return {PersonWrite::Failed, error};
        if (!stored.isEmpty() && stored != oldZjhm)
            return {PersonWrite::Failed, QStringLiteral("证件号码“") + stored + QStringLiteral("”的记录已存在")};
        if (!q.prepare(jetToSqlite(updateLines.join(QLatin1Char('\n')))))
            return failed(q);
        bindRecord(q, grxx);
        // The row is found by the key the editor held, not by the number just entered.
        q.bindValue(QStringLiteral(":p_oldzjhm"), text(oldZjhm));
        if (!q.exec())
            return failed(q);
        // An update that finds no row has stored nothing: say so.
        if (q.numRowsAffected() == 0)
            return {PersonWrite::Failed, QStringLiteral("没有证件号码为“") + oldZjhm + QStringLiteral("”的记录")};
        oldZjhm = grxx.z_zjhm;
        return {PersonWrite::Written, {}};
    }
    return {PersonWrite::NotWritten, {}};
}

// The version check runs inside the transaction before the write, and the new version is read
// before the commit, so the version returned matches the values written.
PersonWrite writeOnServer(QSqlDatabase db, const TGrxx &grxx, int editMode, QString &oldZjhm)
{
    ChangeTransaction change(db);
    QString error;
    if (!change.begin(QString::fromUtf8(history::EditorSource), &error))
        return {PersonWrite::Failed, error};
    if (editMode == 1) {
        RecordVersion held;
        held.version = grxx.ServerVersion;
        Failure failure;
        // A failure with error text is a database fault and becomes Failed, joined with '：'; one
        // without it is a changed or deleted record and becomes Outdated, carrying its message.
        if (!RecordVersionCheck::confirmUnchanged(db, oldZjhm, held, failure)) {
            if (!failure.errorText.isEmpty())
                return {PersonWrite::Failed, failure.message + QStringLiteral("：") + failure.errorText};
            return {PersonWrite::Outdated, {}, failure.message};
        }
    }
    // Kept because writeRecord moves oldZjhm on success, and a failed version read or commit must
    // restore it.
    const QString key = oldZjhm;
    PersonWrite written = writeRecord(db, grxx, editMode, oldZjhm);
    if (written.outcome != PersonWrite::Written)
        return written;
    const std::optional<RecordVersion> now = RecordVersionCheck::read(db, oldZjhm, &error);
    if (!now || !change.commit(&error)) {
        oldZjhm = key;
        return {PersonWrite::Failed, error};
    }
    written.version = now->version;
    return written;
}

} // namespace

// On a file database the change source is set after BEGIN IMMEDIATE and cleared before COMMIT.
PersonWrite writePersonRecord(QSqlDatabase db, const TGrxx &grxx, int editMode, QString &oldZjhm)
{
    if (ChangeTransaction::isServer(db))
        return writeOnServer(db, grxx, editMode, oldZjhm);
    // One transaction, so that the history names the editor as the source.
    QSqlQuery q(db);
    // IMMEDIATE takes the write lock at once, so the duplicate check and the write see the same
    // data.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failed(q);
    QString error;
    if (!history::setChangeSource(db, QString::fromUtf8(history::EditorSource), &error)) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return {PersonWrite::Failed, error};
    }
    const QString key = oldZjhm;
    const PersonWrite written = writeRecord(db, grxx, editMode, oldZjhm);
    // If clearing the source or COMMIT fails, the write is rolled back and the held key restored;
    // the clear's error text is preferred over the query's.
    if (written.outcome == PersonWrite::Written
        && (!history::clearChangeSource(db, &error) || !q.exec(QStringLiteral("COMMIT")))) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        oldZjhm = key;
        return {PersonWrite::Failed, error.isEmpty() ? q.lastError().text() : error};
    }
    // A refused write still began a transaction, so it is rolled back before the outcome is
    // returned.
    if (written.outcome != PersonWrite::Written)
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return written;
}

} // namespace kvam
