// The condition file reader: querycon.sql (GBK lines in the Jet dialect)
// made into the main record query, turned into SQLite's dialect and
// prepared and run against empty tables of our schema.
#include "FuzzInput.h"
#include "data/GrxxStatement.h"
#include "data/Schema.h"
#include "platform/SqlDialect.h"

#include <sqlite3.h>

using namespace kvam;

namespace {

sqlite3 *database = nullptr;

// A condition may hold a query of its own that runs without end.
int stopLongRuns(void *steps) { return ++*static_cast<int *>(steps) > 1000; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::start();
    sqlite3_open(":memory:", &database);
    for (const QString &table : schema::tables()) {
        for (const QString &statement : schema::createStatements(table))
            sqlite3_exec(database, statement.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_db_config(database, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString file = fuzz::writeInput("querycon.sql", data, size);
    QString text;
    if (!GrxxQueryText(file, text))
        return 0;
    const QByteArray sql = jetToSqlite(text).toUtf8();
    int steps = 0;
    sqlite3_progress_handler(database, 1000, stopLongRuns, &steps);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(database, sql.constData(), static_cast<int>(sql.size()), &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
        }
    }
    sqlite3_finalize(statement);
    sqlite3_progress_handler(database, 0, nullptr, nullptr);
    return 0;
}
