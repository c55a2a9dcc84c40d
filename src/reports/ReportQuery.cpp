/*
 * Wraps one named connection for a report: a SQLite file opened read-only, or a server snapshot,
 * chosen once in the constructor by whether the server config exists in AppDir. Each open() first
 * calls begin(), which starts a fresh read transaction and drops any earlier query, then counts
 * the rows in that same transaction, so count() matches what rows() or next() deliver. Plain
 * statements are read through m_rows. Decoded selects are read through m_decoded on the file or
 * m_serverRows on the server, and next(), text(), string() and rowsError() dispatch on m_onServer.
 */
#include "reports/ReportQuery.h"

#include "app/untGlobal.h"
#include "data/Database.h"
#include "platform/SqlDialect.h"
#include "server/PgHandle.h"
#include "server/ServerClauses.h"
#include "server/ServerConfig.h"
#include "server/ServerConnection.h"
#include "server/ServerSelection.h"
#include "server/ServerSnapshot.h"

#include <QSqlError>

namespace kvam {

ReportQuery::ReportQuery(const QString &connectionName)
    : m_connectionName(connectionName), m_onServer(ServerConfig::existsIn(AppDir))
{
}

ReportQuery::~ReportQuery()
{
    // The row readers and m_rows use this connection, so they are released before the rollback,
    // and m_db is dropped before the connection is closed by name.
    m_decoded.close();
    m_serverRows.close();
    m_rows = QSqlQuery();
    if (m_db.isOpen())
        m_db.rollback();
    m_db = QSqlDatabase();
    // Closed through the helper that matches how the connection was opened.
    if (m_onServer)
        ServerConnection::close(m_connectionName);
    else
        closeSqlite(m_connectionName);
}

// Stores the reason and returns false, so callers can end with return fail(...).
bool ReportQuery::fail(const QString &error)
{
    m_error = error;
    return false;
}

// A read transaction on the connection, opened when needed: what follows
// reads one snapshot.
bool ReportQuery::begin()
{
    if (m_onServer)
        return beginServer();
    // The first call opens the file read-only. Later calls drop the previous query and roll back,
    // so the new transaction reads current data.
    if (!m_db.isOpen()) {
        OpenOptions readOnly;
        readOnly.readOnly = true;
        m_db = openSqlite(m_connectionName, DataSourceOf(ConnectionString), readOnly, &m_error);
        if (!m_db.isOpen())
            return false;
    } else {
        m_rows = QSqlQuery();
        m_db.rollback();
    }
    return m_db.transaction() || fail(m_db.lastError().text());
}

// The same on the server: a read-only snapshot, as kvam-cli query reads.
bool ReportQuery::beginServer()
{
    m_serverRows.close();
    m_rows = QSqlQuery();
    // A newly opened snapshot connection is returned as it is. Only later calls roll back and
    // start a new REPEATABLE READ, READ ONLY transaction.
    if (!m_db.isOpen()) {
        Failure failure;
        m_db = openServerSnapshot(m_connectionName, AppDir, QStringLiteral("无法读取服务器上的数据"), failure);
        return m_db.isOpen() || fail(failure.message + QLatin1Char('\n') + failure.errorText);
    }
    m_db.rollback();
    QSqlQuery snapshot(m_db);
    // PostgreSQL needs SET TRANSACTION before any other statement in the transaction, so it
    // directly follows transaction(). Both error texts are joined because either step may have
    // failed.
    if (!m_db.transaction()
        || !snapshot.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")))
        return fail(snapshot.lastError().text() + m_db.lastError().text());
    return true;
}

bool ReportQuery::verify(CurrentSelection &selection)
{
    if (!m_onServer)
        return selection.verify();
    if (!selection.isValid())
        return false;
    // A failing begin() gives true here, because the same failure recurs and is reported when
    // open() calls begin().
    if (!begin())
        return true;
    return !ServerSelection::where(selection, m_db).isEmpty();
}

bool ReportQuery::countRows(const QString &sql, const QList<std::pair<QString, QString>> &parameters)
{
    QSqlQuery counting(m_db);
    // The statement becomes a subquery, so the count uses the same text and bindings. For example,
    // "select a from t" becomes "select count(*) from (select a from t) as counted".
    if (!counting.prepare(QStringLiteral("select count(*) from (") + sql + QStringLiteral(") as counted")))
        return fail(counting.lastError().text());
    for (const auto &[name, value] : parameters)
        counting.bindValue(name, value);
    if (!counting.exec() || !counting.next())
        return fail(counting.lastError().text());
    m_count = counting.value(0).toLongLong();
    return true;
}

bool ReportQuery::open(const QString &statement, const QList<std::pair<QString, QString>> &parameters)
{
    if (!begin())
        return false;
    // Only the file needs dialect translation; on the server the statement is used as given.
    const QString sql = m_onServer ? statement : jetToSqlite(statement);
    QSqlQuery rows(m_db);
    rows.setForwardOnly(true);
    // Counted before the forward-only query runs, inside the transaction that begin() started.
    if (!countRows(sql, parameters))
        return false;
    if (!rows.prepare(sql))
        return fail(rows.lastError().text());
    for (const auto &[name, value] : parameters)
        rows.bindValue(name, value);
    if (!rows.exec())
        return fail(rows.lastError().text());
    // Stored only on success, so a failed open leaves m_rows empty.
    m_rows = std::move(rows);
    return true;
}

bool ReportQuery::open(const DecodedSelect &select, Decoding decoding)
{
    if (!begin())
        return false;
    if (m_onServer)
        return openServer(select);
    // A failing statement reports its own error, not the count's.
    if (!m_decoded.open(sqliteHandle(m_db), select, decoding))
        return fail(m_decoded.error());
    // Counts over the same records statement as the rows, translated to SQLite.
    return countRows(jetToSqlite(recordsStatement(select)), {});
}

// The count first: the rows then hold the connection until they are read.
bool ReportQuery::openServer(const DecodedSelect &select)
{
    QString reason;
    const QString where = ServerClauses::where(jetToSqlite(select.from), &reason);
    const QString orderBy = select.orderBy.isEmpty() ? QString() : ServerClauses::orderBy(select.orderBy, &reason);
    // An empty WHERE is always a failure, but an empty ORDER BY fails only when one was asked for.
    // The reason is whatever the failing translation wrote.
    if (where.isEmpty() || (orderBy.isEmpty() && !select.orderBy.isEmpty()))
        return fail(reason);
    QSqlQuery counting(m_db);
    if (!counting.exec(QStringLiteral("SELECT count(*) FROM grjbxx00 WHERE ") + where) || !counting.next())
        return fail(counting.lastError().text());
    m_count = counting.value(0).toLongLong();
    // The count query is released before m_serverRows takes the connection.
    counting = QSqlQuery();
    if (!m_serverRows.open(pgHandle(m_db), select, where, orderBy))
        return fail(m_serverRows.error());
    return true;
}

bool ReportQuery::next() { return m_onServer ? m_serverRows.next() : m_decoded.next(); }

const char *ReportQuery::text(int column) const
{
    return m_onServer ? m_serverRows.text(column) : m_decoded.text(column);
}

QString ReportQuery::string(int column) const
{
    if (!m_onServer)
        return m_decoded.string(column);
    const char *value = m_serverRows.text(column);
    // Uses the reported size rather than the terminating NUL. A null pointer (SQL NULL) gives a
    // null QString.
    return value ? QString::fromUtf8(value, m_serverRows.size(column)) : QString();
}

QString ReportQuery::rowsError() const { return m_onServer ? m_serverRows.error() : m_decoded.error(); }

} // namespace kvam
