/*
 * Tests of merging packages into the main database. Each test builds a small package in a
 * temporary folder, either with test::makePackage or with test::makePackageDatabase followed by
 * writePackage. It then runs test::runImport and checks the ImportOutcome counters, the stored
 * values and the lines of the import log. Most log checks start at index 4, skipping the four
 * connection lines that a package with nothing to merge logs on its own. The last two tests go
 * through importPackages with several files and then build importClosingMessage from the results.
 */
#include "PackageFixture.h"
#include "exchange/PackageRuns.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QDir>
#include <QTemporaryDir>

using namespace kvam;
using test::Person;

// Merging packages into the main database: matching, flags, counters,
// lists and logs, stops, and more than one package.
class TestPackageImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void updatedRecordKeepsOrTakesFlags_data();
    void updatedRecordKeepsOrTakesFlags();
    void newRecordTakesFlagsFromSource_data();
    void newRecordTakesFlagsFromSource();
    void valuesTravelUnchanged();
    void onlyPassedRecordsUnlessAllAsked_data();
    void onlyPassedRecordsUnlessAllAsked();
    void twoRecordsOfOneNumberAddThenUpdate();
    void numbersMatchExactlyAndEmptyOnesAreRefused();
    void numbersMatchInTheirStoredForm();
    void recordThatCannotBeStoredCountsOnlyAsNotImported();
    void packageWithoutAdmittedRecordsLogsConnectionsOnly();
    void stopAfterSomeRecords_data();
    void stopAfterSomeRecords();
    void packagesMergeInOrderEachWithItsLog();
    void failedPackageIsReportedAndTheNextGoesOn();

private:
    // Every package of the test object is placed in the one temporary folder, and the same names
    // such as p.ps are used again from test to test.
    QString package(const QString &name) const { return m_packages.filePath(name); }

    QTemporaryDir m_packages;
};

void TestPackageImport::init()
{
    // These global import options are reset before each test, so options set by an earlier run do
    // not carry over.
    ImportRejected = false;
    ImportUpdateStatus = false;
}

void TestPackageImport::updatedRecordKeepsOrTakesFlags_data()
{
    QTest::addColumn<bool>("updateStatus");
    QTest::addColumn<QString>("alter");
    QTest::addColumn<QStringList>("flags");

    // Stored flags are 1,1,1 and the package brings 1,0,0. Without update-status the stored flags
    // stay. With update-status they are taken from the source, except z_zkbz when the package has
    // no column of exactly that name. The uppercase rename shows that column names are matched
    // case-sensitively.
    const QString oldPackage = "ALTER TABLE grjbxx00 DROP COLUMN z_zkbz";
    QTest::newRow("kept") << false << QString() << QStringList{"1", "1", "1"};
    QTest::newRow("kept, old package") << false << oldPackage << QStringList{"1", "1", "1"};
    QTest::newRow("taken") << true << QString() << QStringList{"1", "0", "0"};
    QTest::newRow("taken, old package keeps zkbz") << true << oldPackage << QStringList{"1", "0", "1"};
    QTest::newRow("taken, Z_ZKBZ is not z_zkbz")
        << true << "ALTER TABLE grjbxx00 RENAME COLUMN z_zkbz TO Z_ZKBZ" << QStringList{"1", "0", "1"};
}

void TestPackageImport::updatedRecordKeepsOrTakesFlags()
{
    QFETCH(bool, updateStatus);
    QFETCH(QString, alter);
    QFETCH(QStringList, flags);

    test::TestAppDir dir;
    // The values line up with the columns checked below: number, z_xm, the three flags, z_bz and
    // z_csrq. The package row leaves the birth date as a null QVariant.
    QVERIFY(test::insertPeople(dir.db(), {{"110101198001010011", "旧名", 1, 1, 1, "旧备注", "1980-01-01"}}));
    QVERIFY(test::makePackage(package("p.ps"), {{"110101198001010011", "新名", 1, 0, 0, "新备注", QVariant()}},
                              alter.isEmpty() ? QStringList{} : QStringList{alter}));

    // All-records is off, and update-status comes from the row.
    const ImportOutcome outcome = test::runImport(package("p.ps"), {false, updateStatus});
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.updated, 1);
    QCOMPARE(outcome.added, 0);
    QCOMPARE(test::valuesOf(dir.db(), "110101198001010011", "z_shbz, z_psbz, z_zkbz"), flags);
    // Every copied column takes the source's value, NULL included.
    QCOMPARE(test::valuesOf(dir.db(), "110101198001010011", "z_xm, z_bz, z_csrq"),
             (QStringList{"新名", "新备注", "NULL"}));
}

