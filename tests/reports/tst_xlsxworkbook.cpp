/*
 * Tests XlsxWorkbook by writing small workbooks and reading the saved files back in two ways: its
 * own reading of the zipped XML parts and, when installed, openpyxl through a Python script. The
 * writeSample workbook is written in both standard and constant-memory mode. Further tests cover
 * queued number formats meeting later values, the row order that constant-memory mode needs,
 * refused input, and a second sheet with a stacked bar chart. The rest cover failed and replacing
 * saves, opening copies under the app's temp folder, and invalid UTF-8 text. Each test writes its
 * own file under m_dir.
 */
#include "reports/office/XlsxWorkbook.h"
#include "support/OfficeReading.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace kvam;
using namespace kvam::test;

// Registers the mode enum so that QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(XlsxWorkbook::Mode)

namespace {

// Name of the first sheet of every workbook here, checked in workbook.xml and in openpyxl's sheet
// names.
const QString sheetName = QStringLiteral("上报基本信息");

// A cell as the file holds it: its text, whether it is stored as text, and
// the number format of its style.
struct StoredCell {
    QString value;
    // True for the three text cell types: s, inlineStr and str.
    bool isText = false;
    // numFmtId of the cell's style; 0 when the attribute is absent.
    int numberFormatId = 0;
    QString horizontal, vertical;
};

XmlElement part(const QString &file, const QString &name) { return parseXml(zipEntry(file, name)); }

// Our own reading of the worksheet XML, independent of libxlsxwriter.
QHash<QString, StoredCell> readCells(const QString &file)
{
    QStringList shared;
    for (const XmlElement &si : part(file, "xl/sharedStrings.xml").all("si"))
        shared << si.allText();
    // Cell styles by position. A cell's s attribute picks its xf, and style 0 is used when s is
    // absent.
    const QList<XmlElement> xfs = part(file, "xl/styles.xml").child("cellXfs").childrenNamed("xf");

    QHash<QString, StoredCell> cells;
    for (const XmlElement &c : part(file, "xl/worksheets/sheet1.xml").all("c")) {
        StoredCell cell;
        const QString type = c.attribute("t");
        const QString v = c.child("v").text;
        cell.isText = type == "s" || type == "inlineStr" || type == "str";
        // Shared strings come by index from sharedStrings.xml, inline strings from the is element,
        // and all other types straight from v.
        cell.value = type == "s" ? shared.value(v.toInt()) : type == "inlineStr" ? c.child("is").allText() : v;
        // An index out of range gives an empty xf, so format 0 and no alignment.
        const XmlElement xf = xfs.value(c.attributes.value("s", "0").toInt());
        cell.numberFormatId = xf.attribute("numFmtId").toInt();
        cell.horizontal = xf.child("alignment").attribute("horizontal");
        cell.vertical = xf.child("alignment").attribute("vertical");
        cells.insert(c.attribute("r"), cell);
    }
    return cells;
}

// The workbook of a statistics export in small: a merged title over two rows
// (one in constant-memory mode, where rows go to disk in order), widths,
// headings, and text cells.
bool writeSample(XlsxWorkbook &book, int titleRows)
{
    // Merges rows 1 to titleRows over columns 1 to 4 and then writes the title into the top-left
    // cell. In constant-memory mode a merge over several rows sends its first row to disk, so the
    // title could not follow there.
    bool ok = book.mergeAndCentre(1, 1, titleRows, 4) && book.setValue(1, 1, QStringLiteral("某某市按申报级别统计"));
    ok = ok && book.setColumnWidth(1, 50) && book.setColumnWidth(2, 25);
    const QStringList headings = {"姓名", "证件号码", "人数", "备注"};
    for (int c = 0; c < headings.size(); ++c)
        ok = ok && book.setValue(3, c + 1, headings[c]);
    // In row 4 the count 42 at index 2 gets no format and stays a number. The typeless null at
    // index 3 still gets "@".
    const QVariantList row4 = {QStringLiteral("张三"), QStringLiteral("110101199001011234"), 42, QVariant()};
    // Row 5's last value is a null of type QString, unlike row 4's typeless null.
    const QVariantList row5 = {QStringLiteral("李四"), QStringLiteral("11010119900101123X"), 7,
                               QVariant(QMetaType::fromType<QString>())};
    for (int c = 0; c < 4; ++c) {
        // Row 4 leaves its count a number; row 5 has every cell "@".
        if (c != 2)
            ok = ok && book.setNumberFormat(4, c + 1, QStringLiteral("@"));
        ok = ok && book.setValue(4, c + 1, row4[c]);
    }
    for (int c = 0; c < 4; ++c)
        ok = ok && book.setNumberFormat(5, c + 1, QStringLiteral("@")) && book.setValue(5, c + 1, row5[c]);
    return ok;
}

} // namespace

