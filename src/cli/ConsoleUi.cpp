#include "cli/ConsoleUi.h"

#include "cli/CliCommand.h"
#include "platform/VisibleText.h"

namespace kvam::cli {

MsgAnswer ConsoleUi::message(const QString &text, const QString &caption, MsgIcon, MsgButtons buttons)
{
    // Names and words from outside stand in messages: nothing of them may
    // steer the terminal.
    err(caption + QStringLiteral(": ") + visibleLines(text) + QLatin1Char('\n'));
    if (buttons == MsgButtons::Ok)
        return MsgAnswer::Ok;
    for (const auto &[start, answer] : m_byStart) {
        if (text.startsWith(start))
            return answer;
    }
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    if (m_hasAlways)
        return m_always;
    throw Refused{text};
}

QString ConsoleUi::openFileName(const QString &filter) { throw Refused{filter}; }

QString ConsoleUi::saveFileName(const QString &filter, const QString &) { throw Refused{filter}; }

ConsoleUi &consoleUi()
{
    static ConsoleUi instance;
    return instance;
}

} // namespace kvam::cli
