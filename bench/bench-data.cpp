// The data module's pieces that the benchmarks need:
//   bench-data PROGRAM_DIR statement
//     prints the main record query of PROGRAM_DIR/querycon.sql in SQLite's
//     dialect;
//   bench-data PROGRAM_DIR cache
//     creates the data module as at start-up and prints the code cache, one
//     row a line (array, code, spelling, name, parent code, level); writes the
//     spans "load" (the creation) and "lookups" (a million code and a million
//     name look-ups in the work units) to the file $BENCH_SPANS.
#include "app/untGlobal.h"
#include "data/CodeCache.h"
#include "data/GrxxStatement.h"
#include "data/untDataM.h"
#include "platform/SqlDialect.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <ctime>

using namespace kvam;

namespace {

double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Wall and processor time of a piece of work.
class Span {
public:
    Span() : m_cpu(processorSeconds()) { m_wall.start(); }
    QString line(const char *name) const
    {
        return QStringLiteral("%1 %2 %3\n")
            .arg(QLatin1String(name))
            .arg(double(m_wall.nsecsElapsed()) / 1e9, 0, 'f', 6)
            .arg(processorSeconds() - m_cpu, 0, 'f', 6);
    }

private:
    QElapsedTimer m_wall;
    double m_cpu;
};

void printCache()
{
    const std::pair<const char *, const TCodeArray *> arrays[] = {
        {"ZYJSZG", &codeZYJSZG}, {"ZYJSXL", &codeZYJSXL}, {"SBJB", &codeSBJB}, {"CSZY", &codeCSZY}, {"JSFS", &codeJSFS},
        {"ZCCJ", &codeZCCJ},     {"MZ", &codeMZ},         {"ZZMM", &codeZZMM}, {"ZJLX", &codeZJLX}, {"XL", &codeXL},
        {"XW", &codeXW},         {"SXZY", &codeSXZY},     {"GZDW", &codeGZDW}, {"DWXZ", &codeDWXZ},
    };
    QByteArray text;
    for (const auto &[name, array] : arrays) {
        for (const TCodeStructure &row : *array) {
            text += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                        .arg(QLatin1String(name), row.bm, row.pym, row.mc, row.sjbm)
                        .arg(row.dj)
                        .toUtf8();
        }
    }
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray verb = argc == 3 ? QByteArray(argv[2]) : QByteArray();
    if (verb != "statement" && verb != "cache") {
        std::fprintf(stderr, "usage: bench-data PROGRAM_DIR statement|cache\n");
        return 2;
    }
    InitGlobals(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/kvam"));
    if (verb == "statement") {
        const CurrentSelection selection = CurrentSelection::fromFile(QueryConFile);
        if (!selection.isValid())
            return 1;
        std::printf("%s\n", jetToSqlite(GrxxQueryText(selection)).toUtf8().constData());
        return 0;
    }

    TDataM dm;
    DataM = &dm;
    const Span load;
    LogError(dm.DataModuleCreate());
    QString spans = load.line("load");
    if (dm.terminationRequested() || codeGZDW.isEmpty())
        return 1;

    const Span lookups;
    long found = 0;
    for (int i = 0; i < 1000000; ++i) {
        const TCodeStructure &row = codeGZDW.at(i % codeGZDW.size());
        found += !GetCodeName(row.bm, codeGZDW).isEmpty();
        found += GetCodeByName(row.mc, codeGZDW) != QLatin1String("-1");
    }
    spans += lookups.line("lookups");
    if (found == 0)
        return 1;

    if (QFile file(qEnvironmentVariable("BENCH_SPANS")); file.open(QIODevice::Append))
        file.write(spans.toUtf8());
    printCache();
    return 0;
}
