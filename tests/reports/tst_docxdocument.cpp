/*
 * Builds one sample document through writeSample, saves it once in initTestCase, and checks the
 * saved package from several sides: zip entries and relationships, run and paragraph formats,
 * table layout, styles, footer fields and page size. The parsed body is kept in m_body, so every
 * test that reads it depends on initTestCase having run first. Other tests build small documents
 * of their own into the same temporary folder to check page setup, paragraph breaking, refused
 * operations, text that XML cannot hold, and opening through makeVisible. Where python-docx is
 * installed, a script reads the sample back as a second, independent reader.
 */
#include "reports/office/DocxDocument.h"
#include "support/OfficeReading.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace kvam;
using namespace kvam::test;
using Align = DocxDocument::Alignment;

namespace {

// Goes through the class's own conversion, so sizes given here match what the document writes; 2
// cm ends up as 1134 twips in the saved margins and 3 cm as 1701.
float cm(float centimetres) { return DocxDocument::centimetresToPoints(centimetres); }

// As a reader sees it: the formats of paragraph styles in their paragraphs.
XmlElement part(const QString &file, const QString &name) { return docxPart(file, name); }

// A run as the file holds it, one field a property: text|font|size|bold|underline|scaling|colour.
QString describeRun(const XmlElement &r)
{
    const XmlElement p = r.child("w:rPr");
    const XmlElement fonts = p.child("w:rFonts");
    const XmlElement b = p.child("w:b");
    // A w:b with no w:val means bold and is read as "1"; a missing w:b leaves the field empty, and
    // setBold(false) shows up as "0" in the cell runs.
    const QString bold = b.name.isEmpty() ? QString() : b.attributes.value("w:val", "1");
    // Latin and East Asian text share the font.
    const QString font = fonts.attribute("w:ascii") == fonts.attribute("w:eastAsia") ? fonts.attribute("w:ascii")
                                                                                     : QStringLiteral("mixed");
    // Missing children yield empty fields, so unset properties show as nothing between the bars,
    // as in the title's row, where underline, scaling and colour were not yet set.
    return QStringList{r.child("w:t").text,
                       font,
                       p.child("w:sz").attribute("w:val"),
                       bold,
                       p.child("w:u").attribute("w:val"),
                       p.child("w:w").attribute("w:val"),
                       p.child("w:color").attribute("w:val")}
        .join(u'|');
}

QStringList describeRuns(const XmlElement &paragraph)
{
    QStringList runs;
    // Only runs that have a w:t are counted; field-code runs and the page-break run carry none and
    // are skipped.
    for (const XmlElement &r : paragraph.childrenNamed("w:r")) {
        if (!r.child("w:t").name.isEmpty())
            runs << describeRun(r);
    }
    return runs;
}

// Empty when the paragraph has no w:jc of its own.
QString alignmentOf(const XmlElement &paragraph) { return paragraph.child("w:pPr").child("w:jc").attribute("w:val"); }

// Every operation the roster and the notices use, once.
void writeSample(DocxDocument &doc)
{
    // Turning proofing off is what makes settings.xml carry the hide-spelling and hide-grammar
    // flags that packageIsComplete checks.
    doc.setProofingWhileTyping(false);
    doc.setPageWidth(cm(29.7));
    doc.setPageHeight(cm(42));
    // Width 29.7 cm and height 42 cm, then landscape: the saved page swaps them to 23811 by 16838
    // twips, which is why the table columns are measured against 42 cm.
    doc.setOrientation(DocxDocument::Orientation::Landscape);
    doc.setLeftMargin(cm(2));
    doc.setRightMargin(cm(2));
    doc.setTopMargin(cm(3));
    doc.setBottomMargin(cm(3));

    // Text typed while the footer view is current goes to footer1.xml; the two fields come out as
    // PAGE and NUMPAGES, each showing 1 in the saved file.
    doc.setView(DocxDocument::View::Footer);
    // Paragraph numbers count from 1, so this centres the footer's first paragraph.
    doc.setParagraphAlignment(1, Align::Centre);
    doc.typeText(QStringLiteral("第"));
    doc.insertField(DocxDocument::Field::PageNumber);
    doc.typeText(QStringLiteral("页/共"));
    doc.insertField(DocxDocument::Field::TotalPages);
    doc.typeText(QStringLiteral("页"));
    doc.setView(DocxDocument::View::MainText);

    doc.setFontName(QStringLiteral("宋体"));
    doc.setFontSize(14);
    doc.setBold(true);
    // The \r ends the paragraph and typing goes on in a new one, so paragraphCount is 2 after this
    // call.
    doc.typeText(QStringLiteral("标题\r"));
    // Paragraph 1 is centred only after its \r, so paragraph 2 began unaligned and passed nothing
    // on to paragraph 3, which is why the third paragraph has no w:jc.
    doc.setParagraphAlignment(1, Align::Centre);
    // A size of 100 pt is written as 200 half points, and scaling 33 becomes w:w 33 on the run.
    doc.setFontSize(100);
    doc.setScaling(33);
    doc.typeText(QStringLiteral("[#1文件标头]\r"));
    // After the \r the count is 3, so count - 1 is paragraph 2, the one just finished.
    doc.setParagraphAlignment(doc.paragraphCount() - 1, Align::Centre);
    doc.setFontSize(18);
    doc.setScaling(100);
    doc.setUnderline(1);
    doc.typeText(QStringLiteral("下划线\r"));
    // Setting 0 writes underline none rather than leaving the property out, as the later runs
    // show.
    doc.setUnderline(0);
    // Each colour change between typeText calls starts a new run, giving black, red, black in one
    // paragraph.
    doc.setColour(DocxDocument::Black);
    doc.typeText(QStringLiteral("关于"));
    doc.setColour(DocxDocument::Red);
    doc.typeText(QStringLiteral("张三"));
    doc.setColour(DocxDocument::Black);
    doc.typeText(QStringLiteral("等\r"));
    doc.setParagraphAlignment(doc.paragraphCount() - 1, Align::Right);
    // The break gets a paragraph of its own, the fifth, whose only run holds a w:br of type page.
    doc.insertPageBreak();

    // Size 8 pt and bold off become the cell text's format: 16 half points and w:b 0. The font set
    // earlier carries over.
    doc.setFontSize(8);
    doc.setBold(false);
    // Tables are numbered from 1 and addTable returns that number; every later cell call needs it.
    const int list = doc.addTable(2, 3);
    doc.setTableBorders(list, DocxDocument::Border::Single, DocxDocument::Border::Single);
    doc.setTableAlignment(list, Align::Centre);
    // Cell coordinates are row then column, both counting from 1.
    doc.setCellText(list, 1, 1, QStringLiteral("序号"));
    doc.setCellVerticalAlignment(list, 1, 2, DocxDocument::VerticalAlignment::Centre);
    doc.setCellText(list, 1, 2, QStringLiteral("姓名"));
    // Adds to the text already in the cell, giving 姓名甲 in one paragraph.
    doc.appendCellText(list, 1, 2, QStringLiteral("甲"));
    doc.setCellAlignment(list, 2, 3, Align::Left);
    doc.setCellUnderline(list, 2, 3, 1);
    // The leading and trailing spaces survive in the saved run.
    doc.setCellText(list, 2, 3, QStringLiteral("  空格  "));
    // The body ends up with one paragraph between the two tables and one after the second.
    doc.typeParagraph();
    // No borders are set, so this table's w:tblPr has no w:tblBorders.
    const int signature = doc.addTable(1, 2);
    doc.setCellText(signature, 1, 1, QStringLiteral("第二表"));
}

} // namespace

