/*
 * Tests the globals of untGlobal: paths derived from the program file, IsInvalidDate's parsing,
 * the error and import logs, the query condition file and column widths. Tests that write files
 * point InitGlobals at a program file in a fresh temporary folder, so the logs land there. TestUi
 * captures what would reach the clerk.
 */
#include "app/untGlobal.h"
#include "platform/GbkText.h"
#include "support/TestUi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kvam;

class TestGlobals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void derivesPathsFromTheProgramFile();
    void isInvalidDate_data();
    void isInvalidDate();
    void logErrorCreatesThenAppends();
    void logErrorStillShowsWhenTheLogCannotBeWritten();
    void importLogsAreNeverReplaced();
    void logLinesAreOneRecordEach();
    void resetQueryConditionSelectsNothing();
    void autoFitCountsGbkBytes();
};

static QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestGlobals::derivesPathsFromTheProgramFile()
{
    InitGlobals(QStringLiteral("/x/y/prog"));
    QCOMPARE(AppDir, QStringLiteral("/x/y"));
    QCOMPARE(ConnectionString, QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/y/data/kvam.mdb;"
                                              "Mode=Share Deny None;Persist Security Info=False"));
    QCOMPARE(DataSourceOf(ConnectionString), QStringLiteral("/x/y/data/kvam.mdb"));
    QCOMPARE(QueryConFile, QStringLiteral("/x/y/querycon.sql"));
    QVERIFY(ExportAll);
    QCOMPARE(DefaultDate, QDate(2000, 1, 1));
    // The search starts at the second-to-last character, so a trailing
    // separator is not the one that counts.
    QCOMPARE(AppDirOf(QStringLiteral("D:\\x\\y\\prog.exe")), QStringLiteral("D:\\x\\y"));
    QCOMPARE(AppDirOf(QStringLiteral("/x/y/")), QStringLiteral("/x"));
}

void TestGlobals::isInvalidDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<QDate>("date");
    // An invalid text must leave the date untouched, still the 1111-01-01 it starts as; a valid
    // one sets the parsed date.
    const QDate unchanged(1111, 1, 1);
    QTest::newRow("dashes") << "2008-10-14" << false << QDate(2008, 10, 14);
    QTest::newRow("eight digits") << "20081014" << false << QDate(2008, 10, 14);
    QTest::newRow("six digits with a leading zero") << "081014" << true << unchanged;
    QTest::newRow("six digits") << "991231" << false << QDate(1999, 12, 31);
    QTest::newRow("two-digit year with dashes") << "08-10-14" << false << QDate(2008, 10, 14);
    QTest::newRow("slashes read as year/month/day") << "2008/10/14" << false << QDate(2008, 10, 14);
    QTest::newRow("no leading zeros") << "2008-1-4" << false << QDate(2008, 1, 4);
    QTest::newRow("impossible day") << "2008-02-30" << true << unchanged;
    QTest::newRow("both separators") << "2008-10/14" << true << unchanged;
    QTest::newRow("words") << "yesterday" << true << unchanged;
    QTest::newRow("digits with a blank") << "2008101 4" << true << unchanged;
    QTest::newRow("month first with slashes is no date here") << "10/14/2008" << true << unchanged;
}

void TestGlobals::isInvalidDate()
{
    QFETCH(QString, text);
    QFETCH(bool, invalid);
    QFETCH(QDate, date);
    QDate result(1111, 1, 1);
    QCOMPARE(IsInvalidDate(text, result), invalid);
    QCOMPARE(result, date);

    // Empty text counts as valid and sets today's date.
    QDate today;
    QVERIFY(!IsInvalidDate(QString(), today));
    QCOMPARE(today, QDate::currentDate());
}

void TestGlobals::logErrorCreatesThenAppends()
{
    QTemporaryDir dir;
    InitGlobals(dir.filePath(QStringLiteral("kvam")));
    test::TestUi ui;
    // An entry is the message, a lone CR, a marker and the error, ended by CRLF, in GBK; the
    // second call appends to the file the first one created.
    LogError(QStringLiteral("链接数据库失败"), QStringLiteral("unable to open"));
    LogError(QStringLiteral("更新出错"), QStringLiteral("disk I/O error"));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("error.log"))),
             toGbk(QStringLiteral("链接数据库失败\r错误发生在：unable to open\r\n"
                                  "更新出错\r错误发生在：disk I/O error\r\n")));
    // Each LogError also shows its message, as an error box.
    QCOMPARE(ui.messages().size(), 2);
    QCOMPARE(ui.last().text, QStringLiteral("更新出错"));
    QCOMPARE(ui.last().caption, QStringLiteral("错误"));
    QCOMPARE(ui.last().icon, MsgIcon::Error);
}

