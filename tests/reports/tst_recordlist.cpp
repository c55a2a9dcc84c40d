/*
 * Tests exporting the selected applicant records to a spreadsheet workbook: the SELECT statement
 * that is built, the cell texts and formats, progress per record, the cancel question, print and
 * filter settings, and failure reporting. Each test fills a fresh TestAppDir with applicants and a
 * condition, runs exportRecordList or the GUI action, and then reads the resulting .xlsx back.
 * readSheet reads the workbook's XML entries itself, and readWithOpenpyxl, when the python module
 * is present, reads the same file independently so both readings can be compared. TestUi,
 * TestProgress and TestDocumentOpener record the messages, progress values and opened files that
 * the export produces.
 */
#include "ReportFixture.h"
#include "app/untGlobal.h"
#include "platform/GbkText.h"
#include "reports/RecordListExport.h"
#include "reports/gui/ReportActions.h"
#include "support/OfficeReading.h"
#include "support/ReportedOutcome.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace kvam;
using namespace kvam::test;

namespace {

// Caption expected on the first progress call of an export.
const QString progressCaption = QStringLiteral("正在导出全部剩余数据,请等待");
// Closing sentence of the error message shown when a cell cannot be written, after the lines
// naming the record and heading.
const QString failureEnd = QStringLiteral("导致生成电子表格时出错，数据未完全导出，请重新导出!");

// The workbook as our own reading of its XML finds it: the sheet names, the
// first sheet's rows (an empty text for an empty cell) and the cells that are
// not text cells of the format "@".
struct Sheet {
    QStringList sheetNames;
    QList<QStringList> rows;
    QStringList notText;
};

// Turns the letter prefix of a cell reference into a 1-based column number, base 26 with A=1 and
// stopping at the first non-letter; for example "AR4" gives 1*26 + 18 = 44. Only upper-case
// letters give correct numbers, and a reference with no letters gives 0.
int columnOf(const QString &reference)
{
    int column = 0;
    for (QChar c : reference) {
        if (!c.isLetter())
            break;
        column = column * 26 + (c.unicode() - 'A' + 1);
    }
    return column;
}

// Reads the first worksheet straight from the package: sheet names from workbook.xml, shared
// strings by index, and each cell's style through cellXfs to its number format.
Sheet readSheet(const QString &file)
{
    Sheet sheet;
    for (const XmlElement &s : parseXml(zipEntry(file, "xl/workbook.xml")).all("sheet"))
        sheet.sheetNames << s.attribute("name");
    QStringList shared;
    for (const XmlElement &si : parseXml(zipEntry(file, "xl/sharedStrings.xml")).all("si"))
        shared << si.allText();
    // Cell style indexes ("s" on a cell) point into this list of xf entries, in order.
    const QList<XmlElement> xfs = parseXml(zipEntry(file, "xl/styles.xml")).child("cellXfs").childrenNamed("xf");
    for (const XmlElement &row : parseXml(zipEntry(file, "xl/worksheets/sheet1.xml")).all("row")) {
        const int r = row.attribute("r").toInt();
        // Row numbers are 1-based and rows may be skipped in the XML, so missing rows are filled
        // with empty lists to keep rows[r - 1] aligned with row r.
        while (sheet.rows.size() < r)
            sheet.rows << QStringList();
        QStringList &cells = sheet.rows[r - 1];
        for (const XmlElement &c : row.childrenNamed("c")) {
            const int column = columnOf(c.attribute("r"));
            while (cells.size() < column)
                cells << QString();
            const QString type = c.attribute("t");
            const QString v = c.child("v").text;
            // Shared-string cells hold an index into the shared list, inline strings carry their
            // text in <is>, and any other cell's raw <v> is used as it stands.
            cells[column - 1] = type == "s"           ? shared.value(v.toInt())
                                : type == "inlineStr" ? c.child("is").allText()
                                                      : v;
            // A cell with neither a type nor a value counts as an empty text cell, so a blank
            // column still passes the format check.
            const bool textCell = type == "s" || type == "inlineStr" || (type.isEmpty() && v.isEmpty());
            // A cell without "s" uses style 0; an index past the end yields an empty element whose
            // numFmtId reads as 0, which is not the text format.
            const int format = xfs.value(c.attributes.value("s", "0").toInt()).attribute("numFmtId").toInt();
            // 49 is the built-in number format "@". Only data rows are checked; the heading row is
            // left out.
            if (r > 1 && (!textCell || format != 49))
                sheet.notText << c.attribute("r");
        }
    }
    return sheet;
}

// The same through openpyxl: names, rows (None as an empty text) and the
// data cells that are not text of the format "@".
Sheet readWithOpenpyxl(const QString &file)
{
    // The script prints one JSON object: the sheet names, every row with None replaced by "", and
    // the coordinates of data cells that either lack the "@" format or hold a non-string value.
    const QString script = QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
rows, odd = [], []
for row in ws.iter_rows():
    rows.append(["" if c.value is None else c.value for c in row])
    for c in row:
        if c.row > 1 and (c.number_format != "@" or (c.value is not None and c.data_type != "s")):
            odd.append(c.coordinate)
print(json.dumps({"names": wb.sheetnames, "rows": rows, "odd": odd}))
)");
    const QJsonObject o = runPythonJson(script, {file}).object();
    Sheet sheet;
    for (const QJsonValue &n : o["names"].toArray())
        sheet.sheetNames << n.toString();
    for (const QJsonValue &row : o["rows"].toArray()) {
        QStringList cells;
        for (const QJsonValue &c : row.toArray())
            cells << (c.isString() ? c.toString() : QStringLiteral("<%1>").arg(c.toVariant().toString()));
        sheet.rows << cells;
    }
    for (const QJsonValue &c : o["odd"].toArray())
        sheet.notText << c.toString();
    return sheet;
}