void TestPackageImport::newRecordTakesFlagsFromSource_data()
{
    QTest::addColumn<bool>("updateStatus");
    QTest::addColumn<bool>("sourceHasZkbz");
    QTest::addColumn<QStringList>("flags");

    // A new record takes the source's flags whatever update-status says. When the source has no
    // z_zkbz, that column is left NULL in the new record.
    QTest::newRow("update status off") << false << true << QStringList{"1", "0", "0"};
    QTest::newRow("update status on") << true << true << QStringList{"1", "0", "0"};
    QTest::newRow("old package: zkbz unset") << false << false << QStringList{"1", "0", "NULL"};
}

void TestPackageImport::newRecordTakesFlagsFromSource()
{
    QFETCH(bool, updateStatus);
    QFETCH(bool, sourceHasZkbz);
    QFETCH(QStringList, flags);

    test::TestAppDir dir;
    QStringList alter;
    if (!sourceHasZkbz)
        alter << QStringLiteral("ALTER TABLE grjbxx00 DROP COLUMN z_zkbz");
    QVERIFY(test::makePackage(package("p.ps"), {{"110101198001010011", "新人", 1, 0, 0}}, alter));

    const ImportOutcome outcome = test::runImport(package("p.ps"), {false, updateStatus});
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.added, 1);
    QCOMPARE(test::valuesOf(dir.db(), "110101198001010011", "z_shbz, z_psbz, z_zkbz"), flags);
}

void TestPackageImport::valuesTravelUnchanged()
{
    test::TestAppDir dir;
    // Edge values that must arrive unchanged: a blob containing zero bytes and CR LF, an empty
    // blob, both ends of the 32-bit range, -1 and an empty text. The typeof checks show that an
    // empty blob stays a blob of length 0, an empty text stays text, and the unset z_last_bysj
    // stays null.
    const QStringList alter{"UPDATE grjbxx00 SET z_grzp = X'00FF0D0A00', z_zjzp = X'', z_xb = 2, z_dh1 = '0931', "
                            "z_mz = -2147483648, z_dwxz = 2147483647, z_zkbz = -1, z_first_bysj = ''"};
    QVERIFY(test::makePackageDatabase(package("p.db"), {{"1", "甲"}}, {}, alter));
    QVERIFY(writePackage(package("p.ps"), package("p.db")));
    QVERIFY(test::runImport(package("p.ps")).ok);
    const QString values = "typeof(z_grzp), hex(z_grzp), typeof(z_zjzp), length(z_zjzp), typeof(z_xb), z_xb, z_dh1, "
                           "z_mz, z_dwxz, z_zkbz, typeof(z_first_bysj), typeof(z_last_bysj)";
    QCOMPARE(test::valuesOf(dir.db(), "1", values),
             (QStringList{"blob", "00FF0D0A00", "blob", "0", "integer", "2", "0931", "-2147483648", "2147483647", "-1",
                          "text", "null"}));
}

void TestPackageImport::onlyPassedRecordsUnlessAllAsked_data()
{
    QTest::addColumn<bool>("importRejected");
    QTest::addColumn<QStringList>("added");

    // The third value is the pass flag. Only the record with 1 is merged by default, while the
    // records with 0 and NULL come in only when importRejected is set.
    QTest::newRow("passed only") << false << QStringList{"1-甲"};
    QTest::newRow("all records") << true << QStringList{"1-甲", "2-乙", "3-丙"};
}

void TestPackageImport::onlyPassedRecordsUnlessAllAsked()
{
    QFETCH(bool, importRejected);
    QFETCH(QStringList, added);

    test::TestAppDir dir;
    QVERIFY(test::makePackage(package("p.ps"), {{"1", "甲", 1}, {"2", "乙", 0}, {"3", "丙", QVariant()}}));
    const ImportOutcome outcome = test::runImport(package("p.ps"), {importRejected, false});
    QVERIFY(outcome.ok);
    const QStringList log = test::logOf(outcome);
    // The lines after the heading list the added records as number-name. If the heading were
    // missing, indexOf would give -1, mid(0) would return the whole log and the comparison would
    // fail.
    QCOMPARE(log.mid(log.indexOf("新增人员信息如下：") + 1), added);
    QCOMPARE(dir.scalar("select count(*) from grjbxx00").toInt(), added.size());
}