class TestXlsxWorkbook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsBackAsWritten_data();
    void readsBackAsWritten();
    void openpyxlReadsTheSame_data();
    void openpyxlReadsTheSame();
    void formatsWaitForTheirValues();
    void constantMemoryKeepsRowOrder();
    void refusesWhatCannotBeWritten();
    void secondSheetAndWhatAChartNeeds();
    void failedSaveLeavesNothing();
    void makeVisibleWritesUnderTempAndOpens();
    void anyBytesOfTextGiveAReadableSheet();

private:
    QTemporaryDir m_dir;
};

void TestXlsxWorkbook::readsBackAsWritten_data()
{
    QTest::addColumn<XlsxWorkbook::Mode>("mode");
    QTest::addColumn<int>("titleRows");
    // Standard mode uses a two-row title.
    QTest::newRow("standard") << XlsxWorkbook::Mode::Standard << 2;
    // Constant-memory mode gets a one-row title, because writeSample merges before writing the
    // title (see constantMemoryKeepsRowOrder).
    QTest::newRow("constant memory") << XlsxWorkbook::Mode::ConstantMemory << 1;
}

void TestXlsxWorkbook::readsBackAsWritten()
{
    QFETCH(XlsxWorkbook::Mode, mode);
    QFETCH(int, titleRows);
    // One file per data row, named after its tag.
    const QString file = m_dir.filePath(QStringLiteral("own-%1.xlsx").arg(QTest::currentDataTag()));
    XlsxWorkbook book(sheetName, mode);
    QVERIFY2(writeSample(book, titleRows), qPrintable(book.errorString()));
    QVERIFY2(book.saveAs(file), qPrintable(book.errorString()));

    const QList<XmlElement> sheets = part(file, "xl/workbook.xml").all("sheet");
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets[0].attribute("name"), sheetName);

    const QHash<QString, StoredCell> cells = readCells(file);
    QCOMPARE(cells["A1"].value, QStringLiteral("某某市按申报级别统计"));
    QCOMPARE(cells["A1"].horizontal, QStringLiteral("center"));
    QCOMPARE(cells["A1"].vertical, QStringLiteral("center"));
    QCOMPARE(cells["B3"].value, QStringLiteral("证件号码"));
    QCOMPARE(cells["B3"].numberFormatId, 0);
    // "@" is number format 49; its values stay text, digit for digit.
    for (const char *ref : {"A4", "B4", "A5", "B5", "C5"}) {
        QVERIFY2(cells[ref].isText, ref);
        QCOMPARE(cells[ref].numberFormatId, 49);
    }
    QCOMPARE(cells["B4"].value, QStringLiteral("110101199001011234"));
    QCOMPARE(cells["B5"].value, QStringLiteral("11010119900101123X"));
    // The number 7 under "@" is stored as the text "7", not as a number.
    QCOMPARE(cells["C5"].value, QStringLiteral("7"));
    // Without a format, 42 stays numeric.
    QVERIFY(!cells["C4"].isText);
    QCOMPARE(cells["C4"].value, QStringLiteral("42"));
    // Null: an empty cell, formatted when a format was asked for.
    QVERIFY(cells["D4"].value.isEmpty());
    QCOMPARE(cells["D5"].numberFormatId, 49);
    QVERIFY(cells["D5"].value.isEmpty());

    const XmlElement sheet = part(file, "xl/worksheets/sheet1.xml");
    const QList<XmlElement> merges = sheet.all("mergeCell");
    QCOMPARE(merges.size(), 1);
    // The merge covers columns 1 to 4 and titleRows rows: A1:D2 for two title rows, A1:D1 for one.
    QCOMPARE(merges[0].attribute("ref"), titleRows == 2 ? QStringLiteral("A1:D2") : "A1:D1");
    const QList<XmlElement> cols = sheet.all("col");
    QCOMPARE(cols.size(), 2);
    // The file stores the width with the padding the spreadsheet adds.
    QVERIFY(qAbs(cols[0].attribute("width").toDouble() - 50) < 1);
    QVERIFY(qAbs(cols[1].attribute("width").toDouble() - 25) < 1);
}

