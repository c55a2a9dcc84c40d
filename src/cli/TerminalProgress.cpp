/*
 * Prints progress percentages to standard error, rewriting one line in place on a terminal and
 * printing one line per change otherwise.
 */
#include "cli/TerminalProgress.h"

#include "cli/CliCommand.h"

#include <cstdio>
#include <unistd.h>

namespace kvam::cli {

bool TerminalProgress::showProgress(int percent, const QString &caption)
{
    const bool tty = isatty(fileno(stderr));
    // -1 ends a progress run: a line left open on a terminal gets its line break, and the next
    // percentage always prints, whatever it is.
    if (percent == -1) {
        if (tty && m_last >= 0)
            err(QStringLiteral("\n"));
        m_last = -1;
        return false;
    }
    if (percent != m_last)
        err((tty ? QStringLiteral("\r\033[K") : QString()) + caption + QStringLiteral(" %1%").arg(percent)
            + (tty ? QString() : QStringLiteral("\n")));
    m_last = percent;
    return false;
}

MsgAnswer TerminalProgress::ask(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons)
{
    return ui().message(text, caption, icon, buttons);
}

} // namespace kvam::cli
