#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kvam::test {

// One run of kvam-cli on a program directory: its exit code (-1 when it did
// not finish within two minutes), standard output and standard error.
struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QString err;

    QString outText() const { return QString::fromUtf8(out); }
};

CliRun runCli(const QString &dir, const QStringList &args);

// Standard error without the progress lines, which come as fast as each run goes.
QString withoutProgress(const QString &err);

} // namespace kvam::test
