/*
 * Exports the selected applicant records to a one-sheet workbook. exportRecordList checks the
 * selection, opens an XlsxWorkbook in constant-memory mode and passes it to writeRecordList.
 * writeRecordList opens the query over outputColumns, writes the heading row, and then, through
 * writeReportRows, writes one text row per record while measuring column widths. The widths and
 * the filter are set only after the last row. deliverReport then shows or saves the book, and
 * after a failure the rows already written are shown when no save path was given.
 */
#include "reports/RecordListExport.h"

#include "app/Progress.h"
#include "app/untGlobal.h"
#include "data/CodedColumns.h"
#include "reports/ReportColumns.h"
#include "reports/ReportQuery.h"
#include "reports/ReportRows.h"
#include "reports/office/XlsxColumnWidths.h"
#include "reports/office/XlsxWorkbook.h"

namespace kvam {

namespace {

// record.text(j) and headings.at(j) both follow this order, so adding or moving an entry moves a
// sheet column and changes the count checked below.
const SelectColumn outputColumns[] = {
    {"z_xm", nullptr, "trim(z_xm)"},
    // The flags' tables as the list has always named them.
    {"z_shbz", "T_DM_GRJBXX00_shbz"},
    {"z_psbz", "T_DM_GRJBXX00_psbz"},
    {"z_zkbz", "T_DM_GRJBXX00_zkbz"},
    // The rest by the tables every view decodes them by.
    decodedColumn("z_sbxl"),
    decodedColumn("z_sbzg"),
    decodedColumn("z_sbdj"),
    decodedColumn("z_sbzy"),
    decodedColumn("z_jsfs"),
    decodedColumn("z_jsjcj"),
    decodedColumn("z_wycj"),
    decodedColumn("z_xrjszg"),
    decodedColumn("z_xrjszgsj"),
    decodedColumn("z_xb"),
    decodedColumn("z_mz"),
    decodedColumn("z_zzmm"),
    decodedColumn("z_zjlx"),
    decodedColumn("z_zjhm"),
    decodedColumn("z_csrq"),
    decodedColumn("z_first_xl"),
    decodedColumn("z_first_xw"),
    decodedColumn("z_first_bysj"),
    decodedColumn("z_first_byyx"),
    decodedColumn("z_first_sxzy"),
    decodedColumn("z_first_zshm"),
    decodedColumn("z_last_xl"),
    decodedColumn("z_last_xw"),
    decodedColumn("z_last_bysj"),
    decodedColumn("z_last_byyx"),
    decodedColumn("z_last_sxzy"),
    decodedColumn("z_last_zshm"),
    decodedColumn("z_gzdw"),
    decodedColumn("z_cjgzsj"),
    decodedColumn("z_yijzgbm"),
    decodedColumn("z_erjzgbm"),
    decodedColumn("z_sanjzgbm"),
    decodedColumn("z_sijzgbm"),
    decodedColumn("z_dwxz"),
    decodedColumn("z_cszy"),
    decodedColumn("z_dh1"),
    decodedColumn("z_dh2"),
    decodedColumn("z_dh3"),
    decodedColumn("z_dh4"),
    decodedColumn("z_bz"),
};

constexpr int columnCount = int(std::size(outputColumns));
// Ties the fixed 44-column layout of the sheet, its printing and its filter to the table above.
static_assert(columnCount == 44);

const QString connectionName = QStringLiteral("kvam-record-list");
const QString sheetName = QStringLiteral("上报基本信息");
const QString progressCaption = QStringLiteral("正在导出全部剩余数据,请等待");
const QString failureEnd = QStringLiteral("导致生成电子表格时出错，数据未完全导出，请重新导出!");
// The condition lines are appended directly after this text.
const QString where = QStringLiteral(" where 1=1 and ");
const QString orderBy = QStringLiteral(" order by z_zjhm ");

// The failure text of a cell: its record and the heading of its column.
QString cellFailure(const ReportQuery &record, int zjhmField, const QString &heading)
{
    // Produces three lines: "证件号码为:" with the record's z_zjhm value, "姓名为:" with field 0, and the
    // clause naming the heading.
    return QStringLiteral("证件号码为:") + record.string(zjhmField) + QLatin1Char('\n') + QStringLiteral("姓名为:")
           + record.string(0) + QLatin1Char('\n') + QStringLiteral("在\"") + heading + QStringLiteral("\"处存在错误。");
}

// 44 columns print on one page across only on a large sheet, turned; every
// page starts with the heading row, which also stays in view on screen.
bool setUpPrinting(XlsxWorkbook &book)
{
    // The calls are chained with &&, so the first failure skips the rest and the caller reads
    // errorString.
    return book.setPrintSetup(XlsxWorkbook::Orientation::Landscape, XlsxWorkbook::Paper::A3, 1) && book.repeatRows(1, 1)
           && book.freezeRows(1);
}

// Widths that show every identity number and date whole, and filter buttons
// on the headings of the rows written.
bool fitColumnsAndFilter(XlsxWorkbook &book, const XlsxColumnWidths &widths, int lastRow)
{
    // Workbook columns are 1-based, so j runs from 1 to 44 while outputColumns is indexed from 0
    // to 43.
    for (int j = 1; j <= columnCount; ++j) {
        if (!book.setColumnWidth(j, widths.width(j)))
            return false;
    }
    // The filter covers row 1 down to the last row written; with no records lastRow stays 1 and
    // only the heading row is covered.
    return book.setAutofilter(1, 1, lastRow, columnCount);
}

bool writeHeadings(XlsxWorkbook &book, const QStringList &headings, XlsxColumnWidths &widths)
{
    if (!setUpPrinting(book))
        return false;
    for (int i = 0; i < columnCount; ++i) {
        // Measuring the headings keeps each column at least as wide as its heading.
        widths.measure(i + 1, headings.at(i));
        if (!book.setValue(1, i + 1, headings.at(i)))
            return false;
    }
    return true;
}

// Writes the heading row and a row per record. Failed with *error set, and
// *failureText naming the cell it stopped at, on a failure.
ReportEnd writeRecordList(XlsxWorkbook &book, ReportQuery &query, const CurrentSelection &selection, Decoding decoding,
                          QString *failureText, QString *error)
{
    if (!query.open(recordListSelect(selection.expressionLines()), decoding)) {
        *error = query.error();
        return ReportEnd::Failed;
    }
    const QStringList headings = columnHeadings(recordListColumns());
    XlsxColumnWidths widths(columnCount);
    if (!writeHeadings(book, headings, widths)) {
        *error = book.errorString();
        return ReportEnd::Failed;
    }
    // "@" is the text number format, so identity numbers and dates keep the characters they were
    // written with instead of being converted.
    const QString text = QStringLiteral("@");
    const int zjhmField = int(recordListColumns().indexOf(QLatin1String("z_zjhm")));
    const ReportQuery &record = query;
    int lastRow = 1;
    const ReportEnd end = writeReportRows(
        query, progressCaption,
        [&](qint64 k) {
            // Row is k plus one, with the heading taking row 1.
            const int row = int(k) + 1;
            for (int j = 0; j < columnCount; ++j) {
                widths.measure(j + 1, record.text(j));
                // The text format is set before the value so the cell stores it as text.
                if (!book.setNumberFormat(row, j + 1, text) || !book.setText(row, j + 1, record.text(j))) {
                    *failureText = cellFailure(record, zjhmField, headings.at(j));
                    *error = book.errorString();
                    // Returning false stops writeReportRows, which then reports Failed.
                    return false;
                }
            }
            // Only a row whose every cell was written advances lastRow, which later bounds the
            // filter.
            lastRow = row;
            return true;
        },
        error);
    // A failure skips fitting, while a cancelled export still gets widths and a filter over its
    // partial rows.
    if (end == ReportEnd::Failed)
        return end;
    if (!fitColumnsAndFilter(book, widths, lastRow)) {
        *error = book.errorString();
        return ReportEnd::Failed;
    }
    return end;
}

} // namespace

const QStringList &recordListColumns()
{
    // Built once, on the first call, from the column names of outputColumns.
    static const QStringList columns = reportColumnNames(outputColumns);
    return columns;
}

DecodedSelect recordListSelect(const QStringList &conditionLines)
{
    return reportSelect(outputColumns, where, conditionLines, orderBy);
}

ReportOutcome exportRecordList(const QString &conditionFile, const QString &savePath)
{
    // The selection read from the file is exported with the default in-program decoding.
    return exportRecordList(CurrentSelection::fromFile(conditionFile), savePath);
}

ReportOutcome exportRecordList(CurrentSelection selection, const QString &savePath, Decoding decoding)
{
    ReportQuery query(connectionName);
    // A selection that cannot be used returns its own message and detail before any workbook is
    // opened.
    if (!query.verify(selection))
        return {ReportEnd::Failed, {{selection.message(), selection.detail()}}};
    XlsxWorkbook book(sheetName, XlsxWorkbook::Mode::ConstantMemory);
    QString failureText;
    QString error;
    ReportEnd end = ReportEnd::Failed;
    // When the book cannot be opened, end stays Failed and the book's error text is kept.
    if (book.isOpen())
        end = writeRecordList(book, query, selection, decoding, &failureText, &error);
    else
        error = book.errorString();
    ShowProgress(-1, QString());
    if (end == ReportEnd::Failed) {
        // The rows written so far are still shown; a file asked for by name
        // is not written half.
        if (book.isOpen() && savePath.isEmpty())
            book.makeVisible();
        // failureText is empty unless a cell failed, in which case the message starts with the
        // cell description rather than a bare line break.
        return {end, {{failureText + QLatin1Char('\n') + failureEnd, error}}};
    }
    // Delivery can still turn a finished or cancelled export into Failed.
    end = deliverReport(book, end, savePath, &error);
    if (end == ReportEnd::Failed)
        return {end, {{QLatin1Char('\n') + failureEnd, error}}};
    return {end, {}};
}

} // namespace kvam
