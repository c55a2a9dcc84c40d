#include "app/untGlobal.h"
#include "cli/CliCommand.h"
#include "cli/SelectionOption.h"
#include "cli/TsvOutput.h"
#include "data/Database.h"
#include "data/DisplayNameLoad.h"
#include "data/GrxxStatement.h"
#include "data/Hashes.h"
#include "platform/SqlDialect.h"
#include "platform/VisibleText.h"

#include <cstdio>
#include <sqlite3.h>

namespace kvam::cli {

namespace {

const QString connectionName = QStringLiteral("cli-query");
const QString failureText = QStringLiteral("打开个人基本情况信息时出错，请重新启动程序！");

// A field as TSV: NULL empty, tab and line breaks as \t, \n, \r, other
// control characters escaped too, ill-formed UTF-8 as U+FFFD.
void appendTsvField(QByteArray &buffer, const char *text, int size)
{
    appendVisibleUtf8(buffer, QByteArrayView(text, size), true);
}

void writeOut(const QByteArray &bytes) { std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout); }

int runQuery(CurrentSelection selection, bool captions)
{
    QString error;
    QSqlDatabase db = openSqlite(connectionName, DataSourceOf(ConnectionString), {.readOnly = true}, &error);
    if (!db.isOpen()) {
        LogError(QStringLiteral("链接数据库失败"), error);
        return Failed;
    }
    if (!selection.verify(db)) {
        LogError(selection.message(), selection.detail());
        return Failed;
    }
    const QString text = GrxxQueryText(selection);
    THash names;
    if (captions && !LoadDisplayNames(db, names, &error)) {
        LogError(QStringLiteral("无法打开数据表字段名称表"), error);
        return Failed;
    }
    // Straight from SQLite's own UTF-8 text: a million rows of 45 columns
    // should cost the statement, not conversions.
    sqlite3 *handle = sqliteHandle(db);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = jetToSqlite(text).toUtf8();
    if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        LogError(failureText, QString::fromUtf8(sqlite3_errmsg(handle)));
        return Failed;
    }
    const int columns = sqlite3_column_count(stmt);
    QStringList header;
    for (int i = 0; i < columns; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        const QString caption = i == 0 ? QStringLiteral("标志") : names.Get(QStringLiteral("grjbxx00") + name);
        header << (captions && !caption.isEmpty() ? caption : name);
    }
    out(tsvLine(header));
    QByteArray buffer;
    buffer.reserve(1 << 17);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            if (i)
                buffer += '\t';
            appendTsvField(buffer, reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                           sqlite3_column_bytes(stmt, i));
        }
        buffer += '\n';
        if (buffer.size() > 1 << 16) {
            writeOut(buffer);
            buffer.clear();
        }
    }
    writeOut(buffer);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        LogError(failureText, QString::fromUtf8(sqlite3_errmsg(handle)));
        return Failed;
    }
    return Done;
}

int query(Arguments &args)
{
    const bool captions = args.flag(QStringLiteral("--captions"));
    const SelectionOption option(args);
    if (!args.rest().isEmpty() || option.conflicting()) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] query [--all | --condition-file F] [--captions]\n"));
        return WrongUsage;
    }
    const std::optional<CurrentSelection> selection = option.selection();
    if (!selection)
        return Failed;
    const int result = runQuery(*selection, captions);
    closeSqlite(connectionName);
    return result;
}

const Command command("query", "query [--all | --condition-file F] [--captions]", query);

} // namespace

} // namespace kvam::cli
