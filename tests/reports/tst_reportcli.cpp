/*
 * Runs the kvam-cli program as a separate process against one shared application directory and
 * checks the files and exit codes it produces. initTestCase fills that directory once with three
 * applicants and a program condition that selects 乙; every test then calls cli(), which starts the
 * program with --dir, and reads the .xlsx or .docx output through the zip and XML helpers. The
 * tests cover the list and roster commands, with the program's own condition or a GBK condition
 * file, the order of entries in a notice, exit code 2 with a usage text for wrong arguments, and
 * exit code 1 for an unknown unit.
 */
#include "ReportFixture.h"
#include "support/OfficeReading.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace kvam;
using namespace kvam::test;

namespace {

// exitCode stays -1 and err stays empty when the process does not finish, so any expected exit
// code then fails.
struct Run {
    int exitCode = -1;
    QString err;
};

Run cli(const QString &dir, const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(KVAM_APP_DIR "/kvam-cli"), QStringList{"--dir", dir} + args);
    // Waits up to 60 seconds; a process that has not finished by then, or did not start, gives the
    // default Run.
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

// Collects the text of each w:p child of the document body, in document order.
QStringList paragraphTexts(const QString &file)
{
    QStringList texts;
    for (const XmlElement &p : parseXml(zipEntry(file, "word/document.xml")).child("w:body").childrenNamed("w:p"))
        texts << p.allText();
    return texts;
}

} // namespace

class TestReportCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void listAndRosterOfTheCondition_data();
    void listAndRosterOfTheCondition();
    void noticeTicksInListOrder();
    void wrongUsage_data();
    void wrongUsage();
    void unknownSupervisingUnit();

private:
    // Created in initTestCase so that every test function sees the same applicants and condition.
    std::unique_ptr<TestAppDir> m_dir;
    QTemporaryDir m_out;
};

void TestReportCli::initTestCase()
{
    m_dir = std::make_unique<TestAppDir>();
    QVERIFY(addApplicant(*m_dir, "1", "甲"));
    QVERIFY(addApplicant(*m_dir, "2", "乙", {{"z_bz", "另一批"}}));
    // Only 丙 has this second-level supervising unit and this declared level; 甲 and 乙 keep the
    // defaults of addApplicant.
    QVERIFY(addApplicant(*m_dir, "3", "丙", {{"z_erjzgbm", "1101100100000000"}, {"z_sbdj", 3}}));
    // The program's own condition, used when no condition file is given, selects only 乙.
    m_dir->writeCondition({"(z_bz = \"另一批\")"});
}

void TestReportCli::listAndRosterOfTheCondition_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("conditionFile");
    QTest::addColumn<QString>("listed");
    QTest::newRow("list, the program's condition") << "list-xlsx"
                                                   << ""
                                                   << "乙";
    QTest::newRow("list, a condition file") << "list-xlsx"
                                            << "mine.sql"
                                            << "甲";
    QTest::newRow("roster, the program's condition") << "roster"
                                                     << ""
                                                     << "乙";
    QTest::newRow("roster, a condition file") << "roster"
                                              << "mine.sql"
                                              << "甲";
}

void TestReportCli::listAndRosterOfTheCondition()
{
    QFETCH(QString, command);
    QFETCH(QString, conditionFile);
    QFETCH(QString, listed);
    QStringList args{command};
    if (!conditionFile.isEmpty()) {
        QFile f(m_out.filePath(conditionFile));
        // The condition file is written in GBK with a CRLF line end and selects 甲 in place of the
        // program's condition.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("(z_xm = \"\xbc\xd7\")\r\n") > 0); // 甲 in GBK
        args << "--condition-file" << f.fileName();
    }
    const QString out = m_out.filePath(command == "roster" ? "out.docx" : "out.xlsx");
    // Removing an earlier output first keeps a file left by a previous data row from passing the
    // checks.
    QFile::remove(out);
    const Run run = cli(m_dir->path(), args << out);
    QCOMPARE(run.exitCode, 0);
    if (command == "roster") {
        // In the roster, the second table's second row holds the record; its text starts with the
        // serial number 1 followed by the name.
        const QString text =
            parseXml(zipEntry(out, "word/document.xml")).all("w:tbl").value(1).all("w:tr").value(1).allText();
        QCOMPARE(text.left(2), "1" + listed);
    } else {
        const QList<XmlElement> rows = parseXml(zipEntry(out, "xl/worksheets/sheet1.xml")).all("row");
        // The heading row plus exactly one selected record.
        QCOMPARE(rows.size(), 2);
        // The constant-memory workbook keeps its texts in the cells.
        QCOMPARE(rows[1].child("c").allText(), listed);
    }
    // Nothing is left under temp/ for kvam-cli.
    QVERIFY(QDir(m_dir->file("temp")).isEmpty());
}

void TestReportCli::noticeTicksInListOrder()
{
    const QString out = m_out.filePath("notice.docx");
    // Asked for in another order, ticked in the order the lists offer.
    const Run run = cli(m_dir->path(), {"notice", "--unit", "1101000000000000", "--units",
                                        "1101100200000000,1101100100000000", "--series", "01", "--levels", "3,2", out});
    QCOMPARE(run.exitCode, 0);
    QStringList seen;
    // Only the notice titles, which start with "关于", and the per-level count lines, which contain
    // "名):", are compared.
    for (const QString &line : paragraphTexts(out)) {
        if (line.startsWith(QStringLiteral("关于")) || line.contains(QStringLiteral("名):")))
            seen << line;
    }
    // 甲 (jia) comes before 乙 (yi) in pinyin order, after it in code points.
    QCOMPARE(seen, (QStringList{"关于丙等1名同志工程技术人员专业技术职务任职资格的通知",
                                "副高级(0名):", "中级(1名):", "关于甲等2名同志工程技术人员专业技术职务任职资格的通知",
                                "副高级(2名):", "中级(0名):"}));
}

void TestReportCli::wrongUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("list without output") << QStringList{"list-xlsx"};
    QTest::newRow("roster with an unknown option") << QStringList{"roster", "--every", "x.docx"};
    QTest::newRow("roster, two selections") << QStringList{"roster", "--all", "--condition-file", "c.sql", "x.docx"};
    QTest::newRow("notice without unit") << QStringList{"notice", "x.docx"};
    QTest::newRow("notice, a unit not offered")
        << QStringList{"notice", "--unit", "1101000000000000", "--units", "1101100120010000", "x.docx"};
    QTest::newRow("notice, a level not offered")
        << QStringList{"notice", "--unit", "1101000000000000", "--levels", "9", "x.docx"};
}

void TestReportCli::wrongUsage()
{
    QFETCH(QStringList, args);
    const Run run = cli(m_dir->path(), args);
    // Wrong arguments end with exit code 2 and a usage text on standard error.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("usage:"), qPrintable(run.err));
    // No output file is created in the application directory for any of these argument lists.
    QVERIFY(!QFile::exists(m_dir->file("x.docx")));
}

void TestReportCli::unknownSupervisingUnit()
{
    const Run run = cli(m_dir->path(), {"notice", "--unit", "9999000000000000", m_out.filePath("none.docx")});
    // An unknown unit is an input error, exit code 1, which is kept apart from the usage code 2,
    // and no output file is written.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith(QStringLiteral("错误: 以下情况导致输入错误:")), qPrintable(run.err));
    QVERIFY(!QFile::exists(m_out.filePath("none.docx")));
}

QTEST_MAIN(TestReportCli)
#include "tst_reportcli.moc"
