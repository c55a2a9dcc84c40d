/*
 * Copies a server database into a new SQLite file. pullFromServer refuses an existing target or a
 * server without our content and reserves a temporary file beside the target. It then opens a
 * read-only repeatable-read transaction, so every table comes from one snapshot, and runs Pull
 * inside one SQLite transaction. Pull creates the schema, then for each transferred table counts
 * the server's rows, copies them through a prepared insert and checks that the file's count
 * matches. Only a complete pull is renamed to the target; on any failure the partial file and its
 * journal are removed.
 */
#include "data/Database.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"
#include "history/HistorySchema.h"
#include "server/ServerConnection.h"
#include "server/ServerSchema.h"
#include "server/ServerTables.h"
#include "server/ServerTransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>
#include <QVariant>
#include <sqlite3.h>

namespace kvam {

namespace {

using server_tables::Type;

// Holds references to both connections and to the scope, so it must not outlive them; the first
// failure's message stays in m_error for run to report.
class Pull {
public:
    Pull(QSqlDatabase &server, QSqlDatabase &file, const PullScope &scope)
        : m_server(server), m_file(file), m_db(sqliteHandle(file)), m_scope(scope)
    {
    }

    bool run(Failure &failure);

private:
    bool fileExec(const QStringList &statements);
    bool copy(const server_tables::Table &table);
    bool bind(sqlite3_stmt *insert, int at, const QSqlQuery &row, int &column, Type type);
    QString filterOf(const QString &table) const;
    qint64 serverCount(const QString &table);
    qint64 fileCount(const QString &table);
    bool fail(const QString &error)
    {
        m_error = error;
        return false;
    }
    bool failFile() { return fail(QString::fromUtf8(sqlite3_errmsg(m_db))); }

