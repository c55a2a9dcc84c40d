/*
 * Implements the "stats" command. It computes one of five summary statistics (0 to 4) for the psbz
 * or shbz flag, optionally limited to one work unit. It prints the result as TSV and, with --xlsx,
 * also saves it as a workbook. stats checks the options, then runs printServerStatistic when a
 * server configuration exists, otherwise printStatistic on the read-only database file. Both paths
 * resolve the unit's level, run the summary and pass the result to writeStatistic, which uses the
 * code database again for the workbook title. stats closes the named connection after either path.
 */
#include "app/untGlobal.h"
#include "cli/CliCommand.h"
#include "cli/TsvOutput.h"
#include "data/Database.h"
#include "reports/SummaryWorkbook.h"
#include "reports/office/XlsxWorkbook.h"
#include "server/PgHandle.h"
#include "server/ServerCodeTables.h"
#include "server/ServerConfig.h"
#include "server/ServerConnection.h"
#include "server/ServerSnapshot.h"
#include "server/ServerSummary.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kvam::cli {

namespace {

const QString connectionName = QStringLiteral("cli-stats");
const QString serverConnectionName = QStringLiteral("cli-stats-server");

int usageError()
{
    QString text = QStringLiteral(
        "usage: kvam-cli [--dir DIR] stats --flag psbz|shbz --statistic M [--unit CODE] [--xlsx OUT.xlsx]\n");
    // The usage lists the statistic names for the Psbz flag, numbered from 0 so each number is
    // what --statistic expects.
    const QStringList names = SummaryStatisticNames(ReviewFlag::Psbz);
    for (qsizetype m = 0; m < names.size(); ++m)
        text += QStringLiteral("  M = %1: %2\n").arg(m).arg(names.at(m));
    err(text);
    return WrongUsage;
}

// The workbook's title as the window shows it: the confirmed unit's name
// (nothing without a unit) followed by the statistic's text.
QString titleOf(const QSqlDatabase &db, int m, ReviewFlag flag, const QString &unit)
{
    QString name;
    if (!unit.isEmpty()) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("select z_mc from T_DM_GRJBXX00_GZDW where z_bm = :bm"));
        query.bindValue(QStringLiteral(":bm"), unit);
        // An unknown unit code or a failed query also leaves the name empty, and the title is then
        // only the statistic's text.
        if (query.exec() && query.next())
            name = query.value(0).toString().trimmed();
    }
    // value(m) yields an empty string when m lies outside the list of names.
    return name + SummaryStatisticNames(flag).value(m);
}

// The statistic as TSV, and its workbook when asked for.
int writeStatistic(const QSqlDatabase &codes, const SummaryResult &result, int m, ReviewFlag flag, const QString &unit,
                   const QString &workbook)
{
    QStringList header;
    for (const SummaryColumn &c : result.columns)
        header << c.label;
    QString text = tsvLine(header);
    for (const QVariantList &row : result.rows) {
        QStringList fields;
        for (const QVariant &value : row)
            fields << (value.isNull() ? QString() : value.toString());
        text += tsvLine(fields);
    }
    // The table is printed before the workbook is written, so a failed workbook still leaves the
    // TSV on standard output.
    out(text);
    if (!workbook.isEmpty()) {
        XlsxWorkbook book(QStringLiteral("上报基本信息"));
        // One message covers both a failed fill and a failed save, followed by the workbook's own
        // error text.
        if (!WriteSummaryWorkbook(book, titleOf(codes, m, flag, unit), result) || !book.saveAs(workbook)) {
            err(QStringLiteral("错误: 导出报表时出错，请重新导出!\n") + book.errorString() + QLatin1Char('\n'));
            return Failed;
        }
    }
    return Done;
}

int printStatistic(int m, ReviewFlag flag, const QString &unit, const QString &workbook)
{
    OpenOptions readOnly;
    readOnly.readOnly = true;
    QString error;
    QSqlDatabase db = openSqlite(connectionName, DataSourceOf(ConnectionString), readOnly, &error);
    if (!db.isOpen()) {
        err(QStringLiteral("kvam-cli: cannot open %1: %2\n").arg(DataSourceOf(ConnectionString), error));
        return Failed;
    }
    const std::optional<int> level = UnitLevelOf(db, unit);
    if (!level) {
        err(QStringLiteral("kvam-cli: no work unit has the code %1\n").arg(unit));
        return Failed;
    }
    SummaryResult result;
    Failure failure;
    if (!RunSummary(db, m, flag, *level, unit, result, failure)) {
        LogError(failure);
        return Failed;
    }
    // db serves both the summary and the title lookup, because on the file the code tables live in
    // the same database.
    return writeStatistic(db, result, m, flag, unit, workbook);
}

// The same on the server of data/server.conf, in one read-only snapshot;
// the unit and the names are looked up in a copy of its code tables, as on
// the file.
int printServerStatistic(int m, ReviewFlag flag, const QString &unit, const QString &workbook)
{
    Failure failure;
    QSqlDatabase db = openServerSnapshot(serverConnectionName, AppDir, QStringLiteral("无法汇总统计"), failure);
    if (!db.isOpen()) {
        LogError(failure);
        return Failed;
    }
    QString error;
    ServerCodeTables codes(QStringLiteral("cli-stats-codes"));
    // The summary reads the server through pgHandle, while the unit lookup and the workbook title
    // query the copied tables through codes.db().
    if (!codes.copy(pgHandle(db), serverSummaryCodeTables(), &error)) {
        LogError(QStringLiteral("无法汇总统计"), error);
        return Failed;
    }
    const std::optional<int> level = UnitLevelOf(codes.db(), unit);
    if (!level) {
        err(QStringLiteral("kvam-cli: no work unit has the code %1\n").arg(unit));
        return Failed;
    }
    SummaryResult result;
    if (!RunServerSummary(pgHandle(db), codes, m, flag, *level, unit, result, failure)) {
        LogError(failure);
        return Failed;
    }
    return writeStatistic(codes.db(), result, m, flag, unit, workbook);
}

int stats(Arguments &args)
{
    const std::optional<QString> flagText = args.option(QStringLiteral("--flag"));
    const std::optional<QString> statistic = args.option(QStringLiteral("--statistic"));
    // An omitted unit becomes an empty string, which is passed on as is to UnitLevelOf, to the
    // summary and to titleOf.
    const QString unit = args.option(QStringLiteral("--unit")).value_or(QString());
    const QString workbook = args.option(QStringLiteral("--xlsx")).value_or(QString());
    bool ok = false;
    // A missing or non-numeric --statistic leaves ok false. A number must also lie in 0..4, so
    // "--statistic 5" and "--statistic x" both print the usage.
    const int m = statistic ? statistic->toInt(&ok) : -1;
    if (!flagText || (*flagText != QLatin1String("psbz") && *flagText != QLatin1String("shbz")) || !ok || m < 0 || m > 4
        || !args.rest().isEmpty())
        return usageError();
    // Any flag text other than psbz means shbz here, because the check above admits only these
    // two.
    const ReviewFlag flag = *flagText == QLatin1String("psbz") ? ReviewFlag::Psbz : ReviewFlag::Shbz;
    if (ServerConfig::existsIn(AppDir)) {
        const int result = printServerStatistic(m, flag, unit, workbook);
        ServerConnection::close(serverConnectionName);
        return result;
    }
    const int result = printStatistic(m, flag, unit, workbook);
    closeSqlite(connectionName);
    return result;
}

const Command command("stats", "stats --flag psbz|shbz --statistic 0-4 [--unit CODE] [--xlsx OUT.xlsx]", stats);

} // namespace

} // namespace kvam::cli
