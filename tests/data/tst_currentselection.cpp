/*
 * Checks that every way the application reads the current selection in querycon.sql picks the same
 * people or refuses with the same message. The readers are the grid model, the exported package,
 * the xlsx record list, the docx roster and kvam-cli query. initTestCase seeds five applicants
 * once into a shared TestAppDir. Each data row writes one condition, runs all five readers and
 * compares each Reading with the expected names and refusal. Readers that write files put them in
 * m_out and parse their own output format back into a list of names. The roster is compared
 * against the passed subset; the others are compared against the full expected list.
 */
#include "app/untGlobal.h"
#include "data/Database.h"
#include "data/GrxxQueryModel.h"
#include "data/untDataM.h"
#include "exchange/ExportJob.h"
#include "reports/RecordListExport.h"
#include "reports/ReportFixture.h"
#include "reports/Roster.h"
#include "support/OfficeReading.h"
#include "support/ReportedOutcome.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace kvam;
using namespace kvam::test;

// Every reader of the current selection, against conditions written by hand
// or by an attacker: they all select the same records, or all refuse the
// condition with the same message.
class TestCurrentSelection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyReaderAgrees_data();
    void everyReaderAgrees();
    void expressionStandsInParentheses();

private:
    // The names each reader selects, or its message when it refuses.
    struct Reading {
        // Names as each reader prints them, in that reader's own order.
        QStringList names;
        // Empty when the reader accepted the condition, which is what rows expecting a selection
        // compare against.
        QString refusal;
    };
    Reading grid();
    Reading package();
    Reading recordList();
    Reading roster();
    Reading cliQuery();

    // Created in initTestCase and deleted in cleanupTestCase. Every data row shares it and
    // overwrites its condition file.
    TestAppDir *m_dir = nullptr;
    // Holds the output files of the package, record list and roster readers. Each reader removes
    // its previous file before writing.
    QTemporaryDir m_out;
};

// Takes its own copy so comparisons ignore the order each reader uses.
static QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

void TestCurrentSelection::initTestCase()
{
    m_dir = new TestAppDir;
    QVERIFY(m_dir->isValid());
    struct Person {
        const char *zjhm, *xm;
        int xb, shbz, sbdj;
    };
    // Fields are z_zjhm, name, z_xb, z_shbz and z_sbdj, and the expected sets below follow from
    // them. For example, z_xb = 2 picks 乙 and 丙, and z_sbdj = 1 picks 甲 and 乙.
    const Person people[] = {
        {"1", "甲", 1, 1, 1}, {"2", "乙", 2, 0, 1}, {"3", "丙", 2, 1, 2}, {"4", "丁", 1, 1, 2}, {"5", "戊", 1, 0, 2},
    };
    for (const Person &p : people)
        QVERIFY(addApplicant(*m_dir, p.zjhm, p.xm, {{"z_xb", p.xb}, {"z_shbz", p.shbz}, {"z_sbdj", p.sbdj}}));
    QVERIFY(loadDisplayNames(*m_dir));
}

void TestCurrentSelection::cleanupTestCase() { delete m_dir; }

TestCurrentSelection::Reading TestCurrentSelection::grid()
{
    TestUi ui;
    TDataM dm;
    dm.DataModuleCreate();
    Reading reading;
    // A refused condition shows up as a failed open, and the message kept in failure() is the
    // refusal.
    if (!dm.OpenGrxxTable()) {
        reading.refusal = dm.failure().message;
        return reading;
    }
    GrxxQueryModel *model = dm.qryGrxx();
    // Loads every page before reading, since after opening the model holds only its first page.
    if (!model->loadRows(0, model->rowCount() - 1, &reading.refusal))
        return reading;
    for (int row = 0; row < model->rowCount(); ++row)
        reading.names << model->value(row, model->columnIndex(QStringLiteral("z_xm"))).toString();
    return reading;
}

TestCurrentSelection::Reading TestCurrentSelection::package()
{
    TestUi ui;
    const QString file = m_out.filePath(QStringLiteral("selection.ps"));
    QFile::remove(file);
    const ExportOutcome outcome = exportPackage(file, false, QueryConFile);
    Reading reading;
    if (!outcome.ok) {
        reading.refusal = outcome.message;
        return reading;
    }
    const QString database = m_out.filePath(QStringLiteral("selection.mdb"));
    QFile unpacked(database);
    // The package is a zip, so its kvam.mdb entry is written to disk to open it as a SQLite file.
    // An empty or absent entry yields a refusal no data row expects, so the check fails showing
    // it.
    if (!unpacked.open(QIODevice::WriteOnly) || unpacked.write(zipEntry(file, QStringLiteral("kvam.mdb"))) <= 0)
        return {{}, QStringLiteral("no database in the package")};
    unpacked.close();
    {
        // The inner scope ends the query and the database handle before closeSqlite drops the
        // named connection.
        QSqlDatabase db = openSqlite(QStringLiteral("selection-package"), database, {.readOnly = true});
        QSqlQuery query(db);
        query.exec(QStringLiteral("select trim(z_xm) from grjbxx00"));
        while (query.next())
            reading.names << query.value(0).toString();
    }
    closeSqlite(QStringLiteral("selection-package"));
    return reading;
}

