/*
 * Implements the start-up data loaders. readDatabase opens either a snapshot of the configured
 * server or the read-only database file under a fixed connection name. It runs the given reader,
 * closes the connection, and reports a failure on standard error. loadDisplayNames resets the
 * global DisplayNames before filling it. loadCodeCache hands the opened database to LoadCodeCache.
 */
#include "cli/ProgramData.h"

#include "app/untGlobal.h"
#include "cli/CliCommand.h"
#include "data/CodeCacheLoad.h"
#include "data/Database.h"
#include "data/DisplayNameLoad.h"
#include "data/Hashes.h"
#include "server/ServerConfig.h"
#include "server/ServerConnection.h"
#include "server/ServerSnapshot.h"

#include <functional>

namespace kvam::cli {

namespace {

using Reader = std::function<bool(const QSqlDatabase &, QString *)>;

// From one snapshot of the server that data/server.conf names.
bool readServer(const QString &what, const Reader &read)
{
    const QString name = QStringLiteral("cli-program-data-server");
    Failure failure;
    QString error;
    bool ok = false;
    {
        QSqlDatabase db = openServerSnapshot(name, AppDir, QStringLiteral("无法读取服务器上的数据"), failure);
        // The handle lives in its own block, so it is released before the named connection is
        // closed after the block.
        ok = db.isOpen() && read(db, &error);
    }
    ServerConnection::close(name);
    if (!ok)
        err(QStringLiteral("kvam-cli: cannot read %1: %2\n")
                .arg(what, error.isEmpty() ? failure.message + QLatin1Char(' ') + failure.errorText : error));
    return ok;
}

bool readDatabase(const QString &what, const Reader &read)
{
    if (ServerConfig::existsIn(AppDir))
        return readServer(what, read);
    const QString name = QStringLiteral("cli-program-data");
    OpenOptions readOnly;
    readOnly.readOnly = true;
    QString error;
    bool ok = false;
    {
        QSqlDatabase db = openSqlite(name, DataSourceOf(ConnectionString), readOnly, &error);
        ok = db.isOpen() && read(db, &error);
    }
    closeSqlite(name);
    if (!ok)
        err(QStringLiteral("kvam-cli: cannot read %1: %2\n").arg(what, error));
    return ok;
}

} // namespace

bool loadDisplayNames()
{
    return readDatabase(QStringLiteral("the display names"), [](const QSqlDatabase &db, QString *error) {
        // DisplayNames is replaced with an empty table first, so names from an earlier load do not
        // remain alongside the new ones.
        DisplayNames = THash();
        return LoadDisplayNames(db, DisplayNames, error);
    });
}

bool loadCodeCache()
{
    return readDatabase(QStringLiteral("the code tables"),
                        [](const QSqlDatabase &db, QString *error) { return LoadCodeCache(db, error); });
}

} // namespace kvam::cli
