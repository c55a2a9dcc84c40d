/*
 * Records which writer is making the next changes in the single-row source table, which the
 * history triggers read. For a PostgreSQL connection the work is handed to server_schema; for
 * SQLite the row is updated directly. Clearing writes back the unknown source on SQLite and an
 * empty source on the server.
 */
#include "history/ChangeSource.h"

#include "data/Database.h"
#include "history/HistorySchema.h"
#include "server/ServerSchema.h"

#include <sqlite3.h>

namespace kvam::history {

QString importSource(const QString &packageFileName) { return QStringLiteral("导入：") + packageFileName; }

bool setChangeSource(sqlite3 *db, const QString &source, QString *error)
{
    if (!db) {
        if (error)
            *error = QStringLiteral("no connection");
        return false;
    }
    // The table has a single row, so an UPDATE with no WHERE clause replaces the only value.
    const QByteArray sql = QStringLiteral("UPDATE %1 SET source = ?").arg(SourceTable).toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        // A database created without history has no source table, and this counts as success.
        if (message.startsWith(QLatin1String("no such table")))
            return true;
        if (error)
            *error = message;
        return false;
    }
    const QByteArray text = source.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the local buffer need not outlive the
    // bind.
    sqlite3_bind_text(statement, 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc == SQLITE_DONE)
        return true;
    if (error)
        *error = databaseFailureText(rc, QString::fromUtf8(sqlite3_errmsg(db)));
    return false;
}

bool setChangeSource(const QSqlDatabase &db, const QString &source, QString *error)
{
    // On the server the source is a setting of the writer's transaction.
    if (db.driverName() == QLatin1String("QPSQL")) {
        // Copied because server_schema::setChangeSource takes a non-const connection.
        QSqlDatabase server = db;
        QString why;
        if (server_schema::setChangeSource(server, source, &why))
            return true;
        if (error)
            *error = why;
        return false;
    }
    return setChangeSource(sqliteHandle(db), source, error);
}

bool clearChangeSource(sqlite3 *db, QString *error)
{
    // On SQLite, clearing means the triggers go back to blaming the unknown source.
    return setChangeSource(db, QString::fromUtf8(UnknownSource), error);
}

bool clearChangeSource(const QSqlDatabase &db, QString *error)
{
    if (db.driverName() == QLatin1String("QPSQL"))
        return setChangeSource(db, QString(), error);
    return clearChangeSource(sqliteHandle(db), error);
}

} // namespace kvam::history
