// Converts names to GBK as the logs are written and prints, per name,
// "characters seconds": N characters GBK has (Chinese), N it lacks beyond
// the Basic Multilingual Plane (emoji), N it lacks within it (Thai), and 4N
// of those. bench-gbk.sh prints the ratios.
//   bench-gbk N
#include "platform/GbkText.h"

#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

using namespace kvam;

namespace {

void time(const QString &text)
{
    QElapsedTimer clock;
    clock.start();
    const QByteArray gbk = toGbk(text);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (gbk.isEmpty())
        std::exit(1);
    std::printf("%lld %.3f\n", static_cast<long long>(text.size()), seconds);
}

} // namespace

int main(int argc, char *argv[])
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 1280000;
    time(QString(n, QChar(0x5F20)));                         // 张
    time(QString::fromUtf8("\xf0\x9f\x98\x80").repeated(n)); // an emoji
    time(QString(n, QChar(0x0E01)));                         // Thai ko kai
    time(QString(4 * n, QChar(0x0E01)));
    return 0;
}
