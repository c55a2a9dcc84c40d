/*
 * Shows the progress; only when ShowProgress returns true does it ask an OK/Cancel question, and
 * only OK means stop.
 */
#include "reports/ReportProgress.h"

#include "app/Progress.h"

namespace kvam {

bool reportStopRequested(int percent, const QString &caption)
{
    if (!ShowProgress(percent, caption))
        return false;
    return progressDisplay().ask(QStringLiteral("数据尚未完全导出，确认中止吗?"), QStringLiteral("提示"),
                                 MsgIcon::Question, MsgButtons::OkCancel)
           == MsgAnswer::Ok;
}

} // namespace kvam
