/*
 * Wraps Qt's SQLite driver. It opens named connections through a file URI with the requested mode,
 * reaches the raw sqlite3 handle for settings Qt does not expose, and puts SQLite result codes
 * into the program's words. openSqlite closes any connection of the same name first, and removes
 * the new one again when openConnection reports a failure. The caller therefore gets either an
 * open connection or an invalid QSqlDatabase.
 */
#include "data/Database.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

namespace kvam {

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // Qt's QSQLITE driver hands over its handle as a QVariant of type "sqlite3*". Any other type
    // name yields null instead of a wrong cast.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool refusesOnlyTheRow(int resultCode)
{
    // The mask reduces an extended code to its primary one. For example SQLITE_CONSTRAINT_UNIQUE,
    // 2067 & 0xFF = 19, is SQLITE_CONSTRAINT.
    switch (resultCode & 0xFF) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
        return true;
    default:
        return false;
    }
}

QString databaseFailureText(int resultCode, const QString &sqliteText)
{
    QString words;
    switch (resultCode & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
        words = QStringLiteral("数据库文件是只读的");
        break;
    case SQLITE_FULL:
        words = QStringLiteral("磁盘空间不足");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        words = QStringLiteral("数据库正被其他程序使用");
        break;
    case SQLITE_IOERR:
        words = QStringLiteral("读写数据库文件出错");
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        words = QStringLiteral("数据库文件已损坏");
        break;
    case SQLITE_CANTOPEN:
        words = QStringLiteral("无法打开数据库文件");
        break;
    case SQLITE_NOMEM:
        words = QStringLiteral("内存不足");
        break;
    default:
        words = QStringLiteral("数据库出错");
        break;
    }
    // SQLite's text goes in full-width parentheses; when it is empty, only the program's words are
    // returned.
    return sqliteText.isEmpty() ? words : words + QStringLiteral("（") + sqliteText + QStringLiteral("）");
}

namespace {

// Opens the connection; returns the failure, or an empty text. Holds no
// handle of the connection when it returns, so a failed one can be removed.
QString openConnection(const QString &connectionName, const QString &file, const OpenOptions &options)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    if (!db.isValid())
        return QStringLiteral("SQLite driver not available");

    // The absolute path keeps the URI independent of the working directory.
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    // readOnly wins over create. Without create, a missing file fails to open instead of being
    // made.
    const char *mode = options.readOnly ? "ro" : (options.create ? "rwc" : "rw");
    url.setQuery(QStringLiteral("mode=") + QLatin1String(mode));
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    // The URI flag makes the driver honour the mode query. Read-only is also passed as the
    // driver's own option.
    QString connectOptions = QStringLiteral("QSQLITE_OPEN_URI");
    if (options.readOnly)
        connectOptions += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(connectOptions);
    if (!db.open())
        return db.lastError().text();

    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        return QStringLiteral("no SQLite handle");
    // With double-quoted strings off, "x" can only be an identifier, so Jet-style text left
    // unconverted fails to prepare.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    if (options.untrusted) {
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    }

    // SQLite reads the file only on first use: make a foreign file fail now.
    QSqlQuery probe(db);
    // A file that is not SQLite fails here with "file is not a database" rather than at the
    // caller's first query.
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return probe.lastError().text();
    return {};
}

} // namespace

QSqlDatabase openSqlite(const QString &connectionName, const QString &file, const OpenOptions &options, QString *error)
{
    closeSqlite(connectionName);
    const QString failure = openConnection(connectionName, file, options);
    if (failure.isEmpty())
        return QSqlDatabase::database(connectionName, false);
    if (error)
        *error = failure;
    // Removes the half-opened connection, so a failure leaves none behind.
    closeSqlite(connectionName);
    return QSqlDatabase();
}

void closeSqlite(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        // Scoped so that this handle is gone before removeDatabase, which warns while a handle to
        // the connection still exists.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace kvam
