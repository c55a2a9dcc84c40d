/*
 * Copies every transferred table of a SQLite database file into an empty server database, all
 * inside one server transaction. pushToServer takes the server operation lock and refuses a server
 * that already holds data. It then opens the file read-only, checks its user_version against
 * schema::Version and runs Push. Push creates the tables, then for each table streams the file's
 * rows through libpq's COPY in text form, built by appendValue, and compares the row counts on
 * both sides. Only after every table is copied does it move the two sequences past the copied ids
 * and create the triggers, so the copied rows write no history or version entries.
 */
#include "data/Database.h"
#include "data/Schema.h"
#include "server/CopyText.h"
#include "server/PgHandle.h"
#include "server/ServerConnection.h"
#include "server/ServerOperationLock.h"
#include "server/ServerSchema.h"
#include "server/ServerTables.h"
#include "server/ServerTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace kvam {

namespace {

using copy_text::appendBytes;
using copy_text::appendText;
using server_tables::Type;

// Rows go to the server in blocks of about this size.
constexpr qsizetype CopyBlockBytes = 1 << 20;

// Appends column i of the current row as one COPY text field, chosen by both the SQLite storage
// class and the server type. A NULL goes through appendNull whatever the type. Any columns, and
// Blob columns holding integers, blobs or text, go through appendBytes. An integer for any other
// column is written in decimal, so 42 becomes "42".
void appendValue(QByteArray &line, sqlite3_stmt *row, int i, Type type)
{
    switch (sqlite3_column_type(row, i)) {
    case SQLITE_NULL:
        copy_text::appendNull(line);
        return;
    case SQLITE_INTEGER:
        if (type == Type::Any || type == Type::Blob)
            appendBytes(line, sqlite3_column_text(row, i), sqlite3_column_bytes(row, i));
        else
            line += QByteArray::number(sqlite3_column_int64(row, i));
        return;
    case SQLITE_FLOAT:
        if (type == Type::Any) {
            // Seventeen significant digits parse back to the same double, so a stored 0.1 arrives
            // as 0.10000000000000001 rather than rounded.
            const QByteArray number = QByteArray::number(sqlite3_column_double(row, i), 'g', 17);
            appendBytes(line, number.constData(), int(number.size()));
        } else {
            line += QByteArray::number(sqlite3_column_double(row, i), 'g', 17);
        }
        return;
    case SQLITE_BLOB:
        if (type == Type::Blob || type == Type::Any) {
            appendBytes(line, sqlite3_column_blob(row, i), sqlite3_column_bytes(row, i));
            return;
        }
        break;
    default:
        if (type == Type::Any || type == Type::Blob) {
            appendBytes(line, sqlite3_column_text(row, i), sqlite3_column_bytes(row, i));
            return;
        }
        break;
    }
    // Reached by a blob or a text in a column that is neither Blob nor Any: its bytes are written
    // as text.
    appendText(line, reinterpret_cast<const char *>(sqlite3_column_text(row, i)), sqlite3_column_bytes(row, i));
}

// Holds the file handle, the server connection and its libpq connection for one push. fail keeps
// an error text in m_error and returns false, so a step can end with return fail(...). run then
// puts m_error into the Failure as its detail.
class Push {
public:
    Push(sqlite3 *file, QSqlDatabase &server, PGconn *pg) : m_file(file), m_server(server), m_pg(pg) {}

    bool run(Failure &failure);

private:
    bool exec(const QStringList &statements);
    bool copy(const server_tables::Table &table);
    bool sendBlock(QByteArray &block);
    bool countsMatch(const server_tables::Table &table);
    bool fileHas(const QString &table, bool &has);
    bool fail(const QString &error)
    {
        m_error = error;
        return false;
    }

