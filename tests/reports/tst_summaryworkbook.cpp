/*
 * Builds one summary workbook from eight applicants and reads the saved .xlsx back as zipped XML
 * to check the chart sheet, the print and freeze settings, and what openpyxl sees. initTestCase
 * runs RunSummary and WriteSummaryWorkbook once and stores the result and the file in members,
 * which the next three tests only read, so it must run before them, as QTest does. The last two
 * tests write files of their own: one where the progress is cancelled and one whose filter matches
 * no applicant.
 */
#include "ReportFixture.h"
#include "reports/SummaryChart.h"
#include "reports/SummaryWorkbook.h"
#include "reports/office/XlsxWorkbook.h"
#include "support/OfficeReading.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace kvam;
using namespace kvam::test;

namespace {

// Filter code passed to RunSummary. Only the first seven applicants carry it in z_yijzgbm, so the
// eighth is left out of every count.
const QString edu = QStringLiteral("1101000000000000");
// Expected as the chart's c:title text.
const QString title = QStringLiteral("省教育厅按单位按申报级别统计评审通过人数");

// A cell as the file holds it.
struct StoredCell {
    QString value;
    // Set only for a cell with no t attribute and a non-empty v, so shared strings and empty cells
    // read as false.
    bool isNumber = false;
};

// Parses one zip entry of the saved file as XML.
XmlElement part(const QString &file, const QString &name) { return parseXml(zipEntry(file, name)); }

// Maps each cell reference, such as "B28", to its stored value. A t="s" cell's v is an index into
// the shared string list; an index out of range gives an empty string through value().
QHash<QString, StoredCell> readCells(const QString &file, const QString &sheetPart)
{
    QStringList shared;
    for (const XmlElement &si : part(file, "xl/sharedStrings.xml").all("si"))
        shared << si.allText();
    QHash<QString, StoredCell> cells;
    for (const XmlElement &c : part(file, sheetPart).all("c")) {
        const QString type = c.attribute("t");
        const QString v = c.child("v").text;
        cells.insert(c.attribute("r"), {type == "s" ? shared.value(v.toInt()) : v, type.isEmpty() && !v.isEmpty()});
    }
    return cells;
}

// The values of a column range such as "'统计图表'!$B$28:$B$30" (numbers
// marked with #), read from sheetPart.
QStringList rangeValues(const QHash<QString, StoredCell> &cells, const QString &formula)
{
    // Drops the sheet name before '!' and every '$': "'统计图表'!$B$28:$B$30" becomes "B28:B30", read
    // as rows 28 to 30 of column B. A single reference such as "x!A5" has no ':', so first and
    // last are both A5. The sheet name is never checked, and only one-letter columns are handled.
    const QString range = formula.section(u'!', 1).remove(u'$');
    const QString first = range.section(u':', 0, 0);
    const QString last = range.section(u':', 1, 1).isEmpty() ? first : range.section(u':', 1, 1);
    const QString column = first.left(1);
    QStringList values;
    for (int r = first.mid(1).toInt(); r <= last.mid(1).toInt(); ++r) {
        // A reference absent from the hash gives an empty, non-number cell, so gaps show as empty
        // strings.
        const StoredCell cell = cells.value(column + QString::number(r));
        values << (cell.isNumber ? u'#' + cell.value : cell.value);
    }
    return values;
}

// Seven applicants of one level-1 unit in five groups, with an empty unit and
// an empty flag among them, and one applicant of another unit.
void addApplicants(TestAppDir &dir)
{
    const QString north = QStringLiteral("1101100100000000");
    const QString west = QStringLiteral("1101100200000000");
    // n numbers the applicants 1 to 8 and serves as their ids.
    int n = 0;
    auto add = [&](const QString &yij, const QString &erj, int sbdj, const QVariant &psbz) {
        QVERIFY(addApplicant(dir, QString::number(++n), QStringLiteral("某人"),
                             {{"z_yijzgbm", yij}, {"z_erjzgbm", erj}, {"z_sbdj", sbdj}, {"z_psbz", psbz}}));
    };
    // Groups for edu: north with flag 1 at level 2 counts 2, and the empty unit with flag 1 counts
    // 2. North with flag 0 at level 3 counts 1. West's two level-1 applicants split into flag 1
    // and a null flag, one each.
    add(edu, north, 2, 1);
    add(edu, north, 2, 1);
    add(edu, QString(), 2, 1);
    add(edu, QString(), 2, 1);
    add(edu, north, 3, 0);
    add(edu, west, 1, 1);
    add(edu, west, 1, QVariant());
    // Outside the edu filter, so the expected total stays 7, not 8.
    add(QStringLiteral("1102000000000000"), QStringLiteral("1102100100000000"), 2, 1);
}

} // namespace

