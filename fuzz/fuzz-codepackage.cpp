// The code package reader: every code table of a package, read as the
// upgrade reads it.
#include "FuzzInput.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "exchange/CodePackageReader.h"

using namespace kvam;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString file = fuzz::writeInput("code.mdb", data, size);
    const QString name = QStringLiteral("fuzz-code-package");
    {
        QString error;
        QSqlDatabase package = openCodePackage(name, file, &error);
        if (package.isOpen()) {
            for (const QString &table : schema::codeTables()) {
                QList<CodeRow> rows;
                // Traps when a table reads successfully yet yields more than MaxCodeRows rows, so
                // the fuzzer records it as a crash.
                if (readCodePackageTable(package, table, rows, &error) && rows.size() > MaxCodeRows)
                    __builtin_trap();
            }
        }
    }
    closeSqlite(name);
    return 0;
}