    sqlite3 *m_file;
    QSqlDatabase &m_server;
    PGconn *m_pg;
    QString m_error;
};

// Runs the statements in order on the server connection and stops at the first one that fails,
// keeping that statement's error text.
bool Push::exec(const QStringList &statements)
{
    QSqlQuery query(m_server);
    for (const QString &statement : statements) {
        if (!query.exec(statement))
            return fail(query.lastError().text());
    }
    return true;
}

// Looks the table up in sqlite_schema ignoring case, so a table whose name differs only in case
// counts as present. count(*) always yields a row, so the method returns false only when the
// lookup itself fails; a missing table gives true with has set to false.
bool Push::fileHas(const QString &table, bool &has)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray name = table.toUtf8();
    int rc =
        sqlite3_prepare_v2(m_file, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND lower(name) = lower(?)",
                           -1, &statement, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    has = rc == SQLITE_ROW && sqlite3_column_int(statement, 0) > 0;
    sqlite3_finalize(statement);
    return rc == SQLITE_ROW || fail(QString::fromUtf8(sqlite3_errmsg(m_file)));
}

// An empty block sends nothing. A 1 from PQputCopyData means the data was queued; the block is
// then cleared so the caller can refill it.
bool Push::sendBlock(QByteArray &block)
{
    if (block.isEmpty())
        return true;
    if (PQputCopyData(m_pg, block.constData(), int(block.size())) != 1)
        return fail(QString::fromUtf8(PQerrorMessage(m_pg)));
    block.clear();
    return true;
}

// Streams one table. It builds the server column list and the matching SQLite select, starts COPY
// ... FROM STDIN, and writes tab-separated lines ending in a newline, sent in blocks. For an Any
// column x, the server gets x_type and x, the select reads typeof(x), x, and types gets Text then
// Any. The three lists therefore stay the same length, and field i of a row meets its own type.
bool Push::copy(const server_tables::Table &table)
{
    QStringList serverColumns;
    for (const server_tables::Column &c : table.columns) {
        serverColumns << (c.type == Type::Any ? c.name + QStringLiteral("_type, ") + c.name : c.name);
    }
    // An Any column is read twice: its storage class, then its value.
    QStringList selected;
    for (const server_tables::Column &c : table.columns)
        selected << (c.type == Type::Any ? QStringLiteral("typeof(%1), %1").arg(c.name) : c.name);
    QList<Type> types;
    for (const server_tables::Column &c : table.columns) {
        if (c.type == Type::Any)
            types << Type::Text;
        types << c.type;
    }
    // The rows keep the file's order.
    if (table.name == QLatin1String(server_schema::RowOrderTable)) {
        serverColumns << QLatin1String(server_schema::RowOrderColumn);
        selected << QStringLiteral("rowid");
        types << Type::Bigint;
    }

    const QByteArray select = QStringLiteral("SELECT %1 FROM \"%2\"").arg(selected.join(u','), table.name).toUtf8();
    sqlite3_stmt *row = nullptr;
    if (sqlite3_prepare_v2(m_file, select.constData(), -1, &row, nullptr) != SQLITE_OK)
        return fail(QString::fromUtf8(sqlite3_errmsg(m_file)));

    const QByteArray copy =
        QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table.name, serverColumns.join(QStringLiteral(", "))).toUtf8();
    // PGRES_COPY_IN means the server is waiting for data. Any other status ends the copy before a
    // row is read, with the server's error text kept in m_error.
    PGresult *started = PQexec(m_pg, copy.constData());
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    if (!copying)
        m_error = QString::fromUtf8(PQresultErrorMessage(started));
    PQclear(started);
    if (!copying) {
        sqlite3_finalize(row);
        return false;
    }

    QByteArray block;
    bool ok = true;
    int rc;
    // A failed send stops the reading. rc keeps the last step's result, so a step that ends in an
    // error rather than SQLITE_DONE is reported after the loop.
    while (ok && (rc = sqlite3_step(row)) == SQLITE_ROW) {
        for (int i = 0; i < types.size(); ++i) {
            if (i > 0)
                block += '\t';
            appendValue(block, row, i, types.at(i));
        }
        block += '\n';
        // A block goes out once it reaches 1 << 20 = 1048576 bytes, so it can exceed that by up to
        // one row's length. Whatever remains after the loop is sent afterwards.
        if (block.size() >= CopyBlockBytes)
            ok = sendBlock(block);
    }
    if (ok && rc != SQLITE_DONE)
        ok = fail(QString::fromUtf8(sqlite3_errmsg(m_file)));
    sqlite3_finalize(row);
    ok = ok && sendBlock(block);
    // Ends the copy either way: with an error text the server drops the rows.
    if (PQputCopyEnd(m_pg, ok ? nullptr : "kvam: reading the database file failed") != 1 && ok)
        ok = fail(QString::fromUtf8(PQerrorMessage(m_pg)));
    // libpq reports the COPY's outcome through PQgetResult, and the connection takes no new
    // command until this returns null. Every result is therefore read and cleared even after an
    // error, and only the first error is kept.
    while (PGresult *result = PQgetResult(m_pg)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && ok)
            ok = fail(QString::fromUtf8(PQresultErrorMessage(result)));
        PQclear(result);
    }
    return ok;
}

// Counts the rows on both sides after the copy. If the file's count cannot be read, inFile stays
// -1, so the check fails with -1 in the message.
bool Push::countsMatch(const server_tables::Table &table)
{
    const QByteArray sql = QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table.name).toUtf8();
    sqlite3_stmt *statement = nullptr;
    qint64 inFile = -1;
    if (sqlite3_prepare_v2(m_file, sql.constData(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        inFile = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    QSqlQuery query(m_server);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table.name)) || !query.next())
        return fail(query.lastError().text());
    const qint64 onServer = query.value(0).toLongLong();
    if (inFile == onServer)
        return true;
    return fail(QStringLiteral("数据库文件中有%1行，服务器上有%2行").arg(inFile).arg(onServer));
}

