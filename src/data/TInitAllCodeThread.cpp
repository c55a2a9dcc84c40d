/*
 * Starts a worker on construction that posts a status line and runs InitAllCode on dataModule,
 * which must outlive it.
 */
#include "data/TInitAllCodeThread.h"

#include "data/untDataM.h"

namespace kvam {

TInitAllCodeThread::TInitAllCodeThread(TDataM &dataModule, TaskReporter &reporter)
    : TWorkerThread(
        [&dataModule](TaskReporter &r) {
            r.setStatus(QStringLiteral("正在初始化程序----------------"));
            dataModule.InitAllCode();
        },
        reporter)
{
    start();
}

} // namespace kvam