// Pads a row with empty texts up to 44 columns, the width of the record list, because the readers
// drop trailing empty cells; a longer row is returned unchanged.
QStringList trimmedRow(QStringList row, int columns = 44)
{
    while (row.size() < columns)
        row << QString();
    return row;
}

} // namespace

class TestRecordList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statementPieces();
    void cellsHoldNamesAndTextVerbatim();
    void progressPerRecord_data();
    void progressPerRecord();
    void cancelQuestion_data();
    void cancelQuestion();
    void printsOnePageAcrossWithHeadingsAndFilter_data();
    void printsOnePageAcrossWithHeadingsAndFilter();
    void failingCellNamesRecordAndHeading();
    void failingStatementIsLogged();
    void actionShowsNoticeThenWorkbook();

private:
    // Shared temporary directory for the output files that a test names itself; tests that pass no
    // file name get theirs from TestDocumentOpener.
    QTemporaryDir m_out;
};

void TestRecordList::statementPieces()
{
    // The statement's lines are parted by CRLF: "Select", one line with all 44 column items, FROM,
    // the fixed "where 1=1 and", each condition line in turn, and the ordering.
    const QStringList lines = recordListSelect({"(z_xm = \"甲\")", "and (1=1)"}).statement.split("\r\n");
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QStringLiteral("Select"));
    // Splitting on commas gives 44 items only because no item, the subquery for the code name
    // included, contains a comma itself.
    const QStringList items = lines[1].split(',');
    QCOMPARE(items.size(), 44);
    QCOMPARE(items[0], QStringLiteral("trim(z_xm) as z_xm"));
    QCOMPARE(items[1], QStringLiteral("(SELECT z_mc FROM T_DM_GRJBXX00_shbz WHERE z_bm = z_shbz) as z_shbz"));
    QCOMPARE(items[17], QStringLiteral("z_zjhm"));
    QCOMPARE(items[43], QStringLiteral("z_bz"));
    // The condition lines are copied verbatim between the fixed where clause and the ordering by
    // identity number.
    QCOMPARE(lines.mid(2),
             (QStringList{"FROM grjbxx00", " where 1=1 and ", "(z_xm = \"甲\")", "and (1=1)", " order by z_zjhm "}));
    QCOMPARE(recordListColumns().size(), 44);
}