// Runs the same two modes as readsBackAsWritten.
void TestXlsxWorkbook::openpyxlReadsTheSame_data() { readsBackAsWritten_data(); }

void TestXlsxWorkbook::openpyxlReadsTheSame()
{
    if (!hasPythonModule("openpyxl"))
        QSKIP("python3-openpyxl is not installed");
    QFETCH(XlsxWorkbook::Mode, mode);
    QFETCH(int, titleRows);
    const QString file = m_dir.filePath(QStringLiteral("openpyxl-%1.xlsx").arg(QTest::currentDataTag()));
    XlsxWorkbook book(sheetName, mode);
    QVERIFY(writeSample(book, titleRows));
    QVERIFY2(book.saveAs(file), qPrintable(book.errorString()));

    // The script reports value, data type and number format for A1:D5, the merged ranges, A1's
    // alignment and the widths of columns A and B.
    const QJsonObject read = runPythonJson(QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = {}
for row in ws.iter_rows(min_row=1, max_row=5, max_col=4):
    for c in row:
        cells[c.coordinate] = [c.value, c.data_type, c.number_format]
print(json.dumps({"sheets": wb.sheetnames, "cells": cells,
                  "merged": [str(r) for r in ws.merged_cells.ranges],
                  "align": [ws["A1"].alignment.horizontal, ws["A1"].alignment.vertical],
                  "widths": [ws.column_dimensions["A"].width, ws.column_dimensions["B"].width]}))
)"),
                                           {file})
                                 .object();
    QCOMPARE(read["sheets"].toArray(), QJsonArray({sheetName}));
    const QJsonObject cells = read["cells"].toObject();
    auto cell = [&](const char *ref) { return cells[ref].toArray(); };
    // openpyxl's type "s" and format "@" agree with the own reading's text flag and format 49.
    QCOMPARE(cell("B4"), QJsonArray({"110101199001011234", "s", "@"}));
    QCOMPARE(cell("B5"), QJsonArray({"11010119900101123X", "s", "@"}));
    QCOMPARE(cell("C5"), QJsonArray({"7", "s", "@"}));
    // C4 comes back as the integer 42 with type "n".
    QCOMPARE(cell("C4")[0].toInt(), 42);
    QCOMPARE(cell("C4")[1].toString(), QStringLiteral("n"));
    QVERIFY(cell("D4")[0].isNull());
    QVERIFY(cell("D5")[0].isNull());
    QCOMPARE(cell("A3")[0].toString(), QStringLiteral("姓名"));
    QCOMPARE(read["merged"].toArray(), QJsonArray({titleRows == 2 ? "A1:D2" : "A1:D1"}));
    QCOMPARE(read["align"].toArray(), QJsonArray({"center", "center"}));
    QVERIFY(qAbs(read["widths"].toArray()[0].toDouble() - 50) < 1);
    QVERIFY(qAbs(read["widths"].toArray()[1].toDouble() - 25) < 1);
}