void TestGlobals::logErrorStillShowsWhenTheLogCannotBeWritten()
{
    // The folder does not exist, so the log cannot be written, yet the message is still shown.
    InitGlobals(QStringLiteral("/nonexistent/dir/kvam"));
    test::TestUi ui;
    LogError(QStringLiteral("更新出错"), QStringLiteral("x"));
    QCOMPARE(ui.texts(), QStringList{QStringLiteral("更新出错")});
}

void TestGlobals::importLogsAreNeverReplaced()
{
    QTemporaryDir dir;
    InitGlobals(dir.filePath(QStringLiteral("kvam")));
    QVERIFY(CreateWorkingDirectories());
    const QString first = WriteImportLog(QStringLiteral("/some/where/市局.ps"), {QStringLiteral("第一次")});
    const QString second = WriteImportLog(QStringLiteral("市局.ps"), {QStringLiteral("第二次")});
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Only the package's file name is kept, and a second log of the same package on the same day
    // gets (2) before the extension.
    QCOMPARE(first, dir.filePath(QStringLiteral("log/%1文件[市局.ps]的导入日志.log").arg(day)));
    QCOMPARE(second, dir.filePath(QStringLiteral("log/%1文件[市局.ps]的导入日志(2).log").arg(day)));
    QCOMPARE(readAll(first), toGbk(QStringLiteral("第一次\r\n")));
    QCOMPARE(readAll(second), toGbk(QStringLiteral("第二次\r\n")));

    // With the log folder gone the write fails: the returned path is empty and error says why.
    QDir(dir.path()).rmdir(QStringLiteral("log"));
    QDir(dir.filePath(QStringLiteral("log"))).removeRecursively();
    QString error;
    QVERIFY(WriteImportLog(QStringLiteral("b.ps"), {QStringLiteral("x")}, &error).isEmpty());
    QVERIFY(!error.isEmpty());
}

// Text from packages reaches both logs: a line ends only where the program
// ends it, and nothing in it can steer a terminal that shows the log.
void TestGlobals::logLinesAreOneRecordEach()
{
    QTemporaryDir dir;
    InitGlobals(dir.filePath(QStringLiteral("kvam")));
    QVERIFY(CreateWorkingDirectories());
    // In the file name the escape and the newline become underscores. In the log, CR, LF and other
    // control characters are written as escapes such as \r, \n and \x1b, so each item stays one
    // line.
    const QString log = WriteImportLog(QStringLiteral("a\x1b[2J\nb.ps"), {QStringLiteral("1-甲\r\n共新增人员999名."),
                                                                          QStringLiteral("2-乙\x1b]0;x\x07")});
    QCOMPARE(QFileInfo(log).fileName(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                                            + QStringLiteral("文件[a_[2J_b.ps]的导入日志.log"));
    QCOMPARE(readAll(log), toGbk(QStringLiteral("1-甲\\r\\n共新增人员999名.\r\n2-乙\\x1b]0;x\\x07\r\n")));

    // The message's LF and CRLF each become one CR, while the error's breaks and escape character
    // are written escaped, as in the import log.
    AppendErrorLog(QStringLiteral("证件号码为:1\n姓名为:甲\r\n共新增"),
                   QStringLiteral("no such column: z\x1b[31m\r\nx"));
    // The lines of a message are parted by a lone CR, as the parts of an entry.
    QCOMPARE(
        readAll(dir.filePath(QStringLiteral("error.log"))),
        toGbk(QStringLiteral("证件号码为:1\r姓名为:甲\r共新增\r错误发生在：no such column: z\\x1b[31m\\r\\nx\r\n")));
}

void TestGlobals::resetQueryConditionSelectsNothing()
{
    QTemporaryDir dir;
    InitGlobals(dir.filePath(QStringLiteral("kvam")));
    QVERIFY(ResetQueryCondition());
    // The condition 1=0, ended by CRLF, is never true, so the stored condition selects no record.
    QCOMPARE(readAll(QueryConFile), QByteArray("1=0\r\n"));
}

// Widths are 10 px per GBK byte of the widest of title and cells. The phone cell counts without
// its blanks, 11 digits for 110 px, and x alone gives 10.
void TestGlobals::autoFitCountsGbkBytes()
{
    // Two Chinese characters of title, three in the first row: 6 bytes, 60 px.
    QCOMPARE(AutoFitWidths({QStringLiteral("姓名"), QStringLiteral("z_dh1"), QStringLiteral("x")},
                           {QStringLiteral("王小明"), QStringLiteral("  13912345678  ")}),
             QList<int>({60, 110, 10}));
}

QTEST_GUILESS_MAIN(TestGlobals)
#include "tst_globals.moc"
