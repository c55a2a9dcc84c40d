/*
 * Runs the export and import actions. Each one first asks the user: export asks for confirmation
 * and a target file, import opens the package chooser. It then calls closeAllDataSet, runs the
 * packages, calls setUpAgain whatever the outcome, and finally shows the closing message with
 * totals appended. lastImportFolder carries the chooser's folder from one import to the next
 * within a run. Failures are passed to LogError: for export once, for import once per failed
 * package through the callback.
 */
#include "exchange/gui/PackageActions.h"

#include "app/untGlobal.h"
#include "exchange/PackageRuns.h"
#include "exchange/TExportThread.h"
#include "exchange/gui/untImportFileSelect.h"
#include "platform/Ui.h"

namespace kvam {

namespace {

// The folder the chooser showed when the user last confirmed it, for the
// rest of the program's run.
QString lastImportFolder;

// The closing message of an import with its totals after the system's text:
// added, updated and not imported, over the packages that were merged.
ClosingMessage withCounts(ClosingMessage message, const QList<ImportedPackage> &packages)
{
    // Only packages whose outcome is ok are counted. For example, (ok: 3 added, 1 updated),
    // (failed) and (ok: 2 added, 1 not imported) give 5, 1 and 1. If no package is ok, the message
    // comes back unchanged.
    int added = 0, updated = 0, failed = 0;
    bool merged = false;
    for (const ImportedPackage &p : packages) {
        if (!p.outcome.ok)
            continue;
        merged = true;
        added += p.outcome.added;
        updated += p.outcome.updated;
        failed += p.outcome.failed;
    }
    if (merged)
        message.text += QStringLiteral("\n本次共新增人员%1名，更新人员%2名，未能导入人员%3名。")
                            .arg(added)
                            .arg(updated)
                            .arg(failed);
    return message;
}

// The exported count is appended only when the export succeeded; a failed export keeps the
// system's text alone.
ClosingMessage withCount(ClosingMessage message, const ExportOutcome &outcome)
{
    if (outcome.ok)
        message.text += QStringLiteral("\n本次共导出人员%1名。").arg(outcome.exported);
    return message;
}

} // namespace

void acExportExecute(const DataModuleStep &closeAllDataSet, const DataModuleStep &setUpAgain)
{
    // ExportAll picks the question text and is also passed to runExport, so the question and the
    // export always agree on scope.
    const QString question =
        ExportAll ? QStringLiteral("您是否确认要导出所有数据？") : QStringLiteral("您是否确认要导出查询所列举数据？");
    if (!askYesNo(question))
        return;
    const QString file = ui().saveFileName(QStringLiteral("导出文件(*.ps)|*.ps"), QStringLiteral("ps"));
    if (file.isEmpty())
        return;
    // Data sets are closed before the run, and setUpAgain runs even after a failed export, so the
    // program never stays without its data sets.
    closeAllDataSet();
    const ExportOutcome outcome = runExport(file, ExportAll, CurrentSelection::fromFile(QueryConFile));
    if (!outcome.ok)
        LogError(outcome.message, outcome.errorText);
    setUpAgain();
    const ClosingMessage closing = withCount(exportClosingMessage(outcome), outcome);
    showMessage(closing.text, closing.caption, closing.icon);
}

void acImportExecute(QWidget *parent, const DataModuleStep &closeAllDataSet, const DataModuleStep &setUpAgain)
{
    QStringList files;
    {
        // The chooser lives in its own block, so it is destroyed before the import runs. The
        // folder is remembered only when the user did not cancel.
        TfrmImportFileSelect chooser(parent, lastImportFolder);
        chooser.exec();
        if (chooser.cancelled())
            return;
        lastImportFolder = chooser.folder();
        files = chooser.selectedFiles();
    }
    // An empty selection warns and returns before closeAllDataSet, so the open data sets are left
    // as they were.
    if (files.isEmpty()) {
        showMessage(QStringLiteral("您并为选择任何需要导入的数据!"), QStringLiteral("提示"), MsgIcon::Warning);
        return;
    }
    closeAllDataSet();
    // The callback passed to importPackages logs any package whose outcome is not ok. The totals
    // are added afterwards from the returned list.
    const QList<ImportedPackage> packages = importPackages(files, [](const ImportedPackage &package) {
        if (!package.outcome.ok)
            LogError(package.outcome.message, package.outcome.errorText);
    });
    setUpAgain();
    const ClosingMessage closing = withCounts(importClosingMessage(packages), packages);
    showMessage(closing.text, closing.caption, closing.icon);
}

} // namespace kvam
