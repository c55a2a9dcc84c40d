/*
 * Runs imports and previews over a list of package files and builds the message shown when they
 * end. importPackages first backs up the target, as a server dump or as a copy of the database
 * file, and merges nothing if that backup fails. It then runs each package through TImportThread
 * with ContinueFlag reset and hands each result to afterEach. previewPackages runs previewPackage
 * for each file in the background. The closing-message functions turn outcomes into a text, a
 * title and an icon.
 */
#include "exchange/PackageRuns.h"

#include "app/untGlobal.h"
#include "exchange/TImportThread.h"
#include "history/Backups.h"
#include "platform/VisibleText.h"
#include "server/ServerBackup.h"
#include "server/ServerImportTarget.h"

#include <QFileInfo>

namespace kvam {

QList<ImportedPackage> importPackages(const QStringList &files,
                                      const std::function<void(const ImportedPackage &)> &afterEach)
{
    QList<ImportedPackage> done;
    // A copy first, so that the import can be undone; without one nothing is
    // merged. A database nobody may write cannot change: the import says so.
    const QString database = DataSourceOf(ConnectionString);
    // backup starts as ok, so a database file that is not writable, with no server chosen, goes on
    // without a copy.
    backups::Made backup{true, {}, {}};
    const std::optional<ServerConfig> server = importServer();
    if (server) {
        runInBackground([&](TaskReporter &reporter) {
            reporter.setStatus(QStringLiteral("正在备份服务器数据库……"));
            backup = dumpServer(*server, backups::beforeImport(files));
            // Old server backups are pruned only after a dump file was actually made.
            if (!backup.file.isEmpty())
                backups::keepNewest(backups::Kind::Server);
        });
        // Every package's log begins with it; the caller shows it too.
        setImportNote(backup.ok && backup.file.isEmpty() ? backup.message : QString());
    } else if (QFileInfo(database).isWritable()) {
        runInBackground([&](TaskReporter &reporter) {
            reporter.setStatus(QStringLiteral("正在备份数据库……"));
            backup = backups::make(database, backups::beforeImport(files), backups::askingThrough(reporter));
        });
    }
    // A backup failure yields a single entry naming the first file, or an empty name when files is
    // empty, and afterEach is called once for it.
    if (!backup.ok) {
        ImportedPackage package{files.value(0), {}};
        package.outcome.message =
            QStringLiteral("导入信息时出错：导入前未能备份数据库，没有导入任何数据：") + backup.message;
        package.outcome.errorText = backup.message;
        if (afterEach)
            afterEach(package);
        return {package};
    }
    for (const QString &file : files) {
        ImportedPackage package{file, {}};
        // Reset for each package, so a stop request from the previous package does not carry over.
        ContinueFlag = 1;
        taskRunner().run([&](TaskReporter &reporter) { return new TImportThread(file, reporter, package.outcome); });
        done << package;
        if (afterEach)
            afterEach(package);
    }
    return done;
}

QList<PackagePreview> previewPackages(const QStringList &files, const ImportOptions &options)
{
    QList<PackagePreview> previews;
    for (const QString &file : files) {
        ContinueFlag = 1;
        PackagePreview preview;
        runInBackground([&](TaskReporter &reporter) { preview = previewPackage(file, options, reporter); });
        previews << preview;
    }
    return previews;
}

QString previewSummary(const PackagePreview &p)
{
    // Strips the shared error prefix, leaving only the reason.
    if (!p.ok)
        return QStringLiteral("无法预览：") + QString(p.message).remove(QStringLiteral("导入信息时出错："));
    QString text = QStringLiteral("将新增%1名，更新%2名（有变化%3名，无变化%4名），未能导入%5名")
                       .arg(p.added)
                       .arg(p.updated)
                       .arg(p.changed)
                       .arg(p.unchanged)
                       .arg(p.refused);
    if (p.stopped)
        text += QStringLiteral("（预览已中止）");
    return text;
}

ClosingMessage importClosingMessage(const QList<ImportedPackage> &packages, int notStarted)
{
    const QString seeLogs = QStringLiteral("请到安装目录下log子目录中查看更新日志！");
    QStringList problems;
    bool failed = false;
    bool logged = false;
    for (const ImportedPackage &p : packages) {
        const QString package = QStringLiteral("文件[") + visibleText(QFileInfo(p.file).fileName()) + QLatin1Char(']');
        const ImportOutcome &o = p.outcome;
        logged = logged || !o.logFile.isEmpty();
        if (!o.ok) {
            failed = true;
            QString reason = o.message;
            reason.remove(QStringLiteral("导入信息时出错："));
            // An import message, once its prefix is removed, already begins with "文件[name]", so
            // the name is not added a second time.
            problems << (reason.startsWith(package) ? reason : package + QStringLiteral("：") + reason);
            continue;
        }
        if (o.stopped)
            problems << package + QStringLiteral("的导入已中止，已导入%1名人员").arg(o.updated + o.added);
        if (o.failed > 0)
            problems << package + QStringLiteral("中有%1名人员未能正确导入").arg(o.failed);
    }
    if (notStarted > 0)
        problems << QStringLiteral("其余%1个文件未导入").arg(notStarted);
    // A full success also uses the prompt title with a Warning icon.
    if (problems.isEmpty())
        return {QStringLiteral("数据已成功导入，") + seeLogs, QStringLiteral("提示"), MsgIcon::Warning};
    QString text = QStringLiteral("数据未能全部导入：\n") + problems.join(QLatin1Char('\n'));
    if (logged)
        text += QLatin1Char('\n') + seeLogs;
    // Any package that is not ok makes the whole message an error; stops and refusals alone give a
    // warning.
    if (failed)
        return {text, QStringLiteral("错误"), MsgIcon::Error};
    return {text, QStringLiteral("提示"), MsgIcon::Warning};
}

ClosingMessage exportClosingMessage(const ExportOutcome &outcome)
{
    if (outcome.ok)
        return {QStringLiteral("数据已成功导出"), QStringLiteral("提示"), MsgIcon::Warning};
    return {QStringLiteral("数据未能导出：") + outcome.message + QStringLiteral("，没有生成导出文件"),
            QStringLiteral("错误"), MsgIcon::Error};
}

} // namespace kvam
