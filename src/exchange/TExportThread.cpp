/*
 * Runs exportPackage on a worker thread. The lambda keeps the arguments by value and writes the
 * result into an outcome held by reference. runExport owns that outcome and gives the task runner
 * a factory that builds the thread, which starts as soon as it is built.
 */
#include "exchange/TExportThread.h"

namespace kvam {

TExportThread::TExportThread(const QString &packageFile, bool whole, const CurrentSelection &selection,
                             TaskReporter &reporter, ExportOutcome &outcome)
    : TWorkerThread([packageFile, whole, selection,
                     &outcome](TaskReporter &) { outcome = exportPackage(packageFile, whole, selection); },
                    reporter)
{
    start();
}

ExportOutcome runExport(const QString &packageFile, bool whole, const CurrentSelection &selection)
{
    ExportOutcome outcome;
    taskRunner().run(
        [&](TaskReporter &reporter) { return new TExportThread(packageFile, whole, selection, reporter, outcome); });
    return outcome;
}

} // namespace kvam
