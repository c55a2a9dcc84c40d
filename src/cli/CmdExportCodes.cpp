/*
 * Writes a code package of the code tables, read either from the server named by a server
 * configuration in AppDir or from the local data file. For the server, the tables from one
 * snapshot are first copied by ServerCodeTables into the file's schema, so both paths end in the
 * same WriteCodePackage call.
 */
#include "app/untGlobal.h"
#include "cli/CliCommand.h"
#include "data/Schema.h"
#include "exchange/CodePackage.h"
#include "server/PgHandle.h"
#include "server/ServerCodeTables.h"
#include "server/ServerConfig.h"
#include "server/ServerConnection.h"
#include "server/ServerSnapshot.h"

namespace kvam::cli {

namespace {

const QString serverConnectionName = QStringLiteral("cli-export-codes-server");

// The server's code tables from one snapshot, copied into the file's schema
// first, so the package is written by the same code as from the file.
bool writeServerCodePackage(const QString &packageFile, QString *error)
{
    Failure failure;
    QSqlDatabase db =
        openServerSnapshot(serverConnectionName, AppDir, QStringLiteral("无法读取服务器上的代码表"), failure);
    // The error joins the failure's message and its error text with one space.
    if (!db.isOpen()) {
        *error = failure.message + QLatin1Char(' ') + failure.errorText;
        return false;
    }
    ServerCodeTables codes(QStringLiteral("cli-export-codes-copy"));
    // If the copy fails, the function returns at once with the error from copy.
    if (!codes.copy(pgHandle(db), schema::codeTables(), error))
        return false;
    QSqlDatabase source = codes.db();
    return WriteCodePackage(source, packageFile, error);
}

int exportCodes(Arguments &args)
{
    const QStringList rest = args.rest();
    if (rest.size() != 1 || !args.unknownOptions().isEmpty()) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] export-codes OUT.psc\n"));
        return WrongUsage;
    }
    QString error;
    bool ok = false;
    if (ServerConfig::existsIn(AppDir)) {
        ok = writeServerCodePackage(rest.first(), &error);
        // The snapshot connection is closed here, after writeServerCodePackage has returned and
        // its db handle is gone, whether or not the write succeeded.
        ServerConnection::close(serverConnectionName);
    } else {
        // Without a server configuration, the package comes from the data file named in
        // ConnectionString.
        ok = WriteCodePackage(DataSourceOf(ConnectionString), rest.first(), &error);
    }
    if (!ok) {
        err(QStringLiteral("kvam-cli: cannot write %1: %2\n").arg(rest.first(), error));
        return Failed;
    }
    // The success note goes to standard error, so standard output stays empty.
    err(QStringLiteral("%1: code package written\n").arg(rest.first()));
    return Done;
}

const Command command("export-codes", "export-codes OUT.psc", exportCodes);

} // namespace

} // namespace kvam::cli
