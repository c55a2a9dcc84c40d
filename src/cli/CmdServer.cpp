/*
 * Implements three server commands. "push-to-server" copies the database file into the configured
 * server. "pull-from-server" copies the server's database into a file. "server-check" prints the
 * server version, the database, the schema version and the applicant count as TSV. Each command
 * reads the configuration from AppDir and opens a connection under the one shared name inside a
 * block. It closes that connection after the block, once the QSqlDatabase handle is gone. Failures
 * are logged from the Failure that the connection and transfer calls fill in.
 */
#include "app/untGlobal.h"
#include "cli/CliCommand.h"
#include "cli/TsvOutput.h"
#include "platform/Ui.h"
#include "server/ServerConfig.h"
#include "server/ServerConnection.h"
#include "server/ServerTransfer.h"

#include <QDir>
#include <QSqlQuery>
#include <QVariant>

namespace kvam::cli {

namespace {

const QString connectionName = QStringLiteral("cli-server");

// The configured server. The password comes from libpq's own sources
// (~/.pgpass, PGPASSWORD).
std::optional<ServerConfig> readConfig()
{
    QString error;
    std::optional<ServerConfig> config = ServerConfig::read(ServerConfig::fileIn(AppDir), &error);
    if (!config)
        LogError(error, {});
    return config;
}

QString applicantCount(QSqlDatabase &db)
{
    QSqlQuery query(db);
    // If the count query fails for any reason, "?" is returned instead, so counting never fails a
    // command.
    return query.exec(QStringLiteral("SELECT count(*) FROM grjbxx00")) && query.next() ? query.value(0).toString()
                                                                                       : QStringLiteral("?");
}

int push()
{
    const std::optional<ServerConfig> config = readConfig();
    if (!config)
        return Failed;
    Failure failure;
    bool ok = false;
    QString count;
    {
        QSqlDatabase db = ServerConnection::open(connectionName, *config, {}, failure);
        // The transfer runs only on an open connection. On either failure, failure holds the
        // reason that is logged below. The count is taken only after a successful push, on the
        // same connection.
        ok = db.isOpen() && pushToServer(DataSourceOf(ConnectionString), db, failure);
        if (ok)
            count = applicantCount(db);
    }
    ServerConnection::close(connectionName);
    if (!ok) {
        LogError(failure);
        return Failed;
    }
    // The confirmation names the server database and the counted applicants, and is shown through
    // the Ui rather than on standard output.
    showMessage(QStringLiteral("数据库文件已复制到服务器数据库%1，共%2名人员").arg(config->describe(), count),
                QStringLiteral("提示"), MsgIcon::Information);
    return Done;
}

int pull(const QString &file)
{
    const std::optional<ServerConfig> config = readConfig();
    if (!config)
        return Failed;
    Failure failure;
    bool ok = false;
    {
        QSqlDatabase db = ServerConnection::openOurs(connectionName, *config, {}, failure);
        ok = db.isOpen() && pullFromServer(db, file, failure);
    }
    ServerConnection::close(connectionName);
    if (!ok) {
        LogError(failure);
        return Failed;
    }
    showMessage(
        QStringLiteral("服务器数据库%1已复制到数据库文件%2").arg(config->describe(), QDir::toNativeSeparators(file)),
        QStringLiteral("提示"), MsgIcon::Information);
    return Done;
}

int pushCommand(Arguments &args)
{
    if (!args.rest().isEmpty()) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] push-to-server\n"));
        return WrongUsage;
    }
    return push();
}

int pullCommand(Arguments &args)
{
    const QStringList rest = args.rest();
    if (rest.size() > 1 || !args.unknownOptions().isEmpty()) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] pull-from-server [FILE]\n"));
        return WrongUsage;
    }
    // Without FILE the pull writes to the program's own database file. A relative FILE is resolved
    // against the current directory.
    return pull(rest.isEmpty() ? DataSourceOf(ConnectionString) : QDir::current().absoluteFilePath(rest.first()));
}

int checkCommand(Arguments &args)
{
    if (!args.rest().isEmpty()) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] server-check\n"));
        return WrongUsage;
    }
    const std::optional<ServerConfig> config = readConfig();
    if (!config)
        return Failed;
    Failure failure;
    QStringList fields;
    {
        QSqlDatabase db = ServerConnection::openOurs(connectionName, *config, {}, failure);
        // Fields are filled only when the connection opened, so an empty list is the failure
        // signal checked below.
        if (db.isOpen())
            fields = {ServerConnection::serverVersion(db), config->describe(),
                      QString::number(ServerConnection::schemaVersion(db)), applicantCount(db)};
    }
    ServerConnection::close(connectionName);
    if (fields.isEmpty()) {
        LogError(failure);
        return Failed;
    }
    out(tsvLine({QStringLiteral("server"), QStringLiteral("database"), QStringLiteral("schema_version"),
                 QStringLiteral("applicants")}));
    out(tsvLine(fields));
    return Done;
}

const Command pushing("push-to-server", "push-to-server", pushCommand);
const Command pulling("pull-from-server", "pull-from-server [FILE]", pullCommand);
const Command checking("server-check", "server-check", checkCommand);

} // namespace

} // namespace kvam::cli