class TestSummaryWorkbook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void chartSheetDrawsTheCountsByUnitAndFlag();
    void sheetsPrintWholeAndKeepTheirHeadingsInView();
    void openpyxlReadsBothSheets();
    void stoppedExportAddsNoChartSheet();
    void nothingCountedGivesNoChart();

private:
    // Holds every file that this test case writes, and removes them when it is destroyed.
    QTemporaryDir m_out;
    std::unique_ptr<TestAppDir> m_dir;
    // Filled by initTestCase and only read by the tests after it.
    SummaryResult m_result;
    QString m_file;
};

void TestSummaryWorkbook::initTestCase()
{
    m_dir = std::make_unique<TestAppDir>();
    addApplicants(*m_dir);
    TestUi ui;
    Failure failure;
    QVERIFY(RunSummary(m_dir->db(), 0, ReviewFlag::Psbz, 1, edu, m_result, failure));
    // Six rows: the five edu groups and the total row.
    QCOMPARE(m_result.rows.size(), 6);
    m_file = m_out.filePath(QStringLiteral("statistics.xlsx"));
    XlsxWorkbook book(QStringLiteral("上报基本信息"));
    // The book starts with the first sheet's name. WriteSummaryWorkbook adds the second sheet,
    // named "统计图表", with its chart.
    QVERIFY2(WriteSummaryWorkbook(book, title, m_result), qPrintable(book.errorString()));
    QVERIFY2(book.saveAs(m_file), qPrintable(book.errorString()));
    // TestUi records any message meant for the user; the export must show none.
    QVERIFY(ui.messages().isEmpty());
}

void TestSummaryWorkbook::chartSheetDrawsTheCountsByUnitAndFlag()
{
    QStringList names;
    for (const XmlElement &s : part(m_file, "xl/workbook.xml").all("sheet"))
        names << s.attribute("name");
    QCOMPARE(names, (QStringList{"上报基本信息", "统计图表"}));

    // The second sheet holds the chart, through its drawing.
    const XmlElement rels = part(m_file, "xl/worksheets/_rels/sheet2.xml.rels").child("Relationship");
    QVERIFY(rels.attribute("Type").endsWith("/drawing"));
    QVERIFY(part(m_file, "xl/worksheets/sheet2.xml").all("drawing").size() == 1);
    // Only sheet2 has a relationships part, so the drawing belongs to the chart sheet alone.
    QVERIFY(!zipEntries(m_file).contains("xl/worksheets/_rels/sheet1.xml.rels"));
    const XmlElement chart = part(m_file, "xl/charts/chart1.xml").child("c:chart");
    const XmlElement bars = chart.child("c:plotArea").child("c:barChart");
    QCOMPARE(bars.child("c:barDir").attribute("val"), QStringLiteral("bar"));
    QCOMPARE(bars.child("c:grouping").attribute("val"), QStringLiteral("stacked"));
    QCOMPARE(chart.child("c:title").allText(), title);

    // Each series refers to the second sheet's cells: the flag's name, the
    // units and the counts as numbers, summed over the levels.
    const QHash<QString, StoredCell> cells = readCells(m_file, "xl/worksheets/sheet2.xml");
    QStringList drawn;
    // All series share one category range, the three units. The name comes from one cell and the
    // values from a column, joined as "name:values" for the comparison below.
    for (const XmlElement &series : bars.childrenNamed("c:ser")) {
        const QString values = series.child("c:val").child("c:numRef").child("c:f").text;
        QVERIFY2(values.startsWith("'统计图表'!"), qPrintable(values));
        QCOMPARE(rangeValues(cells, series.child("c:cat").child("c:strRef").child("c:f").text),
                 (QStringList{"河西师范学院", "北岭大学", "(空)"}));
        drawn << rangeValues(cells, series.child("c:tx").child("c:strRef").child("c:f").text).join(u' ') + u':'
                     + rangeValues(cells, values).join(u' ');
    }
    // Traced from the applicants: the null flag exists only for west's level-1 applicant, and flag
    // 0 only for north's level-3 one. Flag 1 counts west 1, north 2 and the empty unit 2. So the
    // categories are west, north and the empty unit, which is shown as "(空)".
    QCOMPARE(drawn, (QStringList{"(空):#1 #0 #0", "评审未通过:#0 #1 #0", "评审通过:#1 #2 #2"}));

    // Below the chart's table, the statistic's rows with numbers for counts.
    int heading = 1;
    while (heading < 200 && cells.value(QStringLiteral("D%1").arg(heading)).value != QStringLiteral("人数"))
        ++heading;
    QStringList rows;
    for (int r = heading + 1; r <= heading + 6; ++r)
        rows << rangeValues(cells, QStringLiteral("x!A%1").arg(r)).join(QString())
                    + rangeValues(cells, QStringLiteral("x!D%1").arg(r)).join(QString());
    // Rows follow the flag: west's null-flag applicant, then north's flag-0 one, then the flag-1
    // groups of west, the empty unit (no name, count 2) and north. The total of all seven comes
    // last.
    QCOMPARE(rows, (QStringList{"河西师范学院#1", "北岭大学#1", "河西师范学院#1", "#2", "北岭大学#2", "合计#7"}));
}