void TestPackageImport::twoRecordsOfOneNumberAddThenUpdate()
{
    test::TestAppDir dir;
    // Both rows carry number 7, and the package is built with test::withoutKey(). The first row is
    // added and the second then updates it, so the last name wins. The log gives the updated count
    // before the added count and lists updated records first.
    QVERIFY(test::makePackage(package("p.ps"), {{"7", "先"}, {"7", "后"}}, test::withoutKey()));
    const ImportOutcome outcome = test::runImport(package("p.ps"));
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.added, 1);
    QCOMPARE(outcome.updated, 1);
    QCOMPARE(test::valuesOf(dir.db(), "7", "z_xm"), QStringList{"后"});
    QCOMPARE(test::logOf(outcome).mid(4), (QStringList{"共更新人员1名.", "共新增人员1名.", "更新人员信息如下：", "7-后",
                                                       "新增人员信息如下：", "7-先"}));
}

void TestPackageImport::numbersMatchExactlyAndEmptyOnesAreRefused()
{
    test::TestAppDir dir;
    QVERIFY(test::insertPeople(dir.db(), {{"110101198001010011", "本人"}}));
    // A shortened number, an empty one, a missing one and blanks.
    QVERIFY(test::makePackage(package("p.ps"),
                              {{"1101011980", "短号"}, {"", "空号"}, {QString(), "无号"}, {"  ", "空格"}},
                              test::withoutKey()));
    const ImportOutcome outcome = test::runImport(package("p.ps"));
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.updated, 0);
    QCOMPARE(outcome.added, 1);
    QCOMPARE(outcome.failed, 3);
    QCOMPARE(test::valuesOf(dir.db(), "110101198001010011", "z_xm"), QStringList{"本人"});
    QCOMPARE(test::valuesOf(dir.db(), "1101011980", "z_xm"), QStringList{"短号"});
    QCOMPARE(dir.scalar("select count(*) from grjbxx00").toInt(), 2);
    QCOMPARE(test::logOf(outcome).mid(4),
             (QStringList{"未能正确导入人员3名.", "共新增人员1名.", "未导入人员信息如下：", "-空号：z_zjhm为空",
                          "-无号：z_zjhm为空", "  -空格：z_zjhm为空", "新增人员信息如下：", "1101011980-短号"}));
}

void TestPackageImport::numbersMatchInTheirStoredForm()
{
    test::TestAppDir dir;
    // The stored and packaged numbers differ only in the case of the last x and in leading or
    // trailing spaces, and all three still match and update. Two new numbers are added. Both
    // databases are set to z_zjlx = 1 before the merge.
    QVERIFY(test::insertPeople(dir.db(), {{"53260119670930010X", "甲"},
                                          {"53010219871002441X", "乙"},
                                          // stored before numbers were stored in one form
                                          {"11010119800101007x", "丙"}}));
    dir.exec("UPDATE grjbxx00 SET z_zjlx = 1");
    const QString database = package("p.db");
    QVERIFY(test::makePackageDatabase(database,
                                      {{"53260119670930010x", "甲新"},
                                       {" 53010219871002441X", "乙新"},
                                       {"11010119800101007X", "丙新"},
                                       {" 110101198001010053 ", "丁"},
                                       {"110101198001010054", "戊"}},
                                      {}, {"UPDATE grjbxx00 SET z_zjlx = 1"}));
    QString error;
    QVERIFY2(writePackage(package("p.ps"), database, &error), qPrintable(error));

    const ImportOutcome outcome = test::runImport(package("p.ps"));
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.updated, 3);
    QCOMPARE(outcome.added, 2);
    // After the merge every number stands trimmed and with an uppercase X, including 丙's, which
    // was stored with a lowercase x. The log, by contrast, shows each number exactly as it came in
    // the package.
    QCOMPARE(dir.scalar("select group_concat(z_zjhm || '=' || z_xm, ' ') from (select * from grjbxx00 order by z_zjhm)")
                 .toString(),
             QStringLiteral("110101198001010053=丁 110101198001010054=戊 11010119800101007X=丙新 "
                            "53010219871002441X=乙新 53260119670930010X=甲新"));
    // A wrong check character is taken, and listed apart.
    QCOMPARE(test::logOf(outcome).mid(4),
             (QStringList{"共更新人员3名.", "共新增人员2名.", "更新人员信息如下：", "53260119670930010x-甲新",
                          " 53010219871002441X-乙新", "11010119800101007X-丙新", "新增人员信息如下：",
                          " 110101198001010053 -丁", "110101198001010054-戊",
                          "身份证号码校验码或出生日期有误的人员如下（已导入，请核对）：", "110101198001010054-戊"}));
}

