#include "app/untGlobal.h"
#include "cli/CliCommand.h"
#include "cli/ConsoleUi.h"
#include "cli/ScratchSpace.h"
#include "cli/TerminalProgress.h"
#include "cli/TerminalTaskRunner.h"
#include "data/SchemaUpgrade.h"
#include "platform/DocumentOpener.h"
#include "server/FileOnlyNotice.h"
#include "server/ServerConfig.h"
#include "server/ServerPassword.h"

#include <QCoreApplication>
#include <QDir>

using namespace kvam;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const cli::ScratchSpace scratch;
    QStringList args = app.arguments().mid(1);

    QString dir;
    if (args.size() >= 2 && args.first() == QLatin1String("--dir")) {
        dir = QDir(args.at(1)).absolutePath();
        args.remove(0, 2);
    }
    if (args.isEmpty() || args.first() == QLatin1String("--help")) {
        cli::err(cli::usage());
        return args.isEmpty() ? cli::WrongUsage : cli::Done;
    }
    if (dir.isEmpty())
        InitGlobals();
    else
        InitGlobals(dir + QStringLiteral("/kvam-cli"));

    setUi(&cli::consoleUi());
    // On a terminal, a server password libpq does not find is asked for.
    ServerPassword::setQuestion(
        [](const QString &text, const QString &caption) { return ui().password(text, caption); });
    RecordingDocumentOpener opener; // nothing is opened: output files stay where the command says
    setDocumentOpener(&opener);
    cli::TerminalTaskRunner runner;
    setTaskRunner(&runner);
    cli::TerminalProgress progress;
    setProgressDisplay(&progress);

    const QString command = args.takeFirst();
    // Every command but the ones that make the database works on one of this
    // version: an earlier one is upgraded first.
    const QStringList makers{QStringLiteral("init"), QStringLiteral("migrate")};
    // Commands that work on the server database rather than the file.
    const QStringList onServer{QStringLiteral("pull-from-server"), QStringLiteral("server-check")};
    // Commands that work on the server when data/server.conf names one.
    const QStringList serverReaders{
        QStringLiteral("query"),  QStringLiteral("stats"),  QStringLiteral("import"), QStringLiteral("list-xlsx"),
        QStringLiteral("roster"), QStringLiteral("notice"), QStringLiteral("export"), QStringLiteral("export-codes")};
    // History, backups, code upgrade and migration on the server.
    const QStringList serverAdmin{QStringLiteral("history"),        QStringLiteral("backups"),
                                  QStringLiteral("restore-backup"), QStringLiteral("undo-import"),
                                  QStringLiteral("upgrade-codes"),  QStringLiteral("migrate"),
                                  QStringLiteral("check-numbers")};
    const bool readsServer =
        (serverReaders.contains(command) || serverAdmin.contains(command)) && ServerConfig::existsIn(AppDir);
    if (readsServer)
        cli::err(serverNotice(AppDir, command));
    // The other commands do not work on the server yet: say so, so that no
    // one takes the file's results for the server's.
    else if (!onServer.contains(command) && command != QLatin1String("push-to-server"))
        cli::err(fileOnlyNotice(AppDir, command));
    Failure upgradeFailure;
    QString upgradeNotice;
    if (!makers.contains(command) && !onServer.contains(command) && !readsServer
        && !UpgradeMainDatabase(DataSourceOf(ConnectionString), upgradeFailure, upgradeNotice)) {
        LogError(upgradeFailure);
        return cli::Failed;
    }
    if (!upgradeNotice.isEmpty())
        showMessage(upgradeNotice, QStringLiteral("提示"), MsgIcon::Warning);
    cli::Arguments arguments(args);
    try {
        return cli::run(command, arguments);
    } catch (const cli::Refused &refused) {
        cli::err(
            QStringLiteral("kvam-cli: a question needs an answer that no option gave: %1\n").arg(refused.question));
        return cli::WrongUsage;
    }
}
