/*
 * Finds PostgreSQL's client programs and runs them as child processes, waiting for each to end.
 * runToolOn adds the connection's host, port, user and database after the caller's arguments. It
 * passes the remembered password through PGPASSWORD, and --no-password makes the tool fail rather
 * than prompt.
 */
#include "server/ServerTools.h"

#include "server/ServerPassword.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace kvam {

namespace {

ToolRun run(QProcess &process, const QString &tool, const QStringList &arguments)
{
    process.start(tool, arguments);
    ToolRun result;
    // Success needs the process to finish (no time limit), exit normally and return 0; a tool that
    // cannot start makes waitForFinished return false.
    result.ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    result.error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // When the tool wrote nothing to standard error, QProcess's own message, such as a failure to
    // start, takes its place.
    if (!result.ok && result.error.isEmpty())
        result.error = process.errorString();
    return result;
}

} // namespace

QString serverTool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    const QString debian = QStringLiteral("/usr/lib/postgresql");
    // Version folders are tried in reverse name order, and the first whose bin folder holds the
    // tool wins.
    const QStringList versions = QDir(debian).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString &v : versions) {
        const QString tool =
            QStandardPaths::findExecutable(name, {debian + QLatin1Char('/') + v + QStringLiteral("/bin")});
        if (!tool.isEmpty())
            return tool;
    }
    return {};
}

ToolRun runTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    return run(process, tool, arguments);
}

ToolRun runToolOn(const ServerConfig &config, const QString &tool, const QStringList &arguments)
{
    QProcess process;
    const QString password = ServerPassword::remembered();
    if (!password.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PGPASSWORD"), password);
        process.setProcessEnvironment(environment);
    }
    return run(process, tool,
               arguments
                   + QStringList{QStringLiteral("--no-password"), QStringLiteral("--host=") + config.host(),
                                 QStringLiteral("--port=") + QString::number(config.port()),
                                 QStringLiteral("--username=") + config.user(),
                                 QStringLiteral("--dbname=") + config.database()});
}

} // namespace kvam