void TestPackageImport::recordThatCannotBeStoredCountsOnlyAsNotImported()
{
    test::TestAppDir dir;
    QVERIFY(test::insertPeople(dir.db(), {{"1", "甲", 1, 1, 1, "原"}, {"2", "乙", 1, 1, 1, "原"}}));
    // A value the database refuses for an existing record.
    dir.exec("CREATE TRIGGER refuse BEFORE UPDATE ON grjbxx00 WHEN NEW.z_bz = '坏' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger aborts only the update that sets z_bz to 坏. Record 1 therefore keeps its old
    // value and is counted as failed, not also as updated, while record 2 is still updated. The
    // trigger's text follows the name in the failure line.
    QVERIFY(test::makePackage(package("p.ps"), {{"1", "甲", 1, 1, 1, "坏"}, {"2", "乙", 1, 1, 1, "好"}}));

    const ImportOutcome outcome = test::runImport(package("p.ps"));
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.failed, 1);
    QCOMPARE(outcome.updated, 1);
    QCOMPARE(test::valuesOf(dir.db(), "1", "z_bz"), QStringList{"原"});
    QCOMPARE(test::valuesOf(dir.db(), "2", "z_bz"), QStringList{"好"});
    QCOMPARE(test::logOf(outcome).mid(4), (QStringList{"未能正确导入人员1名.", "共更新人员1名.", "未导入人员信息如下：",
                                                       "1-甲：refused", "更新人员信息如下：", "2-乙"}));
}

void TestPackageImport::packageWithoutAdmittedRecordsLogsConnectionsOnly()
{
    test::TestAppDir dir;
    // The one record has pass flag 0, so nothing is merged and the summary stays empty. The log
    // still holds the four connection lines, the first naming the package path, and it is written
    // to the log folder with a name that ends in the package file name.
    QVERIFY(test::makePackage(package("空.ps"), {{"1", "甲", 0}}));
    const ImportOutcome outcome = test::runImport(package("空.ps"));
    QVERIFY(outcome.ok);
    QVERIFY(outcome.summary.isEmpty());
    QCOMPARE(test::logOf(outcome), (QStringList{"解压缩文件" + package("空.ps") + "成功", "关闭数据文件成功！",
                                                "连接个人基本信息源数据文件成功！", "打开个人基本信息数据文件成功！"}));
    QCOMPARE(QFileInfo(outcome.logFile).dir(), QDir(dir.file("log")));
    QVERIFY(QFileInfo(outcome.logFile).fileName().endsWith("文件[空.ps]的导入日志.log"));
}

void TestPackageImport::stopAfterSomeRecords_data()
{
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<int>("merged");

    // Yes stops the run after the second record, while No lets all five be merged.
    QTest::newRow("yes stops") << MsgAnswer::Yes << 2;
    QTest::newRow("no goes on") << MsgAnswer::No << 5;
}

void TestPackageImport::stopAfterSomeRecords()
{
    QFETCH(MsgAnswer, answer);
    QFETCH(int, merged);

    test::TestAppDir dir;
    test::TestUi ui;
    QVERIFY(test::makePackage(package("p.ps"), {{"1", "一"}, {"2", "二"}, {"3", "三"}, {"4", "四"}, {"5", "五"}}));
    const QString progress = "正在从文件" + package("p.ps") + "中导入%1/5条个人信息;";
    test::Reporter reporter;
    // Esc pressed while the second record is merged.
    reporter.onStatus = [&](const QString &text) {
        if (text == progress.arg(2))
            ContinueFlag = 0;
    };
    ui.queueAnswer(answer);
    const ImportOutcome outcome = test::runImport(package("p.ps"), {}, &reporter);

    QVERIFY(outcome.ok);
    QCOMPARE(outcome.stopped, answer == MsgAnswer::Yes);
    QCOMPARE(ui.texts(), QStringList{"是否确认要退出程序"});
    QCOMPARE(ui.last().caption, QStringLiteral("选择"));
    // After a No the flag is back at 1, and after a Yes it stays 0.
    QCOMPARE(ContinueFlag.load(), answer == MsgAnswer::Yes ? 0 : 1);
    // One status is reported per merged record, numbered from 1.
    QCOMPARE(reporter.statuses().size(), merged);
    QCOMPARE(reporter.statuses().first(), progress.arg(1));
    QCOMPARE(outcome.added, merged);
    QCOMPARE(dir.scalar("select count(*) from grjbxx00").toInt(), merged);
    // Index 4 is the first line after the connection lines, which is the added count.
    QCOMPARE(test::logOf(outcome).at(4), QStringLiteral("共新增人员%1名.").arg(merged));
}

