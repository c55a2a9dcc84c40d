/*
 * Opens and closes the database a reading command reads. It chooses the server snapshot or the
 * local file by whether a server configuration exists in AppDir. Closing makes the same check
 * again.
 */
#include "cli/ReadingDatabase.h"

#include "app/untGlobal.h"
#include "data/Database.h"
#include "server/ServerConfig.h"
#include "server/ServerConnection.h"
#include "server/ServerSnapshot.h"

namespace kvam::cli {

QSqlDatabase openReadingDatabase(const QString &connectionName, QString *error)
{
    if (!ServerConfig::existsIn(AppDir))
        return openSqlite(connectionName, DataSourceOf(ConnectionString), {.readOnly = true}, error);
    Failure failure;
    QSqlDatabase db = openServerSnapshot(connectionName, AppDir, QStringLiteral("无法开始读取服务器数据库"), failure);
    if (!db.isOpen())
        *error =
            failure.errorText.isEmpty() ? failure.message : failure.message + QStringLiteral("：") + failure.errorText;
    return db;
}

void closeReadingDatabase(const QString &connectionName)
{
    if (ServerConfig::existsIn(AppDir))
        ServerConnection::close(connectionName);
    else
        closeSqlite(connectionName);
}

} // namespace kvam::cli