void TestSummaryWorkbook::sheetsPrintWholeAndKeepTheirHeadingsInView()
{
    // Printed, the first sheet repeats its heading row (row 3), not its title.
    const QList<XmlElement> definedNames = part(m_file, "xl/workbook.xml").all("definedName");
    // Exactly one defined name, so the chart sheet has no print titles.
    QCOMPARE(definedNames.size(), 1);
    QCOMPARE(definedNames[0].attribute("name"), QStringLiteral("_xlnm.Print_Titles"));
    QCOMPARE(definedNames[0].attribute("localSheetId"), QStringLiteral("0"));
    QCOMPARE(definedNames[0].text, QStringLiteral("'上报基本信息'!$3:$3"));

    for (const char *sheetPart : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
        const XmlElement sheet = part(m_file, sheetPart);
        const XmlElement setup = sheet.child("pageSetup");
        QCOMPARE(setup.attribute("orientation"), QStringLiteral("landscape"));
        QCOMPARE(setup.attribute("paperSize"), QStringLiteral("9"));
        // One page across (1 is the format's default), as many down as needed.
        QVERIFY(setup.attribute("fitToWidth").isEmpty() || setup.attribute("fitToWidth") == "1");
        QCOMPARE(setup.attribute("fitToHeight"), QStringLiteral("0"));
        QCOMPARE(sheet.child("sheetPr").child("pageSetUpPr").attribute("fitToPage"), QStringLiteral("1"));
        // Each sheet starts with a merged title range whose top-left cell is A1.
        QCOMPARE(sheet.all("mergeCell").value(0).attribute("ref").left(3), QStringLiteral("A1:"));
    }
    // The first sheet is frozen below its heading row 3, so the scrolling part starts at A4.
    const XmlElement pane = part(m_file, "xl/worksheets/sheet1.xml").all("pane").value(0);
    QCOMPARE(pane.attribute("state"), QStringLiteral("frozen"));
    QCOMPARE(pane.attribute("ySplit"), QStringLiteral("3"));
    QCOMPARE(pane.attribute("topLeftCell"), QStringLiteral("A4"));
}