// Qt Test runs these private slots in their declaration order after initTestCase. The members hold
// the shared temporary folder, the sample's path and its parsed body.
class TestDocxDocument : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void packageIsComplete();
    void runsKeepTheirFormat_data();
    void runsKeepTheirFormat();
    void blocksAndParagraphAlignment();
    void tablesWithBordersAndCells();
    void repeatedFormatsAreStyles();
    void footerHoldsPageFields();
    void pageSetup_data();
    void pageSetup();
    void pythonDocxReadsIt();
    void paragraphsFollowTheWordProcessor();
    void refusesWhatItCannotDo();
    void textXmlCannotHoldIsLeftOut();
    void makeVisibleWritesUnderTempAndOpens();

private:
    // Removed together with the test object, taking every saved file with it.
    QTemporaryDir m_dir;
    QString m_sample;
    // The body as part() presents it, with style formats folded into the paragraphs;
    // repeatedFormatsAreStyles reads the raw XML instead.
    XmlElement m_body;
};

void TestDocxDocument::initTestCase()
{
    m_sample = m_dir.filePath(QStringLiteral("sample.docx"));
    DocxDocument doc;
    writeSample(doc);
    // Seven paragraphs: the five before the first table, one between the tables and one after the
    // second.
    QCOMPARE(doc.paragraphCount(), 7);
    QCOMPARE(doc.tableCount(), 2);
    QVERIFY2(doc.saveAs(m_sample), qPrintable(doc.errorString()));
    // If this fails, every later test that reads m_body sees an empty element.
    m_body = part(m_sample, "word/document.xml").child("w:body");
    QVERIFY(!m_body.name.isEmpty());
}

