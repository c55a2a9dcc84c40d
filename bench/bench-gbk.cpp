// Converts names to GBK as the logs are written: N characters GBK has
// (Chinese), N it lacks beyond the Basic Multilingual Plane (emoji), N it
// lacks within it (Thai), and 4N of those. Appends the spans "chinese",
// "emoji", "thai" and "thai4" (wall and processor seconds) to $BENCH_SPANS.
//   bench-gbk N
#include "platform/GbkText.h"

#include <QElapsedTimer>
#include <QFile>
#include <cstdlib>
#include <ctime>

using namespace kvam;

namespace {

double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QString span(const char *name, const QString &text)
{
    const double cpu = processorSeconds();
    QElapsedTimer wall;
    wall.start();
    const QByteArray gbk = toGbk(text);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    if (gbk.isEmpty())
        std::exit(1);
    return QStringLiteral("%1 %2 %3\n")
        .arg(QLatin1String(name))
        .arg(seconds, 0, 'f', 6)
        .arg(processorSeconds() - cpu, 0, 'f', 6);
}

} // namespace

int main(int argc, char *argv[])
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 1280000;
    QString spans;
    spans += span("chinese", QString(n, QChar(0x5F20)));                       // 张
    spans += span("emoji", QString::fromUtf8("\xf0\x9f\x98\x80").repeated(n)); // an emoji
    spans += span("thai", QString(n, QChar(0x0E01)));                          // Thai ko kai
    spans += span("thai4", QString(4 * n, QChar(0x0E01)));
    if (QFile file(qEnvironmentVariable("BENCH_SPANS")); file.open(QIODevice::Append))
        file.write(spans.toUtf8());
    return 0;
}