// Creates the tables, then copies and checks each table of server_tables::transferred() in turn. A
// table missing from the file is skipped when optional and fails the push otherwise; m_error is
// cleared there so the failure carries no stale detail. setval with false makes the next id max +
// 1: with ids up to 41 the next insert gets 42, and an empty table starts at 1.
bool Push::run(Failure &failure)
{
    const auto failed = [&](const QString &message) {
        failure = {message, m_error};
        return false;
    };
    if (!exec(server_schema::tableStatements()))
        return failed(QStringLiteral("无法在服务器数据库中建立表"));
    for (const server_tables::Table &table : server_tables::transferred()) {
        bool has = false;
        if (!fileHas(table.name, has))
            return failed(QStringLiteral("无法读取数据库文件的表%1").arg(table.name));
        if (!has) {
            if (table.optional)
                continue;
            m_error.clear();
            return failed(QStringLiteral("数据库文件中没有表%1").arg(table.name));
        }
        if (!copy(table))
            return failed(QStringLiteral("复制表%1时出错").arg(table.name));
        if (!countsMatch(table))
            return failed(QStringLiteral("表%1复制后的行数与数据库文件不符").arg(table.name));
    }
    // The history's own ids and the rows' order were copied; new entries
    // and rows go on after them.
    if (!exec({QStringLiteral("SELECT setval(pg_get_serial_sequence('grjbxx00_history', 'id'), "
                              "coalesce(max(id), 0) + 1, false) FROM grjbxx00_history"),
               QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), coalesce(max(%2), 0) + 1, false) "
                              "FROM %1")
                   .arg(QLatin1String(server_schema::RowOrderTable), QLatin1String(server_schema::RowOrderColumn))})
        || !exec(server_schema::triggerStatements()))
        return failed(QStringLiteral("无法在服务器数据库中建立触发器"));
    return true;
}

int fileVersion(QSqlDatabase &db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("PRAGMA user_version")) && query.next() ? query.value(0).toInt() : -1;
}

} // namespace

// Stops before any change when the lock is held elsewhere, when the server already holds data, or
// when no libpq connection is available; failure then says why.
bool pushToServer(const QString &databaseFile, QSqlDatabase &server, Failure &failure)
{
    const QString target = server.databaseName();
    // Two pushes at once: the second is told, rather than failing on the
    // tables the first is creating.
    ServerOperationLock lock(server);
    if (!lock.acquire(QStringLiteral("复制数据库文件到服务器"),
                      QFileInfo(QCoreApplication::applicationFilePath()).fileName(), failure))
        return false;
    ServerConnection::Content content = ServerConnection::Content::Empty;
    if (!ServerConnection::inspect(server, content, failure))
        return false;
    // Any content other than Empty refuses the push. The message gives the number of grjbxx00
    // rows, or "?" when that count cannot be read.
    if (content != ServerConnection::Content::Empty) {
        QSqlQuery query(server);
        const QString count = query.exec(QStringLiteral("SELECT count(*) FROM grjbxx00")) && query.next()
                                  ? query.value(0).toString()
                                  : QStringLiteral("?");
        failure = {QStringLiteral("服务器数据库%1中已有本程序的数据（%2名人员），只能复制到空数据库，未作任何更改")
                       .arg(target, count),
                   {}};
        return false;
    }
    PGconn *pg = pgHandle(server);
    if (!pg) {
        failure = {QStringLiteral("无法取得数据库服务器的连接"), {}};
        return false;
    }

    // The UUID makes the connection name unique, so two pushes in one process do not share a Qt
    // connection. The block below lets the file's QSqlDatabase go out of scope before closeSqlite
    // is called for the connection.
    const QString connection = QStringLiteral("push-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QString error;
        QSqlDatabase file = openSqlite(connection, databaseFile, {.readOnly = true}, &error);
        if (!file.isOpen()) {
            failure = {QStringLiteral("无法打开数据库文件%1").arg(QDir::toNativeSeparators(databaseFile)), error};
        } else if (const int version = fileVersion(file); version != schema::Version) {
            failure = {QStringLiteral("数据库文件%1的版本（%2）不是本程序的版本（%3），请先用本程序打开一次")
                           .arg(QDir::toNativeSeparators(databaseFile))
                           .arg(version)
                           .arg(schema::Version),
                       {}};
        } else if (!server.transaction()) {
            failure = {QStringLiteral("无法在服务器数据库%1上开始事务").arg(target), server.lastError().text()};
        } else {
            // One snapshot of the file for every table.
            QSqlQuery(file).exec(QStringLiteral("BEGIN"));
            Push push(sqliteHandle(file), server, pg);
            // ok needs both the push and the commit, so an empty failure message here means the
            // commit failed. On any failure the server transaction is rolled back, and the message
            // says the server database was not changed.
            ok = push.run(failure) && server.commit();
            if (!ok) {
                if (failure.message.isEmpty())
                    failure = {QStringLiteral("无法提交服务器数据库%1的事务").arg(target), server.lastError().text()};
                server.rollback();
                failure.message += QStringLiteral("，服务器数据库%1未作任何更改").arg(target);
            }
            // Ends the read transaction opened with BEGIN, whether the push succeeded or not.
            QSqlQuery(file).exec(QStringLiteral("COMMIT"));
        }
    }
    closeSqlite(connection);
    return ok;
}

} // namespace kvam
