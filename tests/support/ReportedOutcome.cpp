/*
 * Does with an outcome what the program's callers do: report failures go to LogError and the end
 * is returned, and a refused code upgrade is logged and then shown as an information notice.
 */
#include "support/ReportedOutcome.h"

#include "app/untGlobal.h"
#include "platform/Ui.h"

namespace kvam::test {

ReportEnd reported(const ReportOutcome &outcome)
{
    LogError(outcome.failures);
    return outcome.end;
}

bool reported(const CodeUpgradeResult &result)
{
    if (!result.ok) {
        LogError(result.message, result.errorText);
        showMessage(codesUnchangedNotice(result), QStringLiteral("提示"), MsgIcon::Information);
    }
    return result.ok;
}

} // namespace kvam::test