void TestDocxDocument::packageIsComplete()
{
    const QStringList entries = zipEntries(m_sample);
    // The content-types part must be the first entry in the zip.
    QCOMPARE(entries.value(0), QStringLiteral("[Content_Types].xml"));
    // Every part has its content type, every relationship its target.
    const XmlElement types = part(m_sample, "[Content_Types].xml");
    for (const XmlElement &o : types.childrenNamed("Override"))
        QVERIFY2(entries.contains(o.attribute("PartName").mid(1)), qPrintable(o.attribute("PartName")));
    for (const QString &entry : entries) {
        if (entry.endsWith(".xml") && entry != "[Content_Types].xml")
            QVERIFY2(!part(m_sample, entry).name.isEmpty(), qPrintable(entry));
    }
    // Package-level targets are relative to the root and document-level ones to word/, hence the
    // folder prefix.
    for (const auto &[rels, folder] :
         {std::pair{"_rels/.rels", ""}, std::pair{"word/_rels/document.xml.rels", "word/"}})
        for (const XmlElement &r : part(m_sample, rels).childrenNamed("Relationship"))
            QVERIFY2(entries.contains(folder + r.attribute("Target")), qPrintable(r.attribute("Target")));

    const XmlElement settings = part(m_sample, "word/settings.xml");
    QVERIFY(!settings.child("w:hideSpellingErrors").name.isEmpty());
    QVERIFY(!settings.child("w:hideGrammaticalErrors").name.isEmpty());
    // The first w:lang in styles.xml carries the East Asian language.
    const XmlElement lang = part(m_sample, "word/styles.xml").all("w:lang").value(0);
    QCOMPARE(lang.attribute("w:eastAsia"), QStringLiteral("zh-CN"));
}

void TestDocxDocument::runsKeepTheirFormat_data()
{
    QTest::addColumn<int>("paragraph");
    QTest::addColumn<QStringList>("runs");
    // text|font|half points|bold|underline|scaling|colour
    QTest::newRow("title") << 0 << QStringList{"标题|宋体|28|1|||"};
    // 100 pt gives 200 half points, and the scaling reads 33 while colour is still unset.
    QTest::newRow("scaled") << 1 << QStringList{"[#1文件标头]|宋体|200|1||33|"};
    // 36 half points is 18 pt; underline and scaling are now set, colour not yet.
    QTest::newRow("underlined") << 2 << QStringList{"下划线|宋体|36|1|single|100|"};
    // Each colour switch gives its own run; underline reads none after setUnderline(0).
    QTest::newRow("red and black") << 3
                                   << QStringList{"关于|宋体|36|1|none|100|000000", "张三|宋体|36|1|none|100|FF0000",
                                                  "等|宋体|36|1|none|100|000000"};
}

void TestDocxDocument::runsKeepTheirFormat()
{
    QFETCH(int, paragraph);
    QFETCH(QStringList, runs);
    // The paragraph index here counts from 0, unlike DocxDocument's paragraph numbers.
    QCOMPARE(describeRuns(m_body.childrenNamed("w:p").value(paragraph)), runs);
}

void TestDocxDocument::blocksAndParagraphAlignment()
{
    QStringList blocks;
    for (const XmlElement &e : m_body.children)
        blocks << e.name;
    // Four text paragraphs, the page-break paragraph, the first table, the paragraph between
    // tables, the second table, the closing paragraph, and the section properties last.
    QCOMPARE(blocks, QStringList({"w:p", "w:p", "w:p", "w:p", "w:p", "w:tbl", "w:p", "w:tbl", "w:p", "w:sectPr"}));
    const QList<XmlElement> ps = m_body.childrenNamed("w:p");
    QCOMPARE(alignmentOf(ps[0]), QStringLiteral("center"));
    QCOMPARE(alignmentOf(ps[1]), QStringLiteral("center"));
    QCOMPARE(alignmentOf(ps[2]), QString()); // not set: the next paragraph starts as the last one did
    QCOMPARE(alignmentOf(ps[3]), QStringLiteral("right"));
    QCOMPARE(ps[4].child("w:r").child("w:br").attribute("w:type"), QStringLiteral("page"));
}