TestCurrentSelection::Reading TestCurrentSelection::recordList()
{
    TestUi ui;
    TestProgress progress;
    const QString file = m_out.filePath(QStringLiteral("list.xlsx"));
    QFile::remove(file);
    // A failed export reports through the UI, so the refusal is every UI text joined with '|'.
    if (test::reported(exportRecordList(QueryConFile, file)) == ReportEnd::Failed)
        return {{}, ui.texts().join(u'|')};
    QStringList shared;
    // String cells hold an index into this shared-strings list rather than the text itself.
    for (const XmlElement &si : parseXml(zipEntry(file, QStringLiteral("xl/sharedStrings.xml"))).all("si"))
        shared << si.allText();
    Reading reading;
    // Column A holds the name; row 1 the headings.
    for (const XmlElement &c : parseXml(zipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml"))).all("c")) {
        const QString ref = c.attribute("r");
        static const QRegularExpression firstColumn(QStringLiteral("^A[0-9]+$"));
        // Only column A cells past the heading count, e.g. A2 and A17 but not A1 or B2.
        if (!firstColumn.match(ref).hasMatch() || ref == QStringLiteral("A1"))
            continue;
        // A cell with t="s" and <v>2</v> yields shared[2]; other cells carry their text inline.
        reading.names << (c.attribute("t") == QStringLiteral("s") ? shared.value(c.child("v").text.toInt())
                                                                  : c.allText());
    }
    return reading;
}

TestCurrentSelection::Reading TestCurrentSelection::roster()
{
    TestUi ui;
    TestProgress progress;
    const QString file = m_out.filePath(QStringLiteral("roster.docx"));
    QFile::remove(file);
    if (test::reported(buildRoster(QueryConFile, file)) == ReportEnd::Failed)
        return {{}, ui.texts().join(u'|')};
    const QList<XmlElement> tables =
        parseXml(zipEntry(file, QStringLiteral("word/document.xml"))).child("w:body").childrenNamed("w:tbl");
    Reading reading;
    // The list: a heading row, then one row a person, the name after the number.
    const QList<XmlElement> rows = tables.value(1).childrenNamed("w:tr");
    // r starts at 1 to skip the heading row, and cell 1 holds the name after the number cell.
    for (qsizetype r = 1; r < rows.size(); ++r)
        reading.names << rows.at(r).childrenNamed("w:tc").value(1).allText();
    return reading;
}

TestCurrentSelection::Reading TestCurrentSelection::cliQuery()
{
    QProcess p;
    p.start(QStringLiteral(KVAM_APP_DIR "/kvam-cli"),
            {QStringLiteral("--dir"), m_dir->path(), QStringLiteral("query")});
    p.waitForFinished(60000);
    // A refusal is printed on standard error after 错误: and a space. Those four characters are cut
    // so the text compares with the other readers' messages.
    if (p.exitCode() != 0) {
        const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return {{}, err.startsWith(QStringLiteral("错误: ")) ? err.mid(4) : err};
    }
    // SkipEmptyParts drops the empty piece after the final line end.
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The first line is the header, and the position of z_xm in it locates the name in each row.
    const qsizetype name = lines.takeFirst().split(u'\t').indexOf(QStringLiteral("z_xm"));
    Reading reading;
    for (const QString &line : lines)
        reading.names << line.split(u'\t').value(name);
    return reading;
}

void TestCurrentSelection::everyReaderAgrees_data()
{
    QTest::addColumn<QStringList>("condition");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("refusal");
    // %1 takes the reason each refused row gives.
    const QString invalid = QStringLiteral("查询条件文件querycon.sql中的条件无效（%1），请重新定制查询");

    // Hand-written, without parentheses: under "and not" only its first
    // term used to be negated.
    QTest::newRow("AND and OR without parentheses")
        << QStringList{"z_xm = \"nobody\" AND z_shbz = 1 OR 1=0"} << QStringList{} << QString();
    // The whole condition is wrapped in parentheses, so OR 1=1 selects all five. The roster still
    // lists only its three who passed.
    QTest::newRow("OR 1=1 after the roster's own rule")
        << QStringList{"(z_xm = \"nobody\") OR 1=1"} << QStringList{"甲", "乙", "丙", "丁", "戊"} << QString();
    // What the builder wrote for the connector ") AND 1=0 OR (".
    QTest::newRow("connector that closed the builder's parenthesis")
        << QStringList{"(", " (z_xb = 1) ) AND 1=0 OR ( ", " (z_xb = 2)", ")"} << QStringList{"乙", "丙"} << QString();
    // What the builder wrote for the level code "1)) AND 1=0 OR ((z_sbdj=1".
    QTest::newRow("level code from a hostile code package")
        << QStringList{"(", " (z_sbdj =1)) AND 1=0 OR ((z_sbdj=1)", ")"} << QStringList{"甲", "乙"} << QString();
    // The line comment ends with its line, and the closing parenthesis comes on a line of its own,
    // so the condition stays in force.
    QTest::newRow("line comment") << QStringList{"(z_xb = 2) -- women only"} << QStringList{"乙", "丙"} << QString();
    QTest::newRow("block comment") << QStringList{"(z_xb = 2) /* women */ OR z_xm = \"甲\""}
                                   << QStringList{"甲", "乙", "丙"} << QString();
    // Quotes, the semicolon, the parenthesis and the comment opener inside string literals are
    // text, not syntax. No name equals either literal, so all five are selected.
    QTest::newRow("quote, semicolon and parenthesis inside a literal")
        << QStringList{"z_xm <> \"a;)\" AND z_xm <> 'b /*'"} << QStringList{"甲", "乙", "丙", "丁", "戊"} << QString();
    QTest::newRow("unclosed comment") << QStringList{"(z_xb = 2) /* women"} << QStringList{}
                                      << invalid.arg("注释“/*”没有结束");
    QTest::newRow("second statement") << QStringList{"(z_xb = 2); delete from grjbxx00"} << QStringList{}
                                      << invalid.arg("有分号“;”，只能有一个条件");
    QTest::newRow("parenthesis closed early")
        << QStringList{"1=0) OR (1=1"} << QStringList{} << invalid.arg("右括号多于左括号");
    QTest::newRow("unclosed quote") << QStringList{"(z_xm = \"甲)"} << QStringList{}
                                    << invalid.arg("引号或方括号没有结束");
    QTest::newRow("no such column") << QStringList{"(z_nosuch = 1)"} << QStringList{}
                                    << invalid.arg("数据库不能执行此条件");
    // The parentheses balance, but ORDER BY cannot stand inside the parentheses the condition is
    // wrapped in, so the database refuses it.
    QTest::newRow("order by inside") << QStringList{"1=1 ORDER BY z_xm"} << QStringList{}
                                     << invalid.arg("数据库不能执行此条件");
    QTest::newRow("only a comment") << QStringList{"-- nothing"} << QStringList{} << invalid.arg("没有条件");
}

void TestCurrentSelection::everyReaderAgrees()
{
    QFETCH(QStringList, condition);
    QFETCH(QStringList, selected);
    QFETCH(QString, refusal);
    m_dir->writeCondition(condition);

    // The roster lists only those who passed the qualification review.
    QStringList passed;
    // These are exactly the people with z_shbz = 1. For example, the women row 乙, 丙 leaves only 丙
    // for the roster.
    for (const QString &name : selected) {
        if (name == QStringLiteral("甲") || name == QStringLiteral("丙") || name == QStringLiteral("丁"))
            passed << name;
    }
    // The readers run in this order on the same condition file. The first four run in this
    // process, the last as a separate program.
    const std::pair<const char *, Reading> readings[] = {
        {"grid", grid()},     {"package", package()},         {"record list", recordList()},
        {"roster", roster()}, {"kvam-cli query", cliQuery()},
    };
    for (const auto &[reader, reading] : readings) {
        QVERIFY2(reading.refusal == refusal,
                 qPrintable(QString::fromLatin1(reader) + QStringLiteral(": ") + reading.refusal));
        // Only the roster narrows the selection, to those who passed.
        const QStringList expected = qstrcmp(reader, "roster") == 0 ? passed : selected;
        QVERIFY2(sorted(reading.names) == sorted(expected),
                 qPrintable(QString::fromLatin1(reader) + QStringLiteral(": ") + reading.names.join(u',')));
    }
}

void TestCurrentSelection::expressionStandsInParentheses()
{
    // The lines get a "(" line before them and a ")" line after them, so the trailing OR joins
    // only the two terms inside.
    const CurrentSelection selection = CurrentSelection::fromLines({"a = 1 OR", "b = 2"});
    QVERIFY(selection.isValid());
    QCOMPARE(selection.expressionLines(), (QStringList{"(", "a = 1 OR", "b = 2", ")"}));
    QCOMPARE(CurrentSelection::everyRecord().expressionLines(), (QStringList{"(", " 1=1 ", ")"}));
    const CurrentSelection large = [this] {
        QFile file(m_out.filePath(QStringLiteral("large.sql")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(2 << 20, ' ') + "1=1");
        file.close();
        return CurrentSelection::fromFile(file.fileName());
    }();
    QCOMPARE(large.fault(), CurrentSelection::Fault::Invalid);
    QCOMPARE(large.message(), QStringLiteral("查询条件文件large.sql中的条件无效（文件过大），请重新定制查询"));
}

QTEST_MAIN(TestCurrentSelection)
#include "tst_currentselection.moc"