void TestRecordList::cellsHoldNamesAndTextVerbatim()
{
    TestAppDir dir;
    TestUi ui;
    TestProgress progress;
    QVERIFY(loadDisplayNames(dir, {"z_dh3"}));
    // The leading and trailing spaces in this name go away through trim(z_xm); 99 is a code for
    // z_mz that has no name, and the mobile number keeps its leading zeros.
    QVERIFY(addApplicant(dir, "11010119900101123X", "  李四 ", {{"z_mz", 99}, {"z_dh2", "008613900000000"}}));
    QVERIFY(addApplicant(dir, "110101199001011234", "张三"));
    QVERIFY(addApplicant(dir, "990000000000000001", "不选", {{"z_bz", "另一批"}}));
    // The third applicant's remark does not match this condition, so only two records are
    // exported.
    dir.writeCondition({"(z_bz = \"备注\")"});
    const QString file = m_out.filePath("cells.xlsx");
    QCOMPARE(test::reported(exportRecordList(QueryConFile, file)), ReportEnd::Finished);
    QVERIFY(ui.messages().isEmpty());

    const Sheet sheet = readSheet(file);
    QCOMPARE(sheet.sheetNames.value(0), QStringLiteral("上报基本信息"));
    // One heading row plus the two matching records.
    QCOMPARE(sheet.rows.size(), 3);
    // The display names, and an empty heading where there is none.
    QCOMPARE(trimmedRow(sheet.rows[0]), (QStringList{"姓名",
                                                     "资格审查状态",
                                                     "资格评审状态",
                                                     "暂扣状态",
                                                     "申报系列",
                                                     "申报资格",
                                                     "申报等级",
                                                     "申报专业",
                                                     "晋升方式",
                                                     "计算机成绩",
                                                     "外语成绩",
                                                     "现任技术资格",
                                                     "获得时间",
                                                     "性别",
                                                     "民族",
                                                     "政治面貌",
                                                     "证件类型",
                                                     "证件号码",
                                                     "出生日期",
                                                     "第一学历",
                                                     "第一学历学位",
                                                     "第一学历毕业时间",
                                                     "第一学历毕业院校",
                                                     "第一学历所学专业",
                                                     "第一学历证书号码",
                                                     "最高学历",
                                                     "最高学历学位",
                                                     "最高学历毕业时间",
                                                     "最高学历毕业院校",
                                                     "最高学历所学专业",
                                                     "最高学历证书号码",
                                                     "工作单位",
                                                     "参加工作时间",
                                                     "一级主管单位",
                                                     "二级主管单位",
                                                     "三级主管单位",
                                                     "四级主管单位",
                                                     "单位性质",
                                                     "从事专业",
                                                     "固定电话",
                                                     "手机",
                                                     "",
                                                     "备用手机",
                                                     "备注"}));
    // In identity-number order; names for codes, stored texts as they are.
    const QStringList second = trimmedRow(sheet.rows[2]);
    // "110101199001011234" sorts before "11010119900101123X" because '4' precedes 'X', so 张三 is in
    // rows[1] and 李四 in rows[2].
    QCOMPARE(second.mid(0, 12), (QStringList{"李四", "资格审查通过", "评审通过", "未暂扣", "工程技术人员", "高级工程师",
                                             "副高级", "机械工程", "正常晋升", "合格", "合格", "工程师"}));
    // The nation column (index 14) is empty because code 99 has no name; the 18-character identity
    // number stays text and is not turned into a number.
    QCOMPARE(second.mid(12, 7),
             (QStringList{"1998-12-31", "男", "", "中国共产党党员", "身份证", "11010119900101123X", "1970-01-02"}));
    QCOMPARE(second.mid(31, 13),
             (QStringList{"河西师范学院", "1992-08-01", "省教育厅", "河西师范学院", "", "", "事业单位", "机械工程",
                          "0571-88000001", "008613900000000", "", "", "备注"}));
    // The other record's identity number, again as text, in column 18.
    QCOMPARE(trimmedRow(sheet.rows[1]).value(17), QStringLiteral("110101199001011234"));
    QVERIFY2(sheet.notText.isEmpty(), qPrintable(sheet.notText.join(' ')));
    // Two records give 1/2 and 2/2 of the work, shown as 50 and 100.
    QCOMPARE(progress.shown(), (QList<int>{50, 100}));
    QCOMPARE(progress.calls().first().caption, progressCaption);
    QVERIFY(progress.closed());

    // Without openpyxl the test is skipped after its own checks have passed, so the cross-reading
    // is optional.
    if (!hasPythonModule("openpyxl"))
        QSKIP("python3-openpyxl is not installed");
    const Sheet theirs = readWithOpenpyxl(file);
    QCOMPARE(theirs.sheetNames.value(0), sheet.sheetNames.value(0));
    QVERIFY2(theirs.notText.isEmpty(), qPrintable(theirs.notText.join(' ')));
    QCOMPARE(theirs.rows.size(), 3);
    for (int r = 0; r < 3; ++r)
        QCOMPARE(trimmedRow(theirs.rows[r]), trimmedRow(sheet.rows[r]));
}