void TestDocxDocument::tablesWithBordersAndCells()
{
    const QList<XmlElement> tables = m_body.childrenNamed("w:tbl");
    const XmlElement list = tables[0];
    const XmlElement borders = list.child("w:tblPr").child("w:tblBorders");
    // All six border elements come out single from the two Single arguments.
    QCOMPARE(borders.children.size(), 6);
    for (const XmlElement &b : borders.children)
        QCOMPARE(b.attribute("w:val"), QStringLiteral("single"));
    // The layout is fixed, so the grid widths below are the real column widths.
    QCOMPARE(list.child("w:tblPr").child("w:tblLayout").attribute("w:type"), QStringLiteral("fixed"));
    // Equal columns over the text width: 42 cm less two margins of 2 cm.
    const QList<XmlElement> grid = list.child("w:tblGrid").childrenNamed("w:gridCol");
    QCOMPARE(grid.size(), 3);
    for (const XmlElement &g : grid)
        QCOMPARE(g.attribute("w:w").toInt(), (23811 - 2 * 1134) / 3);

    const QList<XmlElement> rows = list.childrenNamed("w:tr");
    QCOMPARE(rows.size(), 2);
    // Takes row and column from 1, to match setCellText.
    auto cell = [&](int r, int c) { return rows[r - 1].childrenNamed("w:tc")[c - 1]; };
    QCOMPARE(describeRuns(cell(1, 1).child("w:p")), QStringList{"序号|宋体|16|0|none|100|000000"});
    QCOMPARE(cell(1, 2).child("w:p").allText(), QStringLiteral("姓名甲"));
    QCOMPARE(cell(1, 2).child("w:tcPr").child("w:vAlign").attribute("w:val"), QStringLiteral("center"));
    QVERIFY(cell(1, 1).child("w:tcPr").child("w:vAlign").name.isEmpty());
    // Every cell reads centre except (2, 3), which was set to left.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c)
            QCOMPARE(alignmentOf(cell(r, c).child("w:p")), r == 2 && c == 3 ? "left" : "center");
    QCOMPARE(describeRuns(cell(2, 3).child("w:p")), QStringList{"  空格  |宋体|16|0|single|100|000000"});
    // Cell (2, 2) was never written, so its paragraph holds no run.
    QVERIFY(cell(2, 2).child("w:p").childrenNamed("w:r").isEmpty());

    const XmlElement signature = tables[1];
    QVERIFY(signature.child("w:tblPr").child("w:tblBorders").name.isEmpty());
    QCOMPARE(signature.all("w:tc").size(), 2);
    QCOMPARE(signature.all("w:tc")[0].allText(), QStringLiteral("第二表"));
}

