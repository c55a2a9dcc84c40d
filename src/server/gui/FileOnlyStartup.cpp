/*
 * Returns true without asking when fileOnlyQuestion gives no text; otherwise the clerk's answer
 * decides.
 */
#include "server/gui/FileOnlyStartup.h"

#include "app/untGlobal.h"
#include "platform/Ui.h"
#include "server/FileOnlyNotice.h"

namespace kvam {

bool confirmFileOnlyAtStart()
{
    const QString question = fileOnlyQuestion(AppDir);
    return question.isEmpty() || askYesNo(question, QStringLiteral("选择"), MsgIcon::Warning);
}

} // namespace kvam
