#include "server/ServerCodeTables.h"

#include "data/Database.h"
#include "data/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cstdlib>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace kvam {

namespace {

struct ResultDeleter {
    // PQclear frees a result, so a PGresult held by unique_ptr with this deleter is freed on every
    // return path.
    void operator()(PGresult *result) const { PQclear(result); }
};

bool create(QSqlDatabase &db, const QString &table, QString *error)
{
    QSqlQuery query(db);
    // Stops at the first statement that fails; the statements before it stay applied.
    for (const QString &statement : schema::createStatements(table)) {
        if (!query.exec(statement)) {
            *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace

ServerCodeTables::ServerCodeTables(const QString &connectionName) : m_connectionName(connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(QStringLiteral(":memory:"));
    // A failure to open is not reported here; copy() checks isOpen() and returns the driver's
    // error.
    db.open();
}

ServerCodeTables::~ServerCodeTables()
{
    // Looked up without reopening, and closed before removeDatabase drops the connection name.
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase ServerCodeTables::db() const { return QSqlDatabase::database(m_connectionName, false); }

sqlite3 *ServerCodeTables::handle() const { return sqliteHandle(db()); }

// Copies the named tables from the server into a private in-memory SQLite database, so that raw
// sqlite3 calls can use them through handle(). The constructor opens the database under its own
// connection name, copy() creates grjbxx00 and then fills each listed table from one libpq query,
// and the destructor closes the connection and removes it.
bool ServerCodeTables::copy(PGconn *pg, const QStringList &tables, QString *error)
{
    QSqlDatabase memory = db();
    if (!memory.isOpen()) {
        *error = memory.lastError().text();
        return false;
    }
    // grjbxx00 is created but left empty; only the listed tables receive rows.
    if (!create(memory, QStringLiteral("grjbxx00"), error))
        return false;
    for (const QString &table : tables) {
        if (!copyTable(pg, table, error))
            return false;
    }
    return true;
}

bool ServerCodeTables::copyTable(PGconn *pg, const QString &table, QString *error)
{
    QSqlDatabase memory = db();
    if (!create(memory, table, error))
        return false;
    const QList<schema::Column> &columns = schema::columnsOf(table);
    QStringList names, marks;
    for (const schema::Column &c : columns) {
        names << c.name;
        marks << QStringLiteral("?");
    }
    // In the order the server keeps them: the first of equal codes wins, as
    // in the file's table order.
    const QByteArray select =
        QStringLiteral("SELECT %1 FROM %2 ORDER BY ctid").arg(names.join(QLatin1Char(',')), table).toUtf8();
    // A failed query and a null result both give a status other than tuples-ok, so this one check
    // covers both.
    const std::unique_ptr<PGresult, ResultDeleter> rows(PQexec(pg, select.constData()));
    if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK) {
        *error = QString::fromUtf8(PQresultErrorMessage(rows.get()));
        return false;
    }
    const QByteArray insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                                  .toUtf8();
    sqlite3 *db = handle();
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, insert.constData(), -1, &raw, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    // Finalizes the statement on every return, including after a failed step.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(raw, sqlite3_finalize);
    for (int r = 0; r < PQntuples(rows.get()); ++r) {
        for (int f = 0; f < int(columns.size()); ++f) {
            const char *value = PQgetvalue(rows.get(), r, f);
            // libpq hands every value over as text, so integer columns are parsed in base 10 and
            // stored as integers ("42" binds as 42). SQLITE_STATIC lets SQLite use libpq's bytes
            // without copying them, and the result is held until the function returns.
            if (PQgetisnull(rows.get(), r, f))
                sqlite3_bind_null(raw, f + 1);
            else if (columns.at(f).kind == schema::Kind::Integer)
                sqlite3_bind_int64(raw, f + 1, std::strtoll(value, nullptr, 10));
            else
                sqlite3_bind_text(raw, f + 1, value, PQgetlength(rows.get(), r, f), SQLITE_STATIC);
        }
        if (sqlite3_step(raw) != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
        // Reset reuses the compiled statement for the next row, and every column is bound again
        // before each step.
        sqlite3_reset(raw);
    }
    return true;
}

} // namespace kvam
