/*
 * Implements the "query" command, which writes the selected records to standard output as
 * tab-separated text under a header row. query parses the selection options. When AppDir holds a
 * server configuration it runs runServerQuery, otherwise runQuery on the read-only database file.
 * Each path checks the selection, loads display names when captions are requested, opens a row
 * stream and hands it to the shared writeRows template. query closes the named connection once
 * either path has returned.
 */
#include "app/untGlobal.h"
#include "cli/CliCommand.h"
#include "cli/SelectionOption.h"
#include "cli/TsvOutput.h"
#include "data/Database.h"
#include "data/DecodedRows.h"
#include "data/DisplayNameLoad.h"
#include "data/GrxxColumns.h"
#include "data/Hashes.h"
#include "server/PgHandle.h"
#include "server/ServerConfig.h"
#include "server/ServerConnection.h"
#include "server/ServerDecodedRows.h"
#include "server/ServerSelection.h"
#include "server/ServerSnapshot.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace kvam::cli {

namespace {

const QString connectionName = QStringLiteral("cli-query");
const QString serverConnectionName = QStringLiteral("cli-query-server");
const QString failureText = QStringLiteral("打开个人基本情况信息时出错，请重新启动程序！");

// The header and the rows of the file's DecodedRows or the server's
// ServerDecodedRows, the same way.
template <typename Rows>
int writeRows(Rows &rows, const THash *names)
{
    QStringList header;
    for (int i = 0; i < rows.columnCount(); ++i) {
        const QString name = QString::fromUtf8(rows.columnNames().at(i));
        // With no names the raw column name is used. Column 0 gets a fixed caption. Every other
        // column looks up its name with the "grjbxx00" prefix and falls back to the raw name when
        // the lookup gives an empty string.
        const QString caption = !names   ? QString()
                                : i == 0 ? QStringLiteral("标志")
                                         : names->Get(QStringLiteral("grjbxx00") + name);
        header << (!caption.isEmpty() ? caption : name);
    }
    out(tsvLine(header));
    // The header is written through out, but the rows are written by a TsvWriter directly on
    // stdout. Flushing first keeps the header lines ahead of the rows.
    std::fflush(stdout);
    {
        TsvWriter tsv(stdout);
        // A stream error is noticed only after the loop, through error(), so rows written before
        // it stay on standard output even though Failed is returned.
        while (rows.next()) {
            for (int i = 0; i < rows.columnCount(); ++i)
                tsv.field(rows.text(i), rows.size(i));
            tsv.endLine();
        }
    }
    if (!rows.error().isEmpty()) {
        LogError(failureText, rows.error());
        return Failed;
    }
    return Done;
}

int runQuery(CurrentSelection selection, bool captions)
{
    QString error;
    QSqlDatabase db = openSqlite(connectionName, DataSourceOf(ConnectionString), {.readOnly = true}, &error);
    if (!db.isOpen()) {
        LogError(QStringLiteral("链接数据库失败"), error);
        return Failed;
    }
    // The selection is checked against the open database before any row is read; its message and
    // detail describe what did not match.
    if (!selection.verify(db)) {
        LogError(selection.message(), selection.detail());
        return Failed;
    }
    THash names;
    if (captions && !LoadDisplayNames(db, names, &error)) {
        LogError(QStringLiteral("无法打开数据表字段名称表"), error);
        return Failed;
    }
    // The code tables and the rows from one snapshot. A million rows of 45
    // columns should cost reading them: the codes are decoded in the program
    // and the texts go out as SQLite holds them.
    if (!db.transaction()) {
        LogError(failureText, db.lastError().text());
        return Failed;
    }
    DecodedRows rows;
    if (!rows.open(sqliteHandle(db), grxxSelect(selection))) {
        LogError(failureText, rows.error());
        return Failed;
    }
    // Names are passed only when captions were requested; the null pointer makes writeRows use the
    // raw column names.
    return writeRows(rows, captions ? &names : nullptr);
}

// The same on the server of data/server.conf, in one read-only snapshot.
int runServerQuery(CurrentSelection selection, bool captions)
{
    Failure failure;
    QSqlDatabase db = openServerSnapshot(serverConnectionName, AppDir, failureText, failure);
    if (!db.isOpen()) {
        LogError(failure);
        return Failed;
    }
    // On the server the selection becomes a WHERE clause, and an empty clause counts as a failed
    // check of the selection.
    const QString where = ServerSelection::where(selection, db);
    if (where.isEmpty()) {
        LogError(selection.message(), selection.detail());
        return Failed;
    }
    QString error;
    THash names;
    if (captions && !LoadDisplayNames(db, names, &error)) {
        LogError(QStringLiteral("无法打开数据表字段名称表"), error);
        return Failed;
    }
    ServerDecodedRows rows;
    if (!rows.open(pgHandle(db), grxxSelect(selection), where)) {
        LogError(failureText, rows.error());
        return Failed;
    }
    return writeRows(rows, captions ? &names : nullptr);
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
    if (ServerConfig::existsIn(AppDir)) {
        const int result = runServerQuery(*selection, captions);
        // The server connection is closed after runServerQuery returns, whatever its result,
        // before that result is passed on.
        ServerConnection::close(serverConnectionName);
        return result;
    }
    const int result = runQuery(*selection, captions);
    closeSqlite(connectionName);
    return result;
}

const Command command("query", "query [--all | --condition-file F] [--captions]", query);

} // namespace

} // namespace kvam::cli
