#include "reports/ReportQuery.h"

#include "app/untGlobal.h"
#include "data/Database.h"
#include "platform/SqlDialect.h"

#include <QSqlError>

namespace kvam {

ReportQuery::ReportQuery(const QString &connectionName) : m_connectionName(connectionName) {}

ReportQuery::~ReportQuery()
{
    m_decoded.close();
    m_rows = QSqlQuery();
    if (m_db.isOpen())
        m_db.rollback();
    m_db = QSqlDatabase();
    closeSqlite(m_connectionName);
}

bool ReportQuery::fail(const QString &error)
{
    m_error = error;
    return false;
}

// A read transaction on the connection, opened when needed: what follows
// reads one snapshot.
bool ReportQuery::begin()
{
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

bool ReportQuery::countRows(const QString &sql, const QList<std::pair<QString, QString>> &parameters)
{
    QSqlQuery counting(m_db);
    if (!counting.prepare(QStringLiteral("select count(*) from (") + sql + QStringLiteral(")")))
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
    const QString sql = jetToSqlite(statement);
    QSqlQuery rows(m_db);
    rows.setForwardOnly(true);
    if (!countRows(sql, parameters))
        return false;
    if (!rows.prepare(sql))
        return fail(rows.lastError().text());
    for (const auto &[name, value] : parameters)
        rows.bindValue(name, value);
    if (!rows.exec())
        return fail(rows.lastError().text());
    m_rows = std::move(rows);
    return true;
}

bool ReportQuery::open(const DecodedSelect &select, Decoding decoding)
{
    if (!begin())
        return false;
    // A failing statement reports its own error, not the count's.
    if (!m_decoded.open(sqliteHandle(m_db), select, decoding))
        return fail(m_decoded.error());
    return countRows(jetToSqlite(recordsStatement(select)), {});
}

} // namespace kvam