// Paragraphs of one format and alignment name a style that holds them; a
// paragraph of its own, or of runs in several formats, keeps its properties.
void TestDocxDocument::repeatedFormatsAreStyles()
{
    // Reads the raw XML rather than part(), so style references stay visible instead of being
    // folded into the paragraphs.
    const XmlElement body = parseXml(zipEntry(m_sample, "word/document.xml")).child("w:body");
    QHash<QString, XmlElement> styles;
    for (const XmlElement &style : parseXml(zipEntry(m_sample, "word/styles.xml")).childrenNamed("w:style"))
        styles.insert(style.attribute("w:styleId"), style);
    const auto styleOf = [](const XmlElement &p) { return p.child("w:pPr").child("w:pStyle").attribute("w:val"); };

    // The six cells of the 2 × 3 table, in row order.
    const QList<XmlElement> cells = body.childrenNamed("w:tbl").value(0).all("w:tc");
    QCOMPARE(cells.size(), 6);
    const QString list = styleOf(cells[0].child("w:p"));
    // The first five cells share one format and alignment, so they name one style and hold neither
    // run properties nor a w:jc of their own.
    for (const XmlElement &cell : cells.mid(0, 5)) {
        const XmlElement p = cell.child("w:p");
        QCOMPARE(styleOf(p), list);
        QCOMPARE(p.all("w:rPr").size(), 0);
        QVERIFY(p.child("w:pPr").child("w:jc").name.isEmpty());
    }
    const XmlElement style = styles.value(list);
    QCOMPARE(style.attribute("w:type"), QStringLiteral("paragraph"));
    QCOMPARE(style.child("w:pPr").child("w:jc").attribute("w:val"), QStringLiteral("center"));
    QCOMPARE(style.child("w:rPr").child("w:sz").attribute("w:val"), QStringLiteral("16"));
    QCOMPARE(style.child("w:rPr").child("w:rFonts").attribute("w:eastAsia"), QStringLiteral("宋体"));
    QVERIFY(!style.child("w:name").attribute("w:val").isEmpty());
    // The underlined cell aligned left is the only one of its kind.
    QVERIFY(styleOf(cells[5].child("w:p")).isEmpty());
    QCOMPARE(cells[5].child("w:p").child("w:r").child("w:rPr").child("w:u").attribute("w:val"),
             QStringLiteral("single"));

    const QList<XmlElement> paragraphs = body.childrenNamed("w:p");
    QVERIFY(styleOf(paragraphs[0]).isEmpty()); // the title
    QVERIFY(styleOf(paragraphs[3]).isEmpty()); // red and black
    // The second run, 张三, keeps its red colour directly on the run.
    QCOMPARE(paragraphs[3].childrenNamed("w:r").value(1).child("w:rPr").child("w:color").attribute("w:val"),
             QStringLiteral("FF0000"));
}

void TestDocxDocument::footerHoldsPageFields()
{
    const XmlElement sectPr = m_body.child("w:sectPr");
    // The footer is found through its relationship id, not by file name.
    const QString id = sectPr.child("w:footerReference").attribute("r:id");
    bool found = false;
    for (const XmlElement &r : part(m_sample, "word/_rels/document.xml.rels").childrenNamed("Relationship"))
        found = found || (r.attribute("Id") == id && r.attribute("Target") == "footer1.xml");
    QVERIFY(found);

    const XmlElement paragraph = part(m_sample, "word/footer1.xml").child("w:p");
    QCOMPARE(alignmentOf(paragraph), QStringLiteral("center"));
    QString content;
    for (const XmlElement &r : paragraph.childrenNamed("w:r")) {
        content += r.child("w:t").text;
        // Field runs are shown as {instruction}; the displayed value 1 comes from a later run's
        // w:t.
        if (!r.child("w:instrText").name.isEmpty())
            content += u'{' + r.child("w:instrText").text.trimmed() + u'}';
    }
    QCOMPARE(content, QStringLiteral("第{PAGE \\* MERGEFORMAT}1页/共{NUMPAGES \\* MERGEFORMAT}1页"));
}

void TestDocxDocument::pageSetup_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("size"); // w:w, w:h, w:orient, w:code
    // Width and height in cm, then landscape: 29.7 × 42 swaps to 23811 × 16838 and gets code 8.
    QTest::newRow("A3 by size, then landscape") << "w29.7 h42 L" << QStringList{"23811", "16838", "landscape", "8"};
    // Paper size 2 gives 12240 × 15840 and code 1; portrait writes no w:orient.
    QTest::newRow("Letter, portrait") << "p2 P" << QStringList{"12240", "15840", "", "1"};
    // Landscape set before the paper size still holds, so paper 7 comes out as 16838 × 11906.
    QTest::newRow("landscape, then A4") << "L p7" << QStringList{"16838", "11906", "landscape", "9"};
    // Portrait puts the shorter side first: 42 × 29.7 becomes 16838 × 23811.
    QTest::newRow("portrait turns a wide page") << "w42 h29.7 P" << QStringList{"16838", "23811", "", "8"};
    // A 20 cm square, 11339 twips a side, matches no paper, so w:code is left out.
    QTest::newRow("a size of no paper") << "w20 h20" << QStringList{"11339", "11339", "", ""};
}

