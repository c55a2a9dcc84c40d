/*
 * Implements the console Ui. Messages are printed to standard error through visibleLines,
 * questions are answered from rules set beforehand, file dialogs always refuse, and passwords are
 * read from a terminal without echo. consoleUi returns one instance for the whole process, created
 * on first use.
 */
#include "cli/ConsoleUi.h"

#include "cli/CliCommand.h"
#include "platform/VisibleText.h"

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace kvam::cli {

MsgAnswer ConsoleUi::message(const QString &text, const QString &caption, MsgIcon, MsgButtons buttons)
{
    // Names and words from outside stand in messages: nothing of them may
    // steer the terminal.
    err(caption + QStringLiteral(": ") + visibleLines(text) + QLatin1Char('\n'));
    // Messages with only an OK button need no answer. Other questions try, in order: a matching
    // prefix, then the next queued answer, then the answer for all. With Yes queued and
    // answerAll(No), the first question gets Yes and later ones get No.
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
    // When no rule answers, the question ends in a Refused exception that carries its text.
    throw Refused{text};
}

QString ConsoleUi::openFileName(const QString &filter) { throw Refused{filter}; }

QString ConsoleUi::saveFileName(const QString &filter, const QString &) { throw Refused{filter}; }

QString ConsoleUi::password(const QString &text, const QString &caption)
{
    // When stdin is not a terminal, an empty password is returned without a prompt.
    if (!isatty(STDIN_FILENO))
        return {};
    err(caption + QStringLiteral(": ") + visibleLines(text) + QLatin1Char(' '));
    termios saved{};
    // Echo is turned off only when the terminal settings could be read, and those saved settings
    // are restored once the line has been read.
    const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    QByteArray line;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line.append(char(c));
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    err(QStringLiteral("\n"));
    // A trailing carriage return is dropped, so a line ending in CRLF gives the same password.
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

ConsoleUi &consoleUi()
{
    static ConsoleUi instance;
    return instance;
}

} // namespace kvam::cli