void TestXlsxWorkbook::formatsWaitForTheirValues()
{
    // A format applies to the next value of its cell, however many cells
    // were given formats in between.
    XlsxWorkbook book(sheetName);
    for (int c = 1; c <= 3; ++c)
        QVERIFY(book.setNumberFormat(1, c, QStringLiteral("@")));
    // A second format for the same cell, queued before its value, replaces the first, so B1 gets
    // "0.00" and not "@".
    QVERIFY(book.setNumberFormat(1, 2, QStringLiteral("0.00")));
    for (int c = 1; c <= 3; ++c)
        QVERIFY(book.setValue(1, c, c));
    // No format was queued for A2, so 4 stays a number.
    QVERIFY(book.setValue(2, 1, 4));
    QVERIFY(book.setNumberFormat(2, 2, QStringLiteral("@")));
    QVERIFY(book.setValue(2, 2, 5));
    QVERIFY(book.setValue(2, 2, 6)); // the format went with the 5

    const QString file = m_dir.filePath(QStringLiteral("ahead.xlsx"));
    QVERIFY(book.saveAs(file));
    const QHash<QString, StoredCell> cells = readCells(file);
    QVERIFY(cells["A1"].isText && cells["C1"].isText);
    QVERIFY(!cells["B1"].isText);
    QCOMPARE(cells["B1"].numberFormatId, 164); // the first format of the workbook's own
    QCOMPARE(cells["C1"].value, QStringLiteral("3"));
    QVERIFY(!cells["A2"].isText);
    QVERIFY(!cells["B2"].isText);
    QCOMPARE(cells["B2"].value, QStringLiteral("6"));
}

void TestXlsxWorkbook::constantMemoryKeepsRowOrder()
{
    XlsxWorkbook book(sheetName, XlsxWorkbook::Mode::ConstantMemory);
    // Rows go to disk in order. Writing row 3 closes row 2, so the later write to B2 fails and
    // never reaches the file.
    QVERIFY(book.setValue(2, 1, QStringLiteral("a")));
    QVERIFY(book.setValue(2, 3, QStringLiteral("b"))); // the same row is still open
    QVERIFY(book.setValue(3, 1, QStringLiteral("c")));
    QVERIFY(!book.setValue(2, 2, QStringLiteral("lost")));
    QVERIFY2(book.errorString().contains("row 2"), qPrintable(book.errorString()));
    // A multi-row merge sends its first row to disk: its title cannot follow.
    QVERIFY(book.mergeAndCentre(4, 1, 5, 2));
    QVERIFY(!book.setValue(4, 1, QStringLiteral("title")));

    const QString file = m_dir.filePath(QStringLiteral("order.xlsx"));
    QVERIFY(book.saveAs(file));
    const QHash<QString, StoredCell> cells = readCells(file);
    QCOMPARE(cells["A2"].value, QStringLiteral("a"));
    QCOMPARE(cells["C2"].value, QStringLiteral("b"));
    QCOMPARE(cells["A3"].value, QStringLiteral("c"));
    // The refused value leaves no cell behind.
    QVERIFY(!cells.contains("B2"));
}

void TestXlsxWorkbook::refusesWhatCannotBeWritten()
{
    // A '/' in the sheet name makes the book fail to open. It then refuses every write and save
    // and creates no file.
    XlsxWorkbook badName(QStringLiteral("a/b"));
    QVERIFY(!badName.isOpen());
    QVERIFY(!badName.errorString().isEmpty());
    QVERIFY(!badName.setValue(1, 1, 1));
    QVERIFY(!badName.saveAs(m_dir.filePath("bad-name.xlsx")));
    QVERIFY(!QFile::exists(m_dir.filePath("bad-name.xlsx")));

    XlsxWorkbook book(sheetName);
    // Rows and columns count from 1. Row 0 and column 16385, one past the format's 16384 columns,
    // are refused, as is text beyond a cell's 32767-character limit.
    QVERIFY(!book.setValue(0, 1, 1));
    QVERIFY(!book.setValue(1, 16385, 1));
    QVERIFY(!book.setValue(1, 1, QString(40000, QLatin1Char('x'))));
    QVERIFY(book.mergeAndCentre(1, 1, 2, 3));
    // The second range shares cell (2,3) with the first.
    QVERIFY(!book.mergeAndCentre(2, 3, 4, 4)); // overlaps (1,1)-(2,3)
    QVERIFY(book.errorString().contains("overlaps"));
    // A book saves only once. Afterwards both saving and writing fail, with "written already" in
    // the error.
    QVERIFY(book.saveAs(m_dir.filePath("once.xlsx")));
    QVERIFY(!book.saveAs(m_dir.filePath("twice.xlsx")));
    QVERIFY(!book.setValue(1, 1, 1));
    QVERIFY(book.errorString().contains("written already"));
}