void TestRecordList::progressPerRecord_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QList<int>>("shown");
    // No matching record means no progress value is shown and the workbook holds only the heading
    // row.
    QTest::newRow("nothing selected") << 3 << "(z_xm = \"无此人\")" << QList<int>{};
    QTest::newRow("the fixed condition 1=0") << 2 << "1=0" << QList<int>{};
    // Each record adds 100/records percent: 1/5 gives 20, 2/5 gives 40, and so on.
    QTest::newRow("five records") << 5 << "(1=1)" << QList<int>{20, 40, 60, 80, 100};
    // 12.5, 37.5, 62.5 and 87.5 round to the even neighbour: 12, 38, 62 and 88.
    QTest::newRow("eight records, halves to even") << 8 << "(1=1)" << QList<int>{12, 25, 38, 50, 62, 75, 88, 100};
}

void TestRecordList::progressPerRecord()
{
    QFETCH(int, records);
    QFETCH(QString, condition);
    QFETCH(QList<int>, shown);
    TestAppDir dir;
    TestUi ui;
    TestProgress progress;
    QVERIFY(loadDisplayNames(dir));
    // Identity numbers run from "110101199001010000" upward, each kept at 18 characters by the
    // two-digit, zero-padded counter.
    for (int i = 0; i < records; ++i)
        QVERIFY(addApplicant(dir, QStringLiteral("1101011990010100%1").arg(i, 2, 10, QChar('0')), "某人"));
    dir.writeCondition({condition});
    const QString file = m_out.filePath("progress.xlsx");
    QCOMPARE(test::reported(exportRecordList(QueryConFile, file)), ReportEnd::Finished);
    QCOMPARE(progress.shown(), shown);
    // The heading row plus one row for each record that was counted in the progress.
    QCOMPARE(readSheet(file).rows.size(), 1 + shown.size());
}

void TestRecordList::cancelQuestion_data()
{
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<int>("rows");
    QTest::addColumn<ReportEnd>("end");
    // Answering OK stops after the first record: heading plus one row, and the export ends as
    // cancelled.
    QTest::newRow("OK stops") << MsgAnswer::Ok << 2 << ReportEnd::Cancelled;
    // Answering Cancel continues with all three records: heading plus three rows, and the export
    // finishes.
    QTest::newRow("Cancel goes on") << MsgAnswer::Cancel << 4 << ReportEnd::Finished;
}

void TestRecordList::cancelQuestion()
{
    QFETCH(MsgAnswer, answer);
    QFETCH(int, rows);
    QFETCH(ReportEnd, end);
    TestAppDir dir;
    TestUi ui;
    TestDocumentOpener opener;
    TestProgress progress;
    // A cancel request is made before the first progress update, which leads to the question asked
    // through the progress dialog's own message box.
    progress.cancelBeforeUpdate(1);
    for (const char *zjhm : {"1", "2", "3"})
        QVERIFY(addApplicant(dir, zjhm, "某人"));
    dir.writeCondition({"(1=1)"});
    progress.questions().queueAnswer(answer);
    QCOMPARE(test::reported(exportRecordList(QueryConFile)), end);
    // The question goes through progress.questions(), so the ordinary UI records nothing.
    QVERIFY(ui.messages().isEmpty());
    const QList<ScriptedUi::Message> asked = progress.questions().messages();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.last().text, QStringLiteral("数据尚未完全导出，确认中止吗?"));
    QCOMPARE(asked.last().caption, QStringLiteral("提示"));
    QCOMPARE(asked.last().icon, MsgIcon::Question);
    QCOMPARE(asked.last().buttons, MsgButtons::OkCancel);
    // The rows written are shown either way.
    QCOMPARE(opener.opened().size(), 1);
    // With no output name given, the workbook is handed to the document opener whether or not the
    // export was cancelled.
    QCOMPARE(readSheet(opener.opened().first()).rows.size(), rows);
}

