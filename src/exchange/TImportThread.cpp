/*
 * Imports one package on a worker thread with the fixed options ImportRejected and
 * ImportUpdateStatus, writing the result into the caller's outcome. A failed import clears
 * ContinueFlag.
 */
#include "exchange/TImportThread.h"

#include "app/untGlobal.h"

namespace kvam {

TImportThread::TImportThread(const QString &packageFile, TaskReporter &reporter, ImportOutcome &outcome)
    : TWorkerThread(
        [packageFile, options = ImportOptions{ImportRejected, ImportUpdateStatus}, &outcome](TaskReporter &r) {
            outcome = importPackage(packageFile, options, r);
            // Clearing the global flag lets the rest of the program see that this package failed.
            if (!outcome.ok)
                ContinueFlag = 0;
        },
        reporter)
{
    start();
}

} // namespace kvam
