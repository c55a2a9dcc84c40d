/*
 * Reads and checks the version row that a server trigger keeps for each record, so a save can
 * refuse to overwrite a change made since the editor read the record. query() serves both callers:
 * plainly for read(), and with FOR UPDATE for confirmUnchanged(), which first makes sure the row
 * exists.
 */
#include "server/RecordVersionCheck.h"

#include "server/ServerSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kvam {

namespace {

std::optional<RecordVersion> query(QSqlDatabase &db, const QString &zjhm, bool lock, QString *error)
{
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("SELECT version, deleted, changed_by, changed_at FROM %1 WHERE z_zjhm = :p_zjhm%2")
            .arg(QLatin1String(server_schema::RecordVersionTable), lock ? QStringLiteral(" FOR UPDATE") : QString()));
    q.bindValue(QStringLiteral(":p_zjhm"), zjhm);
    if (!q.exec()) {
        *error = q.lastError().text();
        return std::nullopt;
    }
    RecordVersion version;
    // No row means the record has not changed since it reached the server, so the defaults stand:
    // version 0, not deleted.
    if (q.next()) {
        version.version = q.value(0).toLongLong();
        version.deleted = q.value(1).toBool();
        version.changedBy = q.value(2).toString();
        version.changedAt = q.value(3).toString();
    }
    return version;
}

} // namespace

std::optional<RecordVersion> RecordVersionCheck::read(QSqlDatabase &db, const QString &zjhm, QString *error)
{
    return query(db, zjhm, false, error);
}

bool RecordVersionCheck::confirmUnchanged(QSqlDatabase &db, const QString &zjhm, const RecordVersion &read,
                                          Failure &failure)
{
    QString error;
    // A record unchanged since the push has no row yet: make one, so that
    // there is a row to lock and a second save waits for the first.
    QSqlQuery ensure(db);
    // ON CONFLICT DO NOTHING keeps an existing row and its version. A new row starts at version 0,
    // which matches what read() reports for a missing row, so a first save passes.
    ensure.prepare(QStringLiteral("INSERT INTO %1 VALUES (:p_zjhm, 0, false, session_user, '') ON CONFLICT DO NOTHING")
                       .arg(QLatin1String(server_schema::RecordVersionTable)));
    ensure.bindValue(QStringLiteral(":p_zjhm"), zjhm);
    std::optional<RecordVersion> now;
    if (ensure.exec())
        now = query(db, zjhm, true, &error);
    else
        error = ensure.lastError().text();
    if (!now) {
        failure = {QStringLiteral("无法读取证件号码为%1的人员记录的版本").arg(zjhm), error};
        return false;
    }
    // Only exact equality passes. The failure then says whether the other save deleted the record
    // or changed it.
    if (now->version == read.version)
        return true;
    failure = {now->deleted ? QStringLiteral("记录已被%1于%2删除，本次修改没有保存").arg(now->changedBy, now->changedAt)
                            : QStringLiteral("记录已被%1于%2修改，本次修改没有保存，请重新读取该记录后再修改")
                                  .arg(now->changedBy, now->changedAt),
               {}};
    return false;
}

} // namespace kvam