    QSqlDatabase &m_server;
    QSqlDatabase &m_file;
    sqlite3 *m_db;
    const PullScope &m_scope;
    QString m_error;
};

// The WHERE clause that limits table to the scope's applicants, if any.
QString Pull::filterOf(const QString &table) const
{
    // Only the row-order table is limited. IS NOT FALSE keeps the rows where the condition is true
    // or NULL, and the scope's text goes into the SQL as it stands.
    if (m_scope.applicants.isEmpty() || table != QLatin1String(server_schema::RowOrderTable))
        return {};
    return QStringLiteral(" WHERE (%1) IS NOT FALSE").arg(m_scope.applicants);
}

bool Pull::fileExec(const QStringList &statements)
{
    QSqlQuery query(m_file);
    for (const QString &statement : statements) {
        if (!query.exec(statement))
            return fail(query.lastError().text());
    }
    return true;
}

// Binds the server's value at column of row (two columns for Any: the
// storage class, then the bytes) as parameter at, and moves column past it.
bool Pull::bind(sqlite3_stmt *insert, int at, const QSqlQuery &row, int &column, Type type)
{
    const int i = column;
    // Advanced before any return, so the next column is read from the right place even after a
    // NULL.
    column += type == Type::Any ? 2 : 1;
    if (type == Type::Any) {
        const QString kind = row.value(i).toString();
        // A NULL in either half of the pair binds NULL.
        if (row.isNull(i + 1) || row.isNull(i))
            return sqlite3_bind_null(insert, at) == SQLITE_OK;
        const QByteArray bytes = row.value(i + 1).toByteArray();
        // Integer and real values arrive as text bytes and are parsed, and text that does not
        // parse gives 0. Any kind not named here binds the bytes as a blob.
        if (kind == QLatin1String("integer"))
            return sqlite3_bind_int64(insert, at, bytes.toLongLong()) == SQLITE_OK;
        if (kind == QLatin1String("real"))
            return sqlite3_bind_double(insert, at, bytes.toDouble()) == SQLITE_OK;
        if (kind == QLatin1String("text"))
            return sqlite3_bind_text(insert, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        return sqlite3_bind_blob(insert, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    if (row.isNull(i))
        return sqlite3_bind_null(insert, at) == SQLITE_OK;
    switch (type) {
    case Type::Integer:
    case Type::Bigint:
        return sqlite3_bind_int64(insert, at, row.value(i).toLongLong()) == SQLITE_OK;
    case Type::Blob: {
        const QByteArray bytes = row.value(i).toByteArray();
        // An empty photo stays an empty blob, not NULL.
        if (bytes.isEmpty())
            return sqlite3_bind_zeroblob(insert, at, 0) == SQLITE_OK;
        return sqlite3_bind_blob(insert, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case Type::Text:
    // Any was handled above and is listed only so the switch covers each enumerator. Text goes on
    // to the UTF-8 binding below.
    case Type::Any:
        break;
    }
    const QByteArray text = row.value(i).toString().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since text is destroyed when this returns.
    return sqlite3_bind_text(insert, at, text.constData(), int(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Pull::copy(const server_tables::Table &table)
{
    QStringList names, selected, marks;
    for (const server_tables::Column &c : table.columns) {
        names << c.name;
        marks << QStringLiteral("?");
        // An Any column is read as two server columns, name_type and then name, in the order bind
        // reads them.
        selected << (c.type == Type::Any ? c.name + QStringLiteral("_type, ") + c.name : c.name);
    }
    QList<Type> types;
    for (const server_tables::Column &c : table.columns)
        types << c.type;
    // The file's rowids are the server's order, so that a push and a pull
    // keep them.
    QString order;
    // The row-order table also binds its order column into rowid as Bigint, and reads it sorted,
    // so rowids keep the server's order.
    if (table.name == QLatin1String(server_schema::RowOrderTable)) {
        const QString column = QLatin1String(server_schema::RowOrderColumn);
        names << QStringLiteral("rowid");
        marks << QStringLiteral("?");
        selected << column;
        types << Type::Bigint;
        order = QStringLiteral(" ORDER BY ") + column;
    }
    QSqlQuery rows(m_server);
    // Forward-only, so the driver need not keep rows already read.
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("SELECT %1 FROM %2%3%4")
                       .arg(selected.join(QStringLiteral(", ")), table.name, filterOf(table.name), order)))
        return fail(rows.lastError().text());
    const QByteArray sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                               .arg(table.name, names.join(u','), marks.join(u','))
                               .toUtf8();
    sqlite3_stmt *insert = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &insert, nullptr) != SQLITE_OK)
        return failFile();
    bool ok = true;
    // Stops at the first failure. When bind or step fails, failFile takes SQLite's message, and
    // the statement is reset before each reuse.
    while (ok && rows.next()) {
        int column = 0;
        for (int at = 1; ok && at <= types.size(); ++at)
            ok = bind(insert, at, rows, column, types.at(at - 1));
        ok = ok && sqlite3_step(insert) == SQLITE_DONE;
        if (!ok)
            failFile();
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // A false next() can mean an error instead of the end of the rows, and lastError tells the two
    // apart.
    if (ok && rows.lastError().isValid())
        return fail(rows.lastError().text());
    return ok;
}

qint64 Pull::serverCount(const QString &table)
{
    QSqlQuery query(m_server);
    if (query.exec(QStringLiteral("SELECT count(*) FROM %1%2").arg(table, filterOf(table))) && query.next())
        return query.value(0).toLongLong();
    fail(query.lastError().text());
    return -1;
}

qint64 Pull::fileCount(const QString &table)
{
    QSqlQuery query(m_file);
    if (query.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)) && query.next())
        return query.value(0).toLongLong();
    fail(query.lastError().text());
    // -2 is never a valid count and never equal to the server's failure value, so the check in run
    // fails on it.
    return -2;
}

bool Pull::run(Failure &failure)
{
    const auto failed = [&](const QString &message) {
        failure = {message, m_error};
        return false;
    };
    // The record tables first, then the history, so that the history's
    // triggers see none of the copied records.
    if (!fileExec({QStringLiteral("BEGIN")}) || !schema::create(m_file, &m_error, false))
        return failed(QStringLiteral("无法建立数据库文件的表"));
    const QString sourceTable = QLatin1String(history::SourceTable);
    const QString historyTable = QLatin1String(history::HistoryTable);
    for (const server_tables::Table &table : server_tables::transferred()) {
        // Without history in the scope, both history tables are skipped.
        if (!m_scope.history && (table.name == sourceTable || table.name == historyTable))
            continue;
        if (table.name == sourceTable) {
            // The source table is emptied once history::create has run, so it holds only the
            // server's rows.
            if (!history::create(m_file, &m_error) || !fileExec({QStringLiteral("DELETE FROM ") + sourceTable}))
                return failed(QStringLiteral("无法建立数据库文件的修改历史"));
        }
        const qint64 rows = serverCount(table.name);
        if (rows < 0)
            return failed(QStringLiteral("无法读取服务器数据库的表%1").arg(table.name));
        // An optional table that is empty on the server is left out of the file. Otherwise
        // setAsideCreateStatement runs before the copy.
        if (table.optional) {
            if (rows == 0)
                continue;
            if (!fileExec({setAsideCreateStatement()}))
                return failed(QStringLiteral("无法建立数据库文件的表%1").arg(table.name));
        }
        if (!copy(table))
            return failed(QStringLiteral("复制表%1时出错").arg(table.name));
        const qint64 written = fileCount(table.name);
        // For example, 120 rows on the server and 119 in the file fail the pull, and the message
        // names both numbers.
        if (written != rows) {
            m_error = QStringLiteral("服务器上有%1行，数据库文件中有%2行").arg(rows).arg(written);
            return failed(QStringLiteral("表%1复制后的行数与服务器数据库不符").arg(table.name));
        }
    }
    // The version and the commit go in the same step, so a file without its version is never
    // committed.
    if (!fileExec({QStringLiteral("PRAGMA user_version = %1").arg(schema::Version), QStringLiteral("COMMIT")}))
        return failed(QStringLiteral("无法写入数据库文件"));
    return true;
}

} // namespace

bool pullFromServer(QSqlDatabase &server, const QString &targetFile, Failure &failure, const PullScope &scope)
{
    const QString shown = QDir::toNativeSeparators(targetFile);
    // Checked early to fail before any work. The final rename also fails when the target exists.
    if (QFileInfo::exists(targetFile)) {
        failure = {QStringLiteral("文件%1已存在，不会覆盖，请指定一个新的文件名").arg(shown), {}};
        return false;
    }
    ServerConnection::Content content = ServerConnection::Content::Empty;
    if (!ServerConnection::inspect(server, content, failure))
        return false;
    if (content != ServerConnection::Content::Ours) {
        failure = {QStringLiteral("服务器数据库%1是空的，没有可复制的数据").arg(server.databaseName()), {}};
        return false;
    }
    // Created in the target's own folder so that the final rename stays on one file system. Qt
    // replaces the X's to make the name unique.
    QTemporaryFile reserved(QFileInfo(targetFile).absoluteDir().filePath(QStringLiteral(".kvam-pull-XXXXXX")));
    if (!reserved.open()) {
        failure = {QStringLiteral("无法在%1所在的文件夹中写入文件").arg(shown), reserved.errorString()};
        return false;
    }
    // Closed so that SQLite can open that path. The object stays in scope and keeps the name
    // reserved.
    reserved.close();
    const QString partial = reserved.fileName();

    QSqlQuery snapshot(server);
    // Every count and copy below reads this one snapshot, so the server's row counts match what is
    // copied.
    if (!snapshot.exec(QStringLiteral("START TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"))) {
        failure = {QStringLiteral("无法读取服务器数据库%1").arg(server.databaseName()), snapshot.lastError().text()};
        return false;
    }
    // A fresh name for each pull, so that two pulls never share a SQLite connection.
    const QString connection = QStringLiteral("pull-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QString error;
        QSqlDatabase file = openSqlite(connection, partial, {}, &error);
        if (!file.isOpen()) {
            failure = {QStringLiteral("无法建立数据库文件%1").arg(shown), error};
        } else {
            Pull pull(server, file, scope);
            ok = pull.run(failure);
            if (!ok)
                QSqlQuery(file).exec(QStringLiteral("ROLLBACK"));
        }
    }
    closeSqlite(connection);
    // Ends the read-only snapshot. Nothing was written on the server.
    snapshot.exec(QStringLiteral("ROLLBACK"));
    if (ok && !QFile::rename(partial, targetFile)) {
        failure = {QStringLiteral("无法把数据库文件保存为%1（文件已存在或文件夹不可写）").arg(shown), {}};
        ok = false;
    }
    // The message says that the target was not written. Both the partial file and its SQLite
    // journal are removed.
    if (!ok) {
        failure.message += QStringLiteral("，没有写入%1").arg(shown);
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-journal"));
    }
    return ok;
}

} // namespace kvam