void TestRecordList::printsOnePageAcrossWithHeadingsAndFilter_data()
{
    QTest::addColumn<int>("cancelAt"); // 0: never
    QTest::addColumn<QString>("filtered");
    // Three records make rows 1 to 4 across columns A to AR (44); cancelling after one record
    // shrinks the range to row 2.
    QTest::newRow("whole list") << 0 << "A1:AR4";
    QTest::newRow("stopped after one record") << 1 << "A1:AR2";
}

void TestRecordList::printsOnePageAcrossWithHeadingsAndFilter()
{
    QFETCH(int, cancelAt);
    QFETCH(QString, filtered);
    TestAppDir dir;
    TestUi ui;
    TestDocumentOpener opener;
    TestProgress progress;
    QVERIFY(loadDisplayNames(dir));
    if (cancelAt) {
        progress.cancelBeforeUpdate(cancelAt);
        progress.questions().queueAnswer(MsgAnswer::Ok);
    }
    // An 80-character remark tests the width cap of the last column, and a four-character name
    // tests the width of the first column.
    QVERIFY(addApplicant(dir, "110101199001011234", "欧阳建国", {{"z_bz", QString(80, u'长')}}));
    QVERIFY(addApplicant(dir, "110101199001011235", "张三"));
    QVERIFY(addApplicant(dir, "110101199001011236", "李四"));
    dir.writeCondition({"(1=1)"});
    QVERIFY(test::reported(exportRecordList(QueryConFile)) != ReportEnd::Failed);
    const QString file = opener.opened().value(0);

    const XmlElement workbook = parseXml(zipEntry(file, "xl/workbook.xml"));
    QHash<QString, QString> names;
    for (const XmlElement &name : workbook.all("definedName"))
        names.insert(name.attribute("name"), name.text);
    QCOMPARE(names.value("_xlnm.Print_Titles"), QStringLiteral("'上报基本信息'!$1:$1"));
    // mid(5) takes the last row number from the range, for example "A1:AR4" gives "4".
    QCOMPARE(names.value("_xlnm._FilterDatabase"), QStringLiteral("'上报基本信息'!$A$1:$AR$%1").arg(filtered.mid(5)));

    const XmlElement sheet = parseXml(zipEntry(file, "xl/worksheets/sheet1.xml"));
    QCOMPARE(sheet.child("autoFilter").attribute("ref"), filtered);
    const XmlElement setup = sheet.child("pageSetup");
    QCOMPARE(setup.attribute("orientation"), QStringLiteral("landscape"));
    QCOMPARE(setup.attribute("paperSize"), QStringLiteral("8")); // A3
    // fitToHeight 0 together with fitToPage 1 fits the sheet to one page across and lets it run to
    // any number of pages down.
    QCOMPARE(setup.attribute("fitToHeight"), QStringLiteral("0"));
    QCOMPARE(sheet.child("sheetPr").child("pageSetUpPr").attribute("fitToPage"), QStringLiteral("1"));
    // The heading row stays frozen: one row split off, with scrolling starting at A2.
    const XmlElement pane = sheet.all("pane").value(0);
    QCOMPARE((QStringList{pane.attribute("state"), pane.attribute("ySplit"), pane.attribute("topLeftCell")}),
             (QStringList{"frozen", "1", "A2"}));

    // Wide enough for an 18-digit number and for a name of four characters
    // beside the filter button; a long remark is cut at the cap.
    QHash<int, double> widths;
    // A col element can cover a range from min to max, so each column in the range gets that
    // width.
    for (const XmlElement &col : sheet.all("col")) {
        for (int c = col.attribute("min").toInt(); c <= col.attribute("max").toInt(); ++c)
            widths.insert(c, col.attribute("width").toDouble());
    }
    QCOMPARE(widths.size(), 44);
    QVERIFY2(widths.value(18) >= 20, qPrintable(QString::number(widths.value(18))));
    QVERIFY(widths.value(1) >= 10);
    // The remark column is wider than the name column because of its long text, but it never goes
    // past the cap of 51.
    QVERIFY(widths.value(44) <= 51);
    QVERIFY(widths.value(44) > widths.value(1));

    // The part below needs openpyxl; without it the test ends here and still passes.
    if (!hasPythonModule("openpyxl"))
        return;
    // Column R is the 18th column, the identity number.
    const QJsonArray read = runPythonJson(QStringLiteral(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([ws.auto_filter.ref, ws.print_title_rows, ws.freeze_panes, ws.page_setup.orientation,
                  ws.column_dimensions["R"].width >= 20]))
)"),
                                          {file})
                                .array();
    QCOMPARE(read, QJsonArray({filtered, "$1:$1", "A2", "landscape", true}));
}