void TestXlsxWorkbook::secondSheetAndWhatAChartNeeds()
{
    // Categories come from column A, rows 4 to 5. The one series is column B, named by its heading
    // in row 3. The chart is placed at row 7, column 1.
    XlsxBarChart chart;
    chart.headingRow = 3;
    chart.firstRow = 4;
    chart.lastRow = 5;
    chart.categoryColumn = 1;
    chart.firstSeriesColumn = 2;
    chart.lastSeriesColumn = 2;
    chart.anchorRow = 7;
    chart.anchorColumn = 1;

    // Rows gone to disk cannot be drawn.
    XlsxWorkbook streamed(sheetName, XlsxWorkbook::Mode::ConstantMemory);
    // Constant-memory mode refuses the chart, because its rows may already be on disk.
    QVERIFY(!streamed.insertStackedBarChart(chart));
    QVERIFY(!streamed.errorString().isEmpty());

    XlsxWorkbook book(sheetName);
    QVERIFY(book.mergeAndCentre(1, 1, 2, 2));
    // The first sheet's name is taken, so adding it again fails.
    QVERIFY(!book.addWorksheet(sheetName)); // names are unique
    QVERIFY(book.addWorksheet(QStringLiteral("图表")));
    // A new sheet has merges of its own, and rows start afresh.
    QVERIFY2(book.mergeAndCentre(1, 1, 2, 2), qPrintable(book.errorString()));
    QVERIFY(book.setValue(1, 1, QStringLiteral("第二张")));
    XlsxBarChart noSeries = chart;
    // lastSeriesColumn 1 before firstSeriesColumn 2 leaves no series column, and lastRow 3 before
    // firstRow 4 leaves no data row. Both charts are refused.
    noSeries.lastSeriesColumn = 1;
    QVERIFY(!book.insertStackedBarChart(noSeries));
    XlsxBarChart noRows = chart;
    noRows.lastRow = 3;
    QVERIFY(!book.insertStackedBarChart(noRows));
    QVERIFY2(book.insertStackedBarChart(chart), qPrintable(book.errorString()));
    // A negative row count and an autofilter starting at row 0 are refused as well.
    QVERIFY(!book.freezeRows(-1));
    QVERIFY(!book.setAutofilter(0, 1, 3, 3));

    const QString file = m_dir.filePath(QStringLiteral("two-sheets.xlsx"));
    QVERIFY2(book.saveAs(file), qPrintable(book.errorString()));
    // The chart's formulas name the sheet it was inserted into, quoted, with absolute references:
    // values in B4:B5 and the series name in B3.
    QCOMPARE(part(file, "xl/workbook.xml").all("sheet").value(1).attribute("name"), QStringLiteral("图表"));
    QCOMPARE(part(file, "xl/worksheets/sheet2.xml").all("mergeCell").value(0).attribute("ref"),
             QStringLiteral("A1:B2"));
    const XmlElement series = part(file, "xl/charts/chart1.xml").all("c:ser").value(0);
    QCOMPARE(series.child("c:val").child("c:numRef").child("c:f").text, QStringLiteral("'图表'!$B$4:$B$5"));
    QCOMPARE(series.child("c:tx").child("c:strRef").child("c:f").text, QStringLiteral("'图表'!$B$3"));
}

