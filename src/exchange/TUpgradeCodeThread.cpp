/*
 * Runs UpgradeCodeTables on a worker thread and stores the result in the caller's result. A
 * failure clears the global ContinueFlag, and the thread starts as soon as it is built.
 */
#include "exchange/TUpgradeCodeThread.h"

#include "app/untGlobal.h"

namespace kvam {

TUpgradeCodeThread::TUpgradeCodeThread(const QString &packageFile, CodeUpgradeResult &result, TaskReporter &reporter)
    : TWorkerThread(
        [packageFile, &result](TaskReporter &) {
            result = UpgradeCodeTables(packageFile);
            if (!result.ok)
                ContinueFlag = 0;
        },
        reporter)
{
    start();
}

} // namespace kvam