void TestRecordList::failingCellNamesRecordAndHeading()
{
    TestAppDir dir;
    TestUi ui;
    TestDocumentOpener opener;
    TestProgress progress;
    QVERIFY(loadDisplayNames(dir));
    QVERIFY(addApplicant(dir, "1", "甲"));
    // Longer than a spreadsheet cell may hold.
    QVERIFY(addApplicant(dir, "2", "乙", {{"z_bz", QString(40000, u'长')}}));
    QVERIFY(addApplicant(dir, "3", "丙"));
    dir.writeCondition({"(1=1)"});
    // The second record's remark cannot be written, so the whole export fails.
    QCOMPARE(test::reported(exportRecordList(QueryConFile)), ReportEnd::Failed);
    // The message names the failing record by identity number and name, and names the column by
    // its heading.
    const QString text = QStringLiteral("证件号码为:2\n姓名为:乙\n在\"备注\"处存在错误。\n") + failureEnd;
    QCOMPARE(ui.texts(), QStringList{text});
    QCOMPARE(ui.last().icon, MsgIcon::Error);
    // In error.log the lines of a message are parted by a lone CR.
    QVERIFY(fromGbk([&] {
                QFile log(AppDir + "/error.log");
                return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
            }())
                .startsWith(QString(text).replace('\n', '\r')));
    QVERIFY(progress.closed());
    // Only the first of the three records was counted before the failure: 1/3 gives 33.
    QCOMPARE(progress.shown(), QList<int>{33});
    // What was written before is still shown.
    QCOMPARE(opener.opened().size(), 1);
    const Sheet sheet = readSheet(opener.opened().first());
    QCOMPARE(sheet.rows.value(1).value(0), QStringLiteral("甲"));
    QCOMPARE(sheet.rows.value(2).value(0), QStringLiteral("乙"));
    // The failing record's row is present, with 乙 in its first cell, and nothing after it; the
    // third record is never written.
    QCOMPARE(sheet.rows.size(), 3);
}

void TestRecordList::failingStatementIsLogged()
{
    TestAppDir dir;
    TestUi ui;
    TestProgress progress;
    // A column the database does not know makes the statement fail before any record is read.
    dir.writeCondition({"(no_such_column = 1)"});
    const QString file = m_out.filePath("refused.xlsx");
    QCOMPARE(test::reported(exportRecordList(QueryConFile, file)), ReportEnd::Failed);
    QCOMPARE(ui.texts(), QStringList{"查询条件文件querycon.sql中的条件无效（数据库不能执行此条件），请重新定制查询"});
    // No record was read, so no progress value was shown.
    QVERIFY(progress.shown().isEmpty());
    // A file asked for by name is not written half.
    QVERIFY(!QFile::exists(file));
}

void TestRecordList::actionShowsNoticeThenWorkbook()
{
    TestAppDir dir;
    TestUi ui;
    TestDocumentOpener opener;
    TestProgress progress;
    QVERIFY(addApplicant(dir, "1", "甲"));
    dir.writeCondition({"(1=1)"});
    // The GUI action warns about the spreadsheet software first, and then exports to a temporary
    // workbook and opens it.
    runExportToExcel();
    QCOMPARE(ui.messages().size(), 1);
    QCOMPARE(ui.last().text, QStringLiteral("本机必须装有微软Office电子表格软件！"));
    QCOMPARE(ui.last().caption, QStringLiteral("提示"));
    QCOMPARE(ui.last().icon, MsgIcon::Warning);
    QCOMPARE(opener.opened().size(), 1);
    // The temporary workbook is placed under the application's temp directory and ends in .xlsx.
    QVERIFY(opener.opened().first().startsWith(AppDir + "/temp/"));
    QVERIFY(opener.opened().first().endsWith(".xlsx"));
    QCOMPARE(readSheet(opener.opened().first()).rows.size(), 2);
}

QTEST_MAIN(TestRecordList)
#include "tst_recordlist.moc"
