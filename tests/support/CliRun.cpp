/*
 * Runs the built kvam-cli as a child process on a program directory and collects its exit code and
 * outputs, and strips progress lines from its standard error.
 */
#include "support/CliRun.h"

#include <QProcess>

namespace kvam::test {

CliRun runCli(const QString &dir, const QStringList &args)
{
    QProcess p;
    // The --dir option and the directory always come before the caller's arguments.
    p.start(QStringLiteral(KVAM_APP_DIR "/kvam-cli"), QStringList{QStringLiteral("--dir"), dir} + args);
    // On a timeout this returns the default CliRun.
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
}

QString withoutProgress(const QString &err)
{
    QStringList kept;
    // A trailing newline leaves an empty last piece, which is kept, so the rejoined text still
    // ends with a newline.
    for (const QString &line : err.split(u'\n')) {
        if (!line.startsWith(QStringLiteral("正在")))
            kept << line;
    }
    return kept.join(u'\n');
}

} // namespace kvam::test
