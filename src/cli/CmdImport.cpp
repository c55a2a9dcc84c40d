#include "app/untGlobal.h"
#include "cli/CliCommand.h"
#include "cli/ConsoleUi.h"
#include "cli/ScratchSpace.h"
#include "cli/TsvOutput.h"
#include "exchange/PackageRuns.h"
#include "exchange/PreviewWorkbook.h"
#include "history/Backups.h"
#include "platform/VisibleText.h"
#include "server/ServerConfig.h"
#include "server/ServerConnection.h"
#include "server/ServerImportTarget.h"
#include "server/ServerOperationLock.h"

#include <QFileInfo>

#include <csignal>

namespace kvam::cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

// Ctrl+C is the wait window's Esc: the running package stops after its
// current record and keeps what it merged; no later package starts.
// A second Ctrl+C ends the process at once (the database stays whole).
extern "C" void onInterrupt(int)
{
    interrupted = 1;
    ContinueFlag.store(0);
    signal(SIGINT, endOnSignal);
}

class InterruptStops {
public:
    InterruptStops()
    {
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previous);
    }
    ~InterruptStops() { sigaction(SIGINT, &m_previous, nullptr); }

private:
    struct sigaction m_previous {};
};

// The preview: what the import would do, on standard output as TSV.
int dryRun(const QStringList &packages, const std::optional<QString> &workbook)
{
    QList<PackagePreview> previews;
    {
        InterruptStops stops;
        for (const QString &package : packages) {
            if (interrupted)
                break;
            previews += previewPackages({QFileInfo(package).absoluteFilePath()}, {ImportRejected, ImportUpdateStatus});
        }
    }
    out(tsvLine({QStringLiteral("package"), QStringLiteral("kind"), QStringLiteral("z_zjhm"), QStringLiteral("z_xm"),
                 QStringLiteral("field"), QStringLiteral("before"), QStringLiteral("after")}));
    bool ok = previews.size() == packages.size();
    for (const PackagePreview &p : previews) {
        const QString name = visibleText(QFileInfo(p.file).fileName());
        ok = ok && p.ok && !p.stopped;
        err(name + QStringLiteral(": ") + previewSummary(p) + QLatin1Char('\n'));
        for (const RecordChange &change : p.changes) {
            for (const FieldChange &f : change.fields)
                out(tsvLine({name, QStringLiteral("update"), change.zjhm, change.name, f.column, f.before, f.after}));
        }
        for (const QString &refusal : p.refusals)
            out(tsvLine({name, QStringLiteral("refused"), QString(), QString(), QString(), QString(), refusal}));
    }
    if (workbook) {
        QString error;
        if (!savePreviewWorkbook(previews, *workbook, &error)) {
            LogError(QStringLiteral("无法保存预览：") + *workbook, error);
            return Failed;
        }
    }
    return ok ? Done : Failed;
}

// Imports the packages one by one and reports each; true when all were
// imported whole.
bool importEach(const QStringList &packages)
{
    QList<ImportedPackage> done;
    {
        InterruptStops stops;
        for (const QString &package : packages) {
            if (interrupted)
                break;
            done += importPackages({QFileInfo(package).absoluteFilePath()});
            const ImportedPackage &last = done.last();
            if (!last.outcome.ok)
                LogError(last.outcome.message, last.outcome.errorText);
            const QString name = visibleText(QFileInfo(last.file).fileName());
            for (const QString &line : last.outcome.summary)
                out(name + QStringLiteral(": ") + line + QLatin1Char('\n'));
            if (!last.outcome.logFile.isEmpty())
                out(name + QStringLiteral(": 导入日志 ") + visibleText(last.outcome.logFile) + QLatin1Char('\n'));
        }
    }
    const int notStarted = static_cast<int>(packages.size() - done.size());
    const ClosingMessage closing = importClosingMessage(done, notStarted);
    showMessage(closing.text, closing.caption, closing.icon);
    bool ok = notStarted == 0;
    for (const ImportedPackage &p : done)
        ok = ok && p.outcome.ok && !p.outcome.stopped;
    return ok;
}

// The import into the server of data/server.conf, under its operation lock
// for the whole run. A preview takes no lock: it leaves nothing behind, and
// what it reads of another clerk's import is what that import committed.
int importIntoServer(const QStringList &packages, bool preview, const std::optional<QString> &workbook)
{
    QString error;
    const std::optional<ServerConfig> config = ServerConfig::read(ServerConfig::fileIn(AppDir), &error);
    if (!config) {
        LogError(error, QString());
        return Failed;
    }
    if (preview) {
        consoleUi().answerAll(MsgAnswer::Yes);
        setImportServer(config);
        const int result = dryRun(packages, workbook);
        setImportServer(std::nullopt);
        return result;
    }
    const QString lockConnection = QStringLiteral("cli-import-lock");
    bool ok = false;
    {
        Failure failure;
        QSqlDatabase db = ServerConnection::openOurs(lockConnection, *config, {}, failure);
        if (!db.isOpen()) {
            LogError(failure);
            return Failed;
        }
        ServerOperationLock lock(db);
        if (!lock.acquire(QStringLiteral("导入数据"), QStringLiteral("kvam-cli"), failure)) {
            LogError(failure);
        } else {
            consoleUi().answerAll(MsgAnswer::Yes);
            setImportServer(config);
            ok = importEach(packages);
            // Why the server was not copied before the import.
            if (!importNote().isEmpty())
                showMessage(importNote(), QStringLiteral("提示"), MsgIcon::Warning);
            setImportServer(std::nullopt);
            setImportNote({});
        }
    }
    ServerConnection::close(lockConnection);
    return ok ? Done : Failed;
}

int importCommand(Arguments &args)
{
    const bool allRecords = args.flag(QStringLiteral("--all-records"));
    const bool updateStatus = args.flag(QStringLiteral("--update-status"));
    const bool preview = args.flag(QStringLiteral("--dry-run"));
    const bool deleteOldBackups = args.flag(QStringLiteral("--delete-old-backups"));
    const std::optional<QString> workbook = args.option(QStringLiteral("--xlsx"));
    const QStringList packages = args.rest();
    if (packages.isEmpty() || !args.unknownOptions().isEmpty() || (workbook && !preview)) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] import [--dry-run [--xlsx OUT.xlsx]] [--all-records] "
                           "[--update-status] [--delete-old-backups] PACKAGE.ps...\n"));
        return WrongUsage;
    }
    ImportRejected = allRecords;
    ImportUpdateStatus = updateStatus;
    if (ServerConfig::existsIn(AppDir))
        return importIntoServer(packages, preview, workbook);
    if (preview) {
        consoleUi().answerAll(MsgAnswer::Yes);
        return dryRun(packages, workbook);
    }
    // Ctrl+C asks whether to stop: yes. A backup that lacks room asks whether
    // to delete an old copy: only when the command line says so, since no
    // clerk sees the question.
    consoleUi().answerQuestions(backups::oldCopyQuestionStart(), deleteOldBackups ? MsgAnswer::Yes : MsgAnswer::No);
    consoleUi().answerAll(MsgAnswer::Yes);
    return importEach(packages) ? Done : Failed;
}

const Command command(
    "import",
    "import [--dry-run [--xlsx OUT.xlsx]] [--all-records] [--update-status] [--delete-old-backups] PACKAGE.ps...",
    importCommand);

} // namespace

} // namespace kvam::cli
