#include "jet/JetReaderProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>

namespace kvam {

namespace {

QString &programOverride()
{
    static QString program;
    return program;
}

void limit(int resource, rlim_t value)
{
    const rlimit r{value, value};
    setrlimit(resource, &r);
}

} // namespace

QString jetReaderProgram()
{
    if (!programOverride().isEmpty())
        return programOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kvam-jet-reader");
}

void setJetReaderProgram(const QString &program) { programOverride() = program; }

JetReadLimits jetReadLimits(qint64 jetFileSize)
{
    constexpr qint64 MiB = qint64(1) << 20;
    const qint64 megabytes = jetFileSize / MiB + 1;
    JetReadLimits limits;
    // The child holds one value at a time: libraries, page buffers and a few
    // copies of the largest long value it accepts (64 MiB).
    limits.addressSpace = 768 * MiB;
    // A healthy file reads at over 50 MB per processor second: a second per
    // megabyte leaves room for a slow machine, not for libmdb in a loop.
    limits.cpuSeconds = static_cast<int>(std::min<qint64>(10 + megabytes, 3600));
    // The output holds the same values as the file, in less room.
    limits.fileSize = 2 * jetFileSize + 64 * MiB;
    limits.wallMilliseconds = (2 * limits.cpuSeconds + 10) * 1000;
    return limits;
}

JetReadResult runJetReader(const QString &jetFile, const QString &outputFile, const QStringList &tables,
                           const JetReadLimits &limits)
{
    JetReadResult result;
    const QString program = jetReaderProgram();
    if (!QFileInfo(program).isExecutable()) {
        result.failure = JetReadFailure::NoReader;
        result.detail = QStringLiteral("%1 is missing").arg(program);
        return result;
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(QStringList{QFileInfo(jetFile).absoluteFilePath(), QFileInfo(outputFile).absoluteFilePath()}
                         + tables);
    // Nothing of ours reaches libmdb: its options and character sets come
    // from the environment.
    process.setProcessEnvironment(QProcessEnvironment());
    process.setWorkingDirectory(QFileInfo(outputFile).absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier([limits] {
        // Runs in the child between fork and exec: only async-signal-safe calls.
        limit(RLIMIT_AS, static_cast<rlim_t>(limits.addressSpace));
        limit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpuSeconds));
        limit(RLIMIT_FSIZE, static_cast<rlim_t>(limits.fileSize));
        limit(RLIMIT_CORE, 0);
        limit(RLIMIT_NOFILE, 32);
    });
    process.start();
    if (!process.waitForStarted(30000)) {
        result.failure = JetReadFailure::NoReader;
        result.detail = process.errorString();
        return result;
    }

    QDeadlineTimer deadline(limits.wallMilliseconds);
    while (!process.waitForFinished(200)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) {
            process.kill();
            process.waitForFinished(-1);
            result.failure = JetReadFailure::TimedOut;
            result.detail = QStringLiteral("%1 killed after %2 ms").arg(program).arg(limits.wallMilliseconds);
            return result;
        }
    }

    if (process.exitStatus() != QProcess::NormalExit) {
        result.failure = JetReadFailure::Crashed;
        result.detail = QStringLiteral("%1 ended abnormally (%2)").arg(program, process.errorString());
        return result;
    }
    switch (process.exitCode()) {
    case 0:
        break;
    case 1:
        result.failure = JetReadFailure::Refused;
        break;
    case 2:
        result.failure = JetReadFailure::OutputFailed;
        result.detail = QStringLiteral("%1 could not write %2").arg(program, outputFile);
        break;
    default:
        result.failure = JetReadFailure::Crashed;
        result.detail = QStringLiteral("%1 ended with status %2").arg(program).arg(process.exitCode());
        break;
    }
    return result;
}

} // namespace kvam