void TestDocxDocument::pageSetup()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, size);
    DocxDocument doc;
    // Each step is a letter followed by an optional number. For L and P the number part is empty
    // and unused, and an unknown letter does nothing.
    for (const QString &step : steps.split(u' ')) {
        const float value = step.mid(1).toFloat();
        switch (step[0].unicode()) {
        case 'w':
            doc.setPageWidth(cm(value));
            break;
        case 'h':
            doc.setPageHeight(cm(value));
            break;
        case 'p':
            QVERIFY(doc.setPaperSize(int(value)));
            break;
        case 'L':
            doc.setOrientation(DocxDocument::Orientation::Landscape);
            break;
        case 'P':
            doc.setOrientation(DocxDocument::Orientation::Portrait);
            break;
        }
    }
    const QString file = m_dir.filePath(QStringLiteral("page.docx"));
    QVERIFY(doc.saveAs(file));
    const XmlElement pgSz = part(file, "word/document.xml").all("w:pgSz").value(0);
    QCOMPARE((QStringList{pgSz.attribute("w:w"), pgSz.attribute("w:h"), pgSz.attribute("w:orient"),
                          pgSz.attribute("w:code")}),
             size);
}

void TestDocxDocument::pythonDocxReadsIt()
{
    // Skipped rather than failed where the module is missing.
    if (!hasPythonModule("docx"))
        QSKIP("python3-docx is not installed");
    // The script prints one JSON object; alignments, orientation and vertical alignment come back
    // as python-docx enum integers, sizes in points and lengths in twips.
    const QJsonObject read = runPythonJson(QStringLiteral(R"(
import json, sys, docx
d = docx.Document(sys.argv[1])
s = d.sections[0]
def run(r):
    return [r.text, r.font.name, r.font.size.pt if r.font.size else None, r.bold, r.underline,
            str(r.font.color.rgb) if r.font.color.rgb is not None else None]
print(json.dumps({
    "paragraphs": [[p.text, int(p.alignment) if p.alignment is not None else None] for p in d.paragraphs],
    "runs": [run(r) for r in d.paragraphs[3].runs],
    "tables": [[[c.text for c in row.cells] for row in t.rows] for t in d.tables],
    "vertical": int(d.tables[0].cell(0, 1).vertical_alignment),
    "page": [s.page_width.twips, s.page_height.twips, int(s.orientation), s.left_margin.twips, s.top_margin.twips],
    "footer": s.footer.paragraphs[0].text}, ensure_ascii=False))
)"),
                                           {m_sample})
                                 .object();
    // In python-docx alignment 1 is centre and 2 is right. The fifth paragraph reads as a newline
    // because its only content is the page break.
    QCOMPARE(read["paragraphs"].toArray(),
             QJsonArray({QJsonArray{"标题", 1}, QJsonArray{"[#1文件标头]", 1}, QJsonArray{"下划线", QJsonValue()},
                         QJsonArray{"关于张三等", 2}, QJsonArray{"\n", QJsonValue()}, QJsonArray{"", QJsonValue()},
                         QJsonArray{"", QJsonValue()}}));
    // 36 half points read as 18 pt, and underline none reads as false.
    QCOMPARE(read["runs"].toArray()[1].toArray(), QJsonArray({"张三", "宋体", 18, true, false, "FF0000"}));
    QCOMPARE(read["tables"].toArray(),
             QJsonArray({QJsonArray{QJsonArray{"序号", "姓名甲", ""}, QJsonArray{"", "", "  空格  "}},
                         QJsonArray{QJsonArray{"第二表", ""}}}));
    QCOMPARE(read["vertical"].toInt(), 1);
    // Width, height, landscape as 1, a left margin of 2 cm = 1134 and a top margin of 3 cm = 1701.
    QCOMPARE(read["page"].toArray(), QJsonArray({23811, 16838, 1, 1134, 1701}));
    QCOMPARE(read["footer"].toString(), QStringLiteral("第1页/共1页"));
}

void TestDocxDocument::paragraphsFollowTheWordProcessor()
{
    DocxDocument doc;
    // A new document already has one empty paragraph.
    QCOMPARE(doc.paragraphCount(), 1);
    doc.typeText(QStringLiteral("a\r\nb\r"));
    QCOMPARE(doc.paragraphCount(), 3); // CR LF is one break; typing goes on in the third
    // The current paragraph's alignment carries over to the next one.
    QVERIFY(doc.setParagraphAlignment(3, Align::Right));
    // A lone \n also breaks, so c and d become paragraphs 3 and 4, and d starts right-aligned
    // because c was.
    doc.typeText(QStringLiteral("c\nd"));
    // Only paragraphs 1 to paragraphCount exist: 5 is past the end and 0 is below the first.
    QVERIFY(!doc.setParagraphAlignment(5, Align::Left));
    QVERIFY(!doc.setParagraphAlignment(0, Align::Left));

    const QString file = m_dir.filePath(QStringLiteral("paragraphs.docx"));
    QVERIFY(doc.saveAs(file));
    QStringList seen;
    for (const XmlElement &p : part(file, "word/document.xml").all("w:p"))
        seen << p.allText() + u'/' + alignmentOf(p);
    QCOMPARE(seen, QStringList({"a/", "b/", "c/right", "d/right"}));
}