void TestSummaryWorkbook::openpyxlReadsBothSheets()
{
    if (!hasPythonModule("openpyxl"))
        QSKIP("python3-openpyxl is not installed");
    // The script prints JSON with the sheet names, print titles and freeze panes. It adds each
    // sheet's page setup, with a missing fitToWidth read as 1, the first data row's A4 and D4, and
    // the chart's type, grouping and series count. It also gives the values of the two cells at
    // the ends of the third series' range.
    const QJsonObject read = runPythonJson(QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
first, second = wb.worksheets
chart = second._charts[0]
print(json.dumps({
    "names": wb.sheetnames,
    "titles": first.print_title_rows, "frozen": first.freeze_panes,
    "setup": [[ws.page_setup.orientation, ws.page_setup.fitToWidth or 1, ws.page_setup.fitToHeight,
               ws.sheet_properties.pageSetUpPr.fitToPage] for ws in wb.worksheets],
    "a4": first["A4"].value, "count": first["D4"].value,
    "chart": [chart.type, chart.grouping, len(chart.series)],
    "values": [second[c].value for c in
               chart.series[2].val.numRef.f.split("!")[1].replace("$", "").split(":")]}, ensure_ascii=False))
)"),
                                           {m_file})
                                 .object();
    QCOMPARE(read["names"].toArray(), QJsonArray({"上报基本信息", "统计图表"}));
    QCOMPARE(read["titles"].toString(), QStringLiteral("$3:$3"));
    QCOMPARE(read["frozen"].toString(), QStringLiteral("A4"));
    for (const QJsonValue &setup : read["setup"].toArray())
        QCOMPARE(setup.toArray(), QJsonArray({"landscape", 1, 0, true}));
    // The first sheet stays as it was: names and counts as text.
    QCOMPARE(read["a4"].toString(), m_result.rows.first().first().toString());
    // D4 on the first sheet is the text "1", while the chart sheet stores its counts as numbers.
    QCOMPARE(read["count"].toString(), QStringLiteral("1"));
    QCOMPARE(read["chart"].toArray(), QJsonArray({"bar", "stacked", 3}));
    // split(":") keeps only the first and last cell of the range, so the third series, 1 2 2
    // above, reads as the two values 1 and 2.
    QCOMPARE(read["values"].toArray(), QJsonArray({1, 2}));
}

void TestSummaryWorkbook::stoppedExportAddsNoChartSheet()
{
    TestUi ui;
    TestProgress progress;
    // Cancels at the first progress update, and the queued Ok answers the question that confirms
    // stopping.
    progress.cancelBeforeUpdate(1);
    progress.questions().queueAnswer(MsgAnswer::Ok);
    const QString file = m_out.filePath(QStringLiteral("stopped.xlsx"));
    XlsxWorkbook book(QStringLiteral("上报基本信息"));
    // A stopped export still returns true and leaves a workbook that saves with only the first
    // sheet.
    QVERIFY(WriteSummaryWorkbook(book, title, m_result));
    QVERIFY(book.saveAs(file));
    QCOMPARE(progress.questions().texts(), QStringList{"数据尚未完全导出，确认中止吗?"});
    QCOMPARE(part(file, "xl/workbook.xml").all("sheet").size(), 1);
    QVERIFY(!zipEntries(file).contains("xl/charts/chart1.xml"));
}

void TestSummaryWorkbook::nothingCountedGivesNoChart()
{
    TestUi ui;
    SummaryResult empty;
    Failure failure;
    // A filter code that no applicant carries, so nothing is counted.
    QVERIFY(RunSummary(m_dir->db(), 0, ReviewFlag::Psbz, 1, QStringLiteral("9999000000000000"), empty, failure));
    QCOMPARE(empty.rows.size(), 1); // the total row alone
    const QString file = m_out.filePath(QStringLiteral("empty.xlsx"));
    XlsxWorkbook book(QStringLiteral("上报基本信息"));
    QVERIFY2(WriteSummaryWorkbook(book, title, empty), qPrintable(book.errorString()));
    QVERIFY(book.saveAs(file));
    // The chart sheet is still added with its table, but no chart part is written.
    QCOMPARE(part(file, "xl/workbook.xml").all("sheet").size(), 2);
    QVERIFY(!zipEntries(file).contains("xl/charts/chart1.xml"));
    bool totalAsNumber = false;
    // Looks for a total of 0 stored as a number anywhere on the chart sheet.
    for (const StoredCell &cell : readCells(file, "xl/worksheets/sheet2.xml"))
        totalAsNumber = totalAsNumber || (cell.isNumber && cell.value == "0");
    QVERIFY(totalAsNumber);
    QVERIFY(ui.messages().isEmpty());
}

QTEST_GUILESS_MAIN(TestSummaryWorkbook)
#include "tst_summaryworkbook.moc"
