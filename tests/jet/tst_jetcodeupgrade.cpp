/*
 * Checks the code-table upgrade from a Windows-edition code package, which is a Jet file. One test
 * runs UpgradeCodes on a sound package. It then requires each code table to equal the expected
 * SQLite copy, and the code list, status and applicant tables to equal a snapshot taken
 * beforehand. The other test feeds four broken packages. For each one it requires a refusal, a
 * database file that is byte-identical to before, and exactly two messages that give the reason.
 */
#include "JetFixture.h"
#include "app/untGlobal.h"
#include "data/Schema.h"
#include "exchange/CodeUpgrade.h"
#include "support/ReportedOutcome.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QTemporaryDir>

using namespace kvam;

// A code package of the Windows edition is a Jet file: it upgrades the
// fifteen code tables exactly as our own code package does, all or nothing.
class TestJetCodeUpgrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::useBuiltJetReader(); }
    void leavesExactlyThePackagesCodes();
    void refusedPackageChangesNothing_data();
    void refusedPackageChangesNothing();

private:
    // Holds the broken packages written by the _data function, so they still exist when the test
    // function runs each row.
    QTemporaryDir m_files;
};

void TestJetCodeUpgrade::leavesExactlyThePackagesCodes()
{
    test::TestAppDir dir(30);
    dir.db().close();
    const QString before = dir.file("before.sqlite");
    // The snapshot of every table is taken from the closed file before the upgrade touches it.
    QVERIFY(QFile::copy(dir.databaseFile(), before));
    test::TestUi ui;

    QVERIFY(test::reported(UpgradeCodes(test::jetData("codes.psc"))));
    for (const QString &table : schema::codeTables()) {
        // An empty difference means the upgraded table matches the package's expected contents,
        // with rows paired by z_bm.
        const QString difference =
            test::tableDifference(dir.databaseFile(), test::jetData("codes.sqlite"), table, "*", "z_bm");
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    // The code list, the status tables and the applicants stay as they were.
    for (const QString &table : QStringList{"T_DMBLIST", "grjbxx00"} + schema::statusTables()) {
        // These tables are compared by rowid against the pre-upgrade snapshot, so even a rewrite
        // with the same values in other rows would show.
        const QString difference = test::tableDifference(dir.databaseFile(), before, table, "*", "rowid");
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

void TestJetCodeUpgrade::refusedPackageChangesNothing_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("reason");
    const QByteArray codes = test::readAll(test::jetData("codes.psc"));
    auto write = [&](const QString &name, const QByteArray &bytes) {
        const QString file = m_files.filePath(name);
        test::writeAll(file, bytes);
        return file;
    };
    // Keeps only the first half of the bytes: a truncated Jet file.
    QTest::newRow("cut in half") << write("half.psc", codes.left(codes.size() / 2)) << "已损坏";
    // Both table names are 18 UCS-2 characters, so the rename keeps every length and offset while
    // the table the upgrade needs disappears.
    QTest::newRow("a table missing") << write(
        "missing.psc", test::patched(codes, {{test::ucs2("T_DM_GRJBXX00_SBJB"), test::ucs2("T_DM_GRJBXX00_SBJX")}}))
                                     << "没有表T_DM_GRJBXX00_SBJB";
    QByteArray jet3 = codes;
    // Zeroing byte 20 makes the file claim the older Jet 3 format, which the upgrade refuses with
    // its own reason.
    jet3[20] = 0;
    QTest::newRow("Jet 3") << write("jet3.psc", jet3) << "是Jet 3格式";
    QTest::newRow("empty") << write("empty.psc", {}) << "是空文件";
}

void TestJetCodeUpgrade::refusedPackageChangesNothing()
{
    QFETCH(QString, package);
    QFETCH(QString, reason);
    test::TestAppDir dir(30);
    dir.db().close();
    // A byte-for-byte copy of the whole file, because a refusal must leave no trace at all, not
    // just equal table contents.
    const QByteArray before = test::readAll(dir.databaseFile());
    test::TestUi ui;

    QVERIFY(!test::reported(UpgradeCodes(package)));
    QCOMPARE(test::readAll(dir.databaseFile()), before);
    const auto messages = ui.messages();
    // The first message is the fixed failure notice; the second must name the row's reason.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(0).text, QStringLiteral("更新失败"));
    QVERIFY2(messages.at(1).text.contains(reason), qPrintable(messages.at(1).text));
}

QTEST_GUILESS_MAIN(TestJetCodeUpgrade)
#include "tst_jetcodeupgrade.moc"