void TestXlsxWorkbook::failedSaveLeavesNothing()
{
    // A path inside a folder that does not exist. The save fails, names the path in its error and
    // leaves no file.
    const QString missingFolder = m_dir.filePath(QStringLiteral("missing/book.xlsx"));
    XlsxWorkbook book(sheetName);
    QVERIFY(book.setValue(1, 1, QStringLiteral("x")));
    QVERIFY(!book.saveAs(missingFolder));
    QVERIFY2(book.errorString().contains(missingFolder), qPrintable(book.errorString()));
    QVERIFY(!QFile::exists(missingFolder));

    // Saving over an older file replaces it whole.
    const QString existing = m_dir.filePath(QStringLiteral("existing.xlsx"));
    QFile old(existing);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // These bytes are no zip, so reading A1 afterwards shows that the file was replaced whole.
    old.write("an older file");
    old.close();
    XlsxWorkbook replacement(sheetName);
    QVERIFY(replacement.setValue(1, 1, QStringLiteral("new")));
    QVERIFY(replacement.saveAs(existing));
    QCOMPARE(readCells(existing)["A1"].value, QStringLiteral("new"));
}

void TestXlsxWorkbook::makeVisibleWritesUnderTempAndOpens()
{
    TestAppDir app;
    QVERIFY(app.isValid());
    // Records the documents asked to be opened instead of launching them.
    TestDocumentOpener opener;
    // Two books in a row must get two different file names under the app's temp folder, each a
    // readable xlsx.
    for (int i = 0; i < 2; ++i) {
        XlsxWorkbook book(sheetName);
        QVERIFY(book.setValue(1, 1, i));
        QVERIFY2(book.makeVisible(), qPrintable(book.errorString()));
    }
    const QStringList opened = opener.opened();
    QCOMPARE(opened.size(), 2);
    QVERIFY(opened[0] != opened[1]);
    for (const QString &path : opened) {
        QVERIFY2(path.startsWith(app.file("temp/")) && path.endsWith(".xlsx"), qPrintable(path));
        QVERIFY(zipEntries(path).contains("xl/worksheets/sheet1.xml"));
    }
}

// A database value may hold any bytes (a package stored them); the sheet
// holds well-formed text whatever they are.
void TestXlsxWorkbook::anyBytesOfTextGiveAReadableSheet()
{
    const QString file = m_dir.filePath(QStringLiteral("bytes.xlsx"));
    XlsxWorkbook book(sheetName, XlsxWorkbook::Mode::ConstantMemory);
    // Bytes that are not valid UTF-8 come out as U+FFFD: the two leading bytes here give two, and
    // the expected B1 shows two more after 甲.
    QVERIFY(book.setText(1, 1, "\xff\xfe bad"));
    QVERIFY(book.setText(1, 2, "\xe7\x94\xb2\xe7\x94")); // 甲 and half of the next character
    QVERIFY(book.setText(1, 3, "ok \xe4\xb9\x99"));
    QVERIFY2(book.saveAs(file), qPrintable(book.errorString()));

    const QHash<QString, StoredCell> cells = readCells(file);
    QCOMPARE(cells["A1"].value, QStringLiteral("\uFFFD\uFFFD bad"));
    QCOMPARE(cells["B1"].value, QStringLiteral("甲\uFFFD\uFFFD"));
    QCOMPARE(cells["C1"].value, QStringLiteral("ok 乙"));
    // openpyxl loading the file and reading all three cells shows the XML stayed well-formed.
    if (hasPythonModule("openpyxl")) {
        const QJsonArray read = runPythonJson(QStringLiteral(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([c.value for c in ws[1]]))
)"),
                                              {file})
                                    .array();
        QCOMPARE(read.size(), 3);
        QCOMPARE(read[0].toString(), QStringLiteral("\uFFFD\uFFFD bad"));
    }
}

QTEST_GUILESS_MAIN(TestXlsxWorkbook)
#include "tst_xlsxworkbook.moc"
