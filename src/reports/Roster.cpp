/*
 * Builds the roster as a DOCX document: page set-up and footer, a title, a one-row header table, a
 * list table sized from the query's count with one heading row, one table row per record filled by
 * the shared row loop, and a one-row signature table. outputColumns defines both the select and
 * the names from rosterColumns(), so query column i and heading i match. Table rows and columns
 * passed to DocxDocument count from 1, and the list's first column holds the running number, so
 * data column i lands in column i + 2. Steps chain through ok, so the first failing call skips the
 * rest and doc.errorString() holds the reason.
 */
#include "reports/Roster.h"

#include "app/Progress.h"
#include "app/untGlobal.h"
#include "data/CodedColumns.h"
#include "reports/ReportColumns.h"
#include "reports/ReportQuery.h"
#include "reports/ReportRows.h"
#include "reports/office/DocxDocument.h"

namespace kvam {

namespace {

using Align = DocxDocument::Alignment;

const SelectColumn outputColumns[] = {
    {"z_xm", nullptr, "trim(z_xm)"},
    decodedColumn("z_csrq"),
    decodedColumn("z_first_xl"),
    decodedColumn("z_first_bysj"),
    decodedColumn("z_first_sxzy"),
    decodedColumn("z_last_xl"),
    decodedColumn("z_last_bysj"),
    decodedColumn("z_last_sxzy"),
    // The top-level unit's name, then the unit's own: NULL, and so an empty
    // cell, when either is missing.
    {"z_gzdw", codeTableOf("z_gzdw"), nullptr, "z_yijzgbm"},
    decodedColumn("z_cjgzsj"),
    decodedColumn("z_cszy"),
    decodedColumn("z_sbxl"),
    decodedColumn("z_sbzg"),
    decodedColumn("z_sbdj"),
    decodedColumn("z_sbzy"),
    decodedColumn("z_jsfs"),
    decodedColumn("z_jsjcj"),
    decodedColumn("z_wycj"),
    decodedColumn("z_xrjszg"),
    decodedColumn("z_xrjszgsj"),
};

constexpr int columnCount = int(std::size(outputColumns));
// Pins the 20 columns that Roster.h states for rosterColumns(); changing outputColumns fails to
// compile until this is updated.
static_assert(columnCount == 20);

const QString connectionName = QStringLiteral("kvam-roster");
const QString font = QStringLiteral("宋体");
const QString progressCaption = QStringLiteral("正在生成人员情况表,请等待");

QString spaces(int n) { return QString(n, u' '); }

void setCharacterFormat(DocxDocument &doc, double points, bool bold)
{
    doc.setFontName(font);
    doc.setFontSize(points);
    doc.setBold(bold);
}

// One cell of the one-row header or signature table.
struct LayoutCell {
    Align alignment;
    int underline; // -1: not set
    QString text;
};

// Always fills row 1, columns 1 to 3. Because of the ok chain, nothing more is set after the first
// failing call.
bool fillLayoutRow(DocxDocument &doc, int table, const LayoutCell (&cells)[3])
{
    bool ok = true;
    for (int c = 0; c < 3; ++c) {
        ok = ok && doc.setCellAlignment(table, 1, c + 1, cells[c].alignment);
        if (cells[c].underline >= 0)
            ok = ok && doc.setCellUnderline(table, 1, c + 1, cells[c].underline);
        ok = ok && doc.setCellText(table, 1, c + 1, cells[c].text);
    }
    return ok;
}

void setUpPage(DocxDocument &doc)
{
    doc.setProofingWhileTyping(false);
    // Width and height are given portrait-wise before the orientation is switched.
    doc.setPageWidth(DocxDocument::centimetresToPoints(29.7f));
    doc.setPageHeight(DocxDocument::centimetresToPoints(42));
    doc.setOrientation(DocxDocument::Orientation::Landscape);
    doc.setLeftMargin(DocxDocument::centimetresToPoints(2));
    doc.setRightMargin(DocxDocument::centimetresToPoints(2));
    doc.setTopMargin(DocxDocument::centimetresToPoints(3));
    doc.setBottomMargin(DocxDocument::centimetresToPoints(3));

    // The page fields are typed in the footer view. The view must return to MainText before the
    // title is typed.
    doc.setView(DocxDocument::View::Footer);
    doc.setParagraphAlignment(1, Align::Centre);
    doc.typeText(QStringLiteral("第"));
    doc.insertField(DocxDocument::Field::PageNumber);
    doc.typeText(QStringLiteral("页/共"));
    doc.insertField(DocxDocument::Field::TotalPages);
    doc.typeText(QStringLiteral("页"));
    doc.setView(DocxDocument::View::MainText);
}

// Title, header row and the list's heading row; the number of the list table,
// or 0 on failure.
int writeHead(DocxDocument &doc, qint64 count)
{
    setCharacterFormat(doc, 14, true);
    // The trailing \r ends the title paragraph, and the alignment below is set on paragraph 1.
    doc.typeText(QStringLiteral("申报评审[高级][副高级][中级][初级]专业职务任职资格人员登记情况表\r"));
    bool ok = doc.setParagraphAlignment(1, Align::Centre);

    setCharacterFormat(doc, 12, false);
    const int header = doc.addTable(1, 3);
    // The third header cell gets setCellUnderline(..., 0), whereas a -1 would skip that call.
    ok = ok && header != 0
         && fillLayoutRow(doc, header,
                          {{Align::Left, 1, QStringLiteral("设区市、厅(局):") + spaces(21)},
                           {Align::Left, 1, QStringLiteral("送交") + spaces(23) + QStringLiteral("评委会")},
                           {Align::Centre, 0, QStringLiteral("共%1人").arg(count)}});

    doc.typeParagraph();
    setCharacterFormat(doc, 8, false);
    // One row per counted record plus the heading row, and columnCount + 1 columns. For example, a
    // count of 150 gives a 151 × 21 table. No list is added once the header has failed.
    const int list = ok ? doc.addTable(int(count) + 1, columnCount + 1) : 0;
    ok = list != 0 && doc.setTableBorders(list, DocxDocument::Border::Single, DocxDocument::Border::Single)
         && doc.setTableAlignment(list, Align::Centre)
         && doc.setCellText(list, 1, 1, QStringLiteral("序号"))
         // Printed, every page starts with the heading row and no person's row breaks across two.
         && doc.setTableHeadingRows(list, 1) && doc.setTableRowsCannotSplit(list, true);
    // Headings come from rosterColumns(), built from outputColumns in the same order as the
    // select's columns.
    const QStringList headings = columnHeadings(rosterColumns());
    for (int i = 0; ok && i < columnCount; ++i) {
        ok = doc.setCellVerticalAlignment(list, 1, i + 2, DocxDocument::VerticalAlignment::Centre)
             && doc.setCellText(list, 1, i + 2, headings.at(i));
    }
    return ok ? list : 0;
}

bool writeSignatureRow(DocxDocument &doc)
{
    doc.typeParagraph();
    setCharacterFormat(doc, 12, false);
    const int signature = doc.addTable(1, 3);
    return signature != 0
           && fillLayoutRow(doc, signature,
                            {{Align::Left, 1, QStringLiteral("设区市、厅(局)职改办签字(盖章):") + spaces(21)},
                             {Align::Left, 1, QStringLiteral("省职改办意见") + spaces(23)},
                             {Align::Centre, 1, QStringLiteral("填表时间") + spaces(17)}});
}

// The rows of the list.
ReportEnd writeRows(DocxDocument &doc, int list, ReportQuery &query, QString *error)
{
    return writeReportRows(
        query, progressCaption,
        [&](qint64 k) {
            // Record k goes to row k + 1 because row 1 is the heading. For example, the first
            // record fills row 2 with "1" in column 1.
            const int row = int(k) + 1;
            bool ok = doc.setCellText(list, row, 1, QString::number(k));
            for (int i = 0; ok && i < columnCount; ++i) {
                ok = doc.setCellVerticalAlignment(list, row, i + 2, DocxDocument::VerticalAlignment::Centre)
                     && doc.setCellText(list, row, i + 2, query.string(i));
            }
            if (!ok)
                *error = doc.errorString();
            return ok;
        },
        error);
}

} // namespace

const QStringList &rosterColumns()
{
    // Built on the first call and shared afterwards.
    static const QStringList columns = reportColumnNames(outputColumns);
    return columns;
}

namespace {

// Ends in "and", so a condition must follow it in the statement.
const QString where = QStringLiteral(" where 1=1 and z_shbz=1 and ");
// Qualified, since a bare name in ORDER BY would mean the output column of
// that name, which holds the code's name rather than the code. Applicants
// with the same five codes follow their identity numbers: without that last
// key their order would change with the columns read.
const QString orderBy = QStringLiteral(" order by grjbxx00.z_sbxl,grjbxx00.z_sbzg,grjbxx00.z_sbdj,"
                                       "grjbxx00.z_sbzy,grjbxx00.z_gzdw,grjbxx00.z_zjhm ");

} // namespace

DecodedSelect rosterSelect(const QStringList &conditionLines)
{
    return reportSelect(outputColumns, where, conditionLines, orderBy);
}

ReportOutcome buildRoster(const QString &conditionFile, const QString &savePath)
{
    return buildRoster(CurrentSelection::fromFile(conditionFile), savePath);
}

ReportOutcome buildRoster(CurrentSelection selection, const QString &savePath, Decoding decoding)
{
    ReportQuery query(connectionName);
    // A refused selection ends the report before a document or progress display exists.
    if (!query.verify(selection))
        return {ReportEnd::Failed, {{selection.message(), selection.detail()}}};
    if (!query.open(rosterSelect(selection.expressionLines()), decoding))
        return {ReportEnd::Failed, {{QStringLiteral("无法获得数据"), query.error()}}};
    QString error;
    DocxDocument doc;
    setUpPage(doc);
    const int list = writeHead(doc, query.count());
    ReportEnd end = list != 0 ? writeRows(doc, list, query, &error) : ReportEnd::Failed;
    // When the head fails, writeRows never runs, so the progress display it would close is closed
    // here.
    if (list == 0) {
        ShowProgress(-1, QString());
        error = doc.errorString();
    }
    // The signature row is also added after a Cancelled end, so a stopped report still gets its
    // closing table.
    if (end != ReportEnd::Failed && !writeSignatureRow(doc)) {
        end = ReportEnd::Failed;
        error = doc.errorString();
    }
    // A Failed end skips delivery and keeps the error already set.
    end = deliverReport(doc, end, savePath, &error);
    if (end == ReportEnd::Failed)
        return {end, {{QStringLiteral("无法生成人员情况登记表，请重启计算机后重试!"), error}}};
    // Finished and Cancelled both return without failures.
    return {end, {}};
}

} // namespace kvam