void TestDocxDocument::refusesWhatItCannotDo()
{
    DocxDocument doc;
    // 99 is not an accepted paper size.
    QVERIFY(!doc.setPaperSize(99));
    // 0 means no table was made: zero rows are refused, and so are 64 columns.
    QCOMPARE(doc.addTable(0, 3), 0);
    QCOMPARE(doc.addTable(1, 64), 0);
    doc.setView(DocxDocument::View::Footer);
    // Tables and page breaks are refused while the footer view is current.
    QCOMPARE(doc.addTable(1, 1), 0);
    QVERIFY(!doc.insertPageBreak());
    doc.setView(DocxDocument::View::MainText);
    // Back in the main text, the first table made is number 1.
    QCOMPARE(doc.addTable(2, 2), 1);
    QVERIFY(!doc.setCellText(1, 3, 1, QStringLiteral("x")));
    // The message names the failing cell as (row, column).
    QVERIFY2(doc.errorString().contains("(3, 1)"), qPrintable(doc.errorString()));
    // There is no table 2.
    QVERIFY(!doc.setCellText(2, 1, 1, QStringLiteral("x")));
    QVERIFY(!doc.setTableBorders(0, DocxDocument::Border::Single, DocxDocument::Border::Single));
    // A save into a folder that is not there fails and leaves nothing.
    const QString missing = m_dir.filePath(QStringLiteral("missing/doc.docx"));
    QVERIFY(!doc.saveAs(missing));
    QVERIFY(doc.errorString().contains(missing));
    QVERIFY(!QFile::exists(missing));
}

void TestDocxDocument::textXmlCannotHoldIsLeftOut()
{
    DocxDocument doc;
    // A name of the extension planes (two UTF-16 units) is kept whole; a lone
    // half of one, like the non-characters, cannot be written.
    doc.typeText(QStringLiteral("a\x01"
                                "b\tc<&>\"\U00020000")
                 + QChar(0xD840) + QChar(0xFFFE) + u'd');
    // The vertical tab \x0B is dropped and \r splits the cell into two paragraphs, xy and z.
    const int table = doc.addTable(1, 1);
    doc.setCellText(table, 1, 1, QStringLiteral("x\x0By\rz"));
    const QString file = m_dir.filePath(QStringLiteral("control.docx"));
    QVERIFY(doc.saveAs(file));
    const XmlElement body = part(file, "word/document.xml").child("w:body");
    QVERIFY(!body.name.isEmpty());
    // \x01, the lone surrogate and U+FFFE are gone, while \t became a w:tab and not text. The
    // literal is split after \x01 so the hex escape does not take in the following b.
    QCOMPARE(body.child("w:p").allText(), QStringLiteral("abc<&>\"\U00020000d"));
    QCOMPARE(body.child("w:p").all("w:tab").size(), 1);
    QStringList cellParagraphs;
    for (const XmlElement &p : body.all("w:tc").value(0).childrenNamed("w:p"))
        cellParagraphs << p.allText();
    QCOMPARE(cellParagraphs, QStringList({"xy", "z"}));
}

void TestDocxDocument::makeVisibleWritesUnderTempAndOpens()
{
    // TestAppDir gives a fresh application folder, and the opener records each path passed to it.
    TestAppDir app;
    QVERIFY(app.isValid());
    TestDocumentOpener opener;
    DocxDocument doc;
    doc.typeText(QStringLiteral("通知"));
    // makeVisible saves under the application's temp folder with a .docx name and passes that path
    // to the opener once.
    QVERIFY2(doc.makeVisible(), qPrintable(doc.errorString()));
    QCOMPARE(opener.opened().size(), 1);
    const QString path = opener.opened().front();
    QVERIFY2(path.startsWith(app.file("temp/")) && path.endsWith(".docx"), qPrintable(path));
    QCOMPARE(part(path, "word/document.xml").child("w:body").child("w:p").allText(), QStringLiteral("通知"));
}

QTEST_GUILESS_MAIN(TestDocxDocument)
#include "tst_docxdocument.moc"
