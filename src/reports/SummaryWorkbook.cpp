#include "reports/SummaryWorkbook.h"

#include "app/Progress.h"
#include "reports/ReportProgress.h"
#include "reports/SummaryChart.h"
#include "reports/office/XlsxWorkbook.h"
#include "server/PgHandle.h"
#include "server/ServerCodeTables.h"
#include "server/ServerSummary.h"

#include <QSqlRecord>
#include <algorithm>
#include <libpq-fe.h>

namespace kvam {

namespace {

// On the server the groups are counted there and named from a copy of its
// code tables, both read in one snapshot: the caller's transaction, or one of
// its own.
bool runOnServer(const QSqlDatabase &db, int m, ReviewFlag flag, int level, const QString &unitCode,
                 SummaryResult &result, Failure &failure)
{
    QSqlDatabase connection = db;
    PGconn *pg = pgHandle(connection);
    if (!pg) {
        failure = {QStringLiteral("无法汇总统计"), QStringLiteral("no PostgreSQL connection")};
        return false;
    }
    const bool ownSnapshot = PQtransactionStatus(pg) == PQTRANS_IDLE;
    const auto run = [&](const char *sql) { PQclear(PQexec(pg, sql)); };
    if (ownSnapshot)
        run("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    bool ok = false;
    {
        ServerCodeTables codes(QStringLiteral("kvam-summary-codes"));
        QString error;
        ok = codes.copy(pg, serverSummaryCodeTables(), &error);
        if (!ok)
            failure = {QStringLiteral("无法汇总统计"), error};
        else
            ok = RunServerSummary(pg, codes, m, flag, level, unitCode, result, failure);
    }
    if (ownSnapshot)
        run("ROLLBACK");
    return ok;
}

} // namespace

bool RunSummary(const QSqlDatabase &db, int m, ReviewFlag flag, int level, const QString &unitCode,
                SummaryResult &result, Failure &failure)
{
    result = {};
    if (db.driverName() == QLatin1String("QPSQL"))
        return runOnServer(db, m, flag, level, unitCode, result, failure);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!OpenSummary(query, m, flag, level, unitCode, &failure))
        return false;
    const int columns = query.record().count();
    while (query.next()) {
        QVariantList row;
        for (int c = 0; c < columns; ++c)
            row << query.value(c);
        result.rows << row;
    }
    result.columns = SummaryColumns(m, flag);
    return true;
}

namespace {

// The statistics' tables are wider than a portrait page: landscape, scaled
// to one page across, so that no column and no part of the title is cut.
bool setUpPrinting(XlsxWorkbook &book)
{
    return book.setPrintSetup(XlsxWorkbook::Orientation::Landscape, XlsxWorkbook::Paper::A4, 1);
}

// The title over the table, merged and centred across rows 1 and 2.
bool writeTitle(XlsxWorkbook &book, const QString &title, int columns)
{
    return book.mergeAndCentre(1, 1, 2, columns) && book.setValue(1, 1, title);
}

// Rows 4 on of the first sheet, as text; false on a failure, *stopped when
// the user stopped.
bool writeRowsAsText(XlsxWorkbook &book, const SummaryResult &result, bool *stopped)
{
    const int columns = static_cast<int>(result.columns.size());
    const qint64 total = result.rows.size();
    int row = 4;
    qint64 done = 0;
    for (const QVariantList &values : result.rows) {
        for (int j = 1; j <= columns; ++j) {
            if (!book.setNumberFormat(row, j, QStringLiteral("@")) || !book.setValue(row, j, values.value(j - 1)))
                return false;
        }
        ++row;
        ++done;
        if (reportStopRequested(NearestPercent(done, total), QStringLiteral("正在导出全部剩余数据,请等待"))) {
            *stopped = true;
            break;
        }
    }
    return true;
}

// Headings in row, then the cells, counts as numbers; the row after the last.
int writeTable(XlsxWorkbook &book, int row, const QStringList &headings, const QList<QVariantList> &rows, bool *ok)
{
    for (qsizetype j = 0; *ok && j < headings.size(); ++j)
        *ok = book.setValue(row, int(j) + 1, headings.at(j));
    for (const QVariantList &values : rows) {
        ++row;
        for (qsizetype j = 0; *ok && j < values.size(); ++j)
            *ok = book.setValue(row, int(j) + 1, values.at(j));
    }
    return row + 1;
}

// The second sheet: the title, the chart, the table it draws and the
// statistic's rows with their counts as numbers.
bool writeChartSheet(XlsxWorkbook &book, const QString &title, const SummaryResult &result)
{
    const SummaryChart chart = SummaryChartOf(result);
    const int stackColumns = int(chart.stacks.size());
    const int columns = std::max(int(result.columns.size()), stackColumns + 2);
    bool ok = book.addWorksheet(SummaryChartSheetName()) && setUpPrinting(book) && writeTitle(book, title, columns);
    int tableWidth = 0; // pixels: 7 a character and 5 of padding, as the spreadsheet draws them
    for (int j = 1; ok && j <= columns; ++j) {
        const int width = j <= result.columns.size() ? result.columns.at(j - 1).width : 25;
        ok = book.setColumnWidth(j, width);
        tableWidth += width * 7 + 5;
    }

    // 20 pixels a row, the spreadsheet's default.
    const int height = std::clamp(120 + 28 * int(chart.categories.size()), 300, 1600);
    const int chartTop = 4;
    const int tableTop = chart.isEmpty() ? chartTop : chartTop + height / 20 + 2;

    QStringList headings = QStringList{chart.categoryLabel} + chart.stacks;
    headings << QStringLiteral("合计");
    QList<QVariantList> crossRows;
    for (qsizetype c = 0; c < chart.categories.size(); ++c) {
        QVariantList values{chart.categories.at(c)};
        for (const QList<qint64> &stack : chart.counts)
            values << stack.at(c);
        values << chart.categoryTotal(c);
        crossRows << values;
    }
    const int afterCross = writeTable(book, tableTop, headings, crossRows, &ok);

    QStringList labels;
    for (const SummaryColumn &column : result.columns)
        labels << column.label;
    writeTable(book, afterCross + 1, labels, result.rows, &ok);

    if (ok && !chart.isEmpty()) {
        XlsxBarChart bars;
        bars.title = title;
        bars.valueAxisName = chart.valueLabel;
        bars.headingRow = tableTop;
        bars.firstRow = tableTop + 1;
        bars.lastRow = tableTop + int(chart.categories.size());
        bars.categoryColumn = 1;
        bars.firstSeriesColumn = 2;
        bars.lastSeriesColumn = 1 + stackColumns;
        bars.anchorRow = chartTop;
        bars.anchorColumn = 1;
        bars.width = tableWidth;
        bars.height = height;
        ok = book.insertStackedBarChart(bars);
    }
    return ok;
}

} // namespace

QString SummaryChartSheetName() { return QStringLiteral("统计图表"); }

bool WriteSummaryWorkbook(XlsxWorkbook &book, const QString &title, const SummaryResult &result)
{
    const int columns = static_cast<int>(result.columns.size());
    // Printed, the heading row starts every page and the title only the
    // first; on screen the title and headings stay in view.
    if (columns == 0 || !setUpPrinting(book) || !book.repeatRows(3, 3) || !book.freezeRows(3)
        || !writeTitle(book, title, columns))
        return false;
    for (int j = 1; j <= columns; ++j) {
        const SummaryColumn &column = result.columns.at(j - 1);
        if (!book.setColumnWidth(j, column.width) || !book.setValue(3, j, column.label))
            return false;
    }
    bool stopped = false;
    if (!writeRowsAsText(book, result, &stopped))
        return false;
    // A stopped export keeps what it wrote, and nothing more.
    return stopped || writeChartSheet(book, title, result);
}

} // namespace kvam
