// The condition file reader: querycon.sql (GBK lines in the Jet dialect)
// read as the current selection, checked against our tables, and the main
// record query made from it run against empty tables of our schema.
#include "FuzzInput.h"
#include "data/CurrentSelection.h"
#include "data/Database.h"
#include "data/GrxxStatement.h"
#include "data/Schema.h"
#include "platform/SqlDialect.h"

#include <QSqlDatabase>

#include <sqlite3.h>

using namespace kvam;

namespace {

const QString connectionName = QStringLiteral("fuzz-condition");

// A condition may hold a query of its own that runs without end.
int stopLongRuns(void *steps) { return ++*static_cast<int *>(steps) > 1000; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::start();
    QSqlDatabase db =
        openSqlite(connectionName, fuzz::programDirectory() + QStringLiteral("/data.db"), {.create = true});
    schema::create(db);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString file = fuzz::writeInput("querycon.sql", data, size);
    CurrentSelection selection = CurrentSelection::fromFile(file);
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!selection.verify(db))
        return 0;
    const QByteArray sql = jetToSqlite(GrxxQueryText(selection)).toUtf8();
    sqlite3 *handle = sqliteHandle(db);
    int steps = 0;
    sqlite3_progress_handler(handle, 1000, stopLongRuns, &steps);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
        }
    }
    sqlite3_finalize(statement);
    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    return 0;
}
