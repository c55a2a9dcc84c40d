/*
 * Runs a worker thread while the main thread spins a local event loop, reporting the worker's
 * status on standard error and turning Ctrl+C into a stop request. The reporter, which both
 * threads use under its mutex, quits the loop from close(); run() then waits for the worker,
 * restores the previous SIGINT handler and rethrows any failure the reporter holds.
 */
#include "cli/TerminalTaskRunner.h"

#include "app/untGlobal.h"
#include "cli/CliCommand.h"
#include "cli/ScratchSpace.h"
#include "platform/VisibleText.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QPointer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace kvam::cli {

namespace {

// A second Ctrl+C ends the program at once.
extern "C" void askToStop(int)
{
    ContinueFlag = 0;
    signal(SIGINT, endOnSignal);
}

// Status texts go out at most a few times a second: a worker that reports
// every record must not spend its time writing to the terminal.
class TerminalReporter : public TaskReporter {
public:
    explicit TerminalReporter(QEventLoop &loop) : m_loop(loop), m_tty(isatty(fileno(stderr))) {}

    void setStatus(const QString &text) override
    {
        QMutexLocker lock(&m_mutex);
        m_last = text;
        // Within 200 ms of the last write the text is only remembered, so close() can still print
        // the latest one.
        if (m_clock.isValid() && m_clock.elapsed() < 200)
            return;
        m_clock.start();
        write(text);
    }

    void close() override
    {
        {
            QMutexLocker lock(&m_mutex);
            // An invalid clock means nothing was ever written, so neither a final line nor a line
            // break is printed.
            if (m_clock.isValid() && m_written != m_last)
                write(m_last);
            if (m_tty && m_clock.isValid())
                err(QStringLiteral("\n"));
        }
        // Queued, so the quit runs in the loop's own thread even when close() is called from the
        // worker.
        QMetaObject::invokeMethod(&m_loop, "quit", Qt::QueuedConnection);
    }

    MsgAnswer ask(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons) override
    {
        return ui().message(text, caption, icon, buttons);
    }

private:
    void write(const QString &text)
    {
        m_written = text;
        const QString line = visibleText(text);
        err(m_tty ? QStringLiteral("\r\033[K") + line : line + QLatin1Char('\n'));
    }

    QEventLoop &m_loop;
    const bool m_tty;
    QMutex m_mutex;
    QElapsedTimer m_clock;
    QString m_last;
    QString m_written;
};

} // namespace

void TerminalTaskRunner::run(const std::function<TWorkerThread *(TaskReporter &)> &startWorker)
{
    QEventLoop loop;
    TerminalReporter reporter(loop);
    ContinueFlag = 1;
    struct sigaction stop = {};
    stop.sa_handler = askToStop;
    struct sigaction previous = {};
    sigaction(SIGINT, &stop, &previous);
    QPointer<TWorkerThread> worker = startWorker(reporter);
    loop.exec();
    if (worker)
        worker->wait();
    sigaction(SIGINT, &previous, nullptr);
    if (reporter.failure)
        std::rethrow_exception(reporter.failure);
}

} // namespace kvam::cli