void TestPackageImport::packagesMergeInOrderEachWithItsLog()
{
    test::TestAppDir dir;
    test::TestUi ui;
    QVERIFY(test::makePackage(package("a.ps"), {{"1", "先到"}, {"2", "甲"}}));
    QVERIFY(test::makePackage(package("b.ps"), {{"1", "后到"}}));

    // Packages are merged in list order, so b.ps updates the record that a.ps added. Each package
    // gets its own summary and its own log file. Sorted by name, the logs follow the package names
    // a.ps and b.ps.
    const QList<ImportedPackage> done = importPackages({package("a.ps"), package("b.ps")});
    QCOMPARE(done.size(), 2);
    QCOMPARE(test::valuesOf(dir.db(), "1", "z_xm"), QStringList{"后到"});
    QCOMPARE(done.at(0).outcome.summary, QStringList{"共新增人员2名."});
    QCOMPARE(done.at(1).outcome.summary, QStringList{"共更新人员1名."});
    const QStringList logs = QDir(dir.file("log")).entryList(QDir::Files, QDir::Name);
    QCOMPARE(logs.size(), 2);
    QVERIFY(logs.at(0).endsWith("文件[a.ps]的导入日志.log"));
    QVERIFY(logs.at(1).endsWith("文件[b.ps]的导入日志.log"));
    const ClosingMessage closing = importClosingMessage(done);
    QCOMPARE(closing.text, QStringLiteral("数据已成功导入，请到安装目录下log子目录中查看更新日志！"));
    QCOMPARE(closing.caption, QStringLiteral("提示"));
    // A run in which every package succeeds shows no message of its own.
    QVERIFY(ui.texts().isEmpty());
}

void TestPackageImport::failedPackageIsReportedAndTheNextGoesOn()
{
    test::TestAppDir dir;
    test::TestUi ui;
    QFile bad(package("bad.ps"));
    // A file that is not an archive fails as a package. good.ps carries one blank number, which
    // the closing message must report.
    QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("no archive") > 0);
    bad.close();
    QVERIFY(test::makePackage(package("good.ps"), {{"1", "甲"}, {"  ", "空格"}}, test::withoutKey()));

    // The caller hears of each package as it ends, before the next starts.
    QStringList heard;
    const QList<ImportedPackage> done =
        importPackages({package("bad.ps"), package("good.ps")}, [&](const ImportedPackage &p) {
            heard << QFileInfo(p.file).fileName() + QLatin1Char(' ')
                         + dir.scalar("select count(*) from grjbxx00").toString();
        });
    QCOMPARE(heard, (QStringList{"bad.ps 0", "good.ps 1"}));
    QCOMPARE(done.size(), 2);
    QVERIFY(!done.at(0).outcome.ok);
    QVERIFY(done.at(1).outcome.ok);
    QCOMPARE(dir.scalar("select count(*) from grjbxx00").toInt(), 1);
    const QString why = "导入信息时出错：文件[bad.ps]不是有效的数据包(ZIP)文件";
    QCOMPARE(done.at(0).outcome.message, why);
    // The run shows nothing itself: its callers report the failure.
    QVERIFY(ui.texts().isEmpty());
    // The failed package's log holds only its error line.
    QCOMPARE(test::logOf(done.at(0).outcome), QStringList{why});

    const ClosingMessage closing = importClosingMessage(done);
    // The closing text lists one line per problem, in package order, then the pointer to the log
    // folder, and the caption turns to the error one.
    QCOMPARE(closing.text, QStringLiteral("数据未能全部导入：\n文件[bad.ps]不是有效的数据包(ZIP)文件\n"
                                          "文件[good.ps]中有1名人员未能正确导入\n"
                                          "请到安装目录下log子目录中查看更新日志！"));
    QCOMPARE(closing.caption, QStringLiteral("错误"));
}

QTEST_GUILESS_MAIN(TestPackageImport)
#include "tst_packageimport.moc"
