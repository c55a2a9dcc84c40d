/*
 * Implements the "migrate" command, which converts a Jet database file into the program's own
 * database. The target is the local file named by ConnectionString, or the server configured in
 * AppDir when a configuration exists there. migrate first checks the arguments and the input file,
 * refuses to replace an existing target file without --force, and creates the working directories.
 * It then runs the migration in the background and prints the report and the log path, with a
 * summary on standard error when the migration failed.
 */
#include "app/BackgroundTask.h"
#include "app/untGlobal.h"
#include "cli/CliCommand.h"
#include "jet/DatabaseSignature.h"
#include "jet/JetMigration.h"
#include "server/ServerConfig.h"

#include <QFileInfo>

namespace kvam::cli {

namespace {

int migrate(Arguments &args)
{
    const bool force = args.flag(QStringLiteral("--force"));
    const QStringList rest = args.rest();
    if (rest.size() != 1 || !args.unknownOptions().isEmpty()) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] migrate OLD.mdb [--force]\n"));
        return WrongUsage;
    }
    // The path is made absolute so the checks, the messages and the migration all name the same
    // file.
    const QString jetFile = QFileInfo(rest.first()).absoluteFilePath();
    const QString target = DataSourceOf(ConnectionString);
    if (!QFileInfo(jetFile).isFile()) {
        err(QStringLiteral("kvam-cli: %1 does not exist\n").arg(jetFile));
        return Failed;
    }
    if (!isJetKind(databaseFileKind(jetFile))) {
        err(QStringLiteral("错误: %1不是Windows版的Access数据库\n").arg(jetFile));
        return Failed;
    }
    const bool onServer = ServerConfig::existsIn(AppDir);
    // The existing-file check is skipped on the server, because there the migration writes to the
    // server rather than to target.
    if (QFileInfo::exists(target) && !force && !onServer) {
        err(QStringLiteral("kvam-cli: %1 already exists; --force replaces it (the file is kept beside it under "
                           "another name)\n")
                .arg(target));
        return Failed;
    }
    if (!CreateWorkingDirectories()) {
        err(QStringLiteral("kvam-cli: cannot create temp/ and log/ in %1\n").arg(AppDir));
        return Failed;
    }

    MigrationResult result;
    if (onServer) {
        QString error;
        const std::optional<ServerConfig> config = ServerConfig::read(ServerConfig::fileIn(AppDir), &error);
        if (!config) {
            err(QStringLiteral("错误: ") + error + QLatin1Char('\n'));
            return Failed;
        }
        runInBackground(
            [&](TaskReporter &reporter) { result = migrateJetDatabaseToServer(jetFile, *config, &reporter); });
    } else {
        // result is read right after this call, so the code relies on runInBackground having
        // finished the task by the time it returns.
        runInBackground([&](TaskReporter &reporter) { result = migrateJetDatabase(jetFile, target, &reporter); });
    }
    // The report lines and the log path are printed even when the migration failed, before the
    // failure summary goes to standard error.
    for (const QString &line : result.report)
        out(line + QLatin1Char('\n'));
    if (!result.logFile.isEmpty())
        out(QStringLiteral("迁移日志 ") + result.logFile + QLatin1Char('\n'));
    if (!result.ok) {
        err(QStringLiteral("错误: ") + migrationSummary(result) + QLatin1Char('\n'));
        return Failed;
    }
    return Done;
}

const Command command("migrate", "migrate OLD.mdb [--force]", migrate);

} // namespace

} // namespace kvam::cli
