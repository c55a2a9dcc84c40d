/*
 * Lets only one long operation at a time run on a server database, using a session-level advisory
 * lock with two integer keys and a row in the operation table that says who holds it. acquire
 * tries the lock without waiting. When another session has it, acquire builds the refusal from
 * that session's row. Once the lock is taken, acquire writes this session's row, unless the table
 * does not exist yet. release deletes that row and unlocks, and the destructor calls release.
 */
#include "server/ServerOperationLock.h"

#include "server/ServerSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>

namespace kvam {

namespace {

// The advisory lock's two keys: "kvam" and the operation lock.
constexpr int LockSpace = 0x6b76616d;
constexpr int OperationKey = 1;

// Both keys as the two-argument form of the advisory lock functions take them, so the lock and
// unlock calls name the same lock.
QString lockArguments() { return QStringLiteral("%1, %2").arg(LockSpace).arg(OperationKey); }

// Who holds the lock now: the row of a session that holds it still.
QString holderText(QSqlDatabase &db)
{
    QSqlQuery query(db);
    // A lock taken with two integer keys shows in pg_locks with the keys as classid and objid and
    // with objsubid 2. Joining on pid means a row left behind by a session that has since gone
    // names nobody.
    query.exec(QStringLiteral("SELECT o.holder, o.host, o.since, o.operation FROM %1 o JOIN pg_locks l ON "
                              "l.pid = o.pid AND l.locktype = 'advisory' AND l.granted AND l.classid = %2 AND "
                              "l.objid = %3 AND l.objsubid = 2")
                   .arg(QLatin1String(server_schema::OperationTable))
                   .arg(LockSpace)
                   .arg(OperationKey));
    // No matching row: the holder wrote none, as in a push into an empty database, or the query
    // failed.
    if (!query.next())
        return QStringLiteral("数据库正被另一个导入、代码升级或迁移占用，请等它结束后再试");
    return QStringLiteral("数据库正在由%1（%2）于%3开始的“%4”占用，请等它结束后再试")
        .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
             query.value(3).toString());
}

} // namespace

ServerOperationLock::ServerOperationLock(QSqlDatabase db) : m_db(std::move(db)) {}

ServerOperationLock::~ServerOperationLock() { release(); }

bool ServerOperationLock::acquire(const QString &operation, const QString &program, Failure &failure)
{
    // Session advisory locks stack and need one unlock per lock, so a second acquire takes nothing
    // more.
    if (m_held)
        return true;
    QSqlQuery query(m_db);
    // The try form returns at once with false when another session holds the lock, instead of
    // waiting.
    if (!query.exec(QStringLiteral("SELECT pg_try_advisory_lock(%1)").arg(lockArguments())) || !query.next()) {
        failure = {QStringLiteral("无法锁定数据库%1").arg(m_db.databaseName()), query.lastError().text()};
        return false;
    }
    if (!query.value(0).toBool()) {
        failure = {holderText(m_db), {}};
        return false;
    }
    // Set before the table check, so the release calls below do unlock.
    m_held = true;
    // An empty database (a push filling it) has no table for the row yet.
    if (!query.exec(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(server_schema::OperationTable))
        || !query.next()) {
        failure = {QStringLiteral("无法锁定数据库%1").arg(m_db.databaseName()), query.lastError().text()};
        release();
        return false;
    }
    if (!query.value(0).toBool())
        return true;
    // The row always has id 1, so the table holds at most one row, and ON CONFLICT overwrites a
    // row left by an earlier holder. The start time is the server's now() as text.
    query.prepare(QStringLiteral("INSERT INTO %1 AS o VALUES (1, pg_backend_pid(), session_user, :host, :program, "
                                 ":operation, to_char(now(), 'YYYY-MM-DD HH24:MI:SS')) ON CONFLICT (id) DO UPDATE SET "
                                 "pid = EXCLUDED.pid, holder = EXCLUDED.holder, host = EXCLUDED.host, "
                                 "program = EXCLUDED.program, operation = EXCLUDED.operation, since = EXCLUDED.since")
                      .arg(QLatin1String(server_schema::OperationTable)));
    query.bindValue(QStringLiteral(":host"), QSysInfo::machineHostName());
    query.bindValue(QStringLiteral(":program"), program);
    query.bindValue(QStringLiteral(":operation"), operation);
    if (!query.exec()) {
        failure = {QStringLiteral("无法锁定数据库%1").arg(m_db.databaseName()), query.lastError().text()};
        release();
        return false;
    }
    return true;
}

void ServerOperationLock::release()
{
    if (!m_held)
        return;
    // Cleared first, so the destructor after an explicit release does nothing.
    m_held = false;
    if (!m_db.isOpen())
        return; // the server freed the lock with the connection
    QSqlQuery query(m_db);
    // Deletes only the row with this session's pid, so a later holder's row stays, and it runs
    // before the unlock so the next holder finds no stale row of ours.
    query.exec(QStringLiteral("DELETE FROM %1 WHERE pid = pg_backend_pid()")
                   .arg(QLatin1String(server_schema::OperationTable)));
    query.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(lockArguments()));
}

} // namespace kvam
