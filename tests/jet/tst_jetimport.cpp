#include "JetFixture.h"
#include "exchange/PackageFixture.h"
#include "exchange/PackageRuns.h"
#include "support/TestAppDir.h"

#include <QTemporaryDir>

using namespace kvam;

// A data package whose kvam.mdb is a Jet file is merged exactly as a SQLite
// package of the same records: every cell, the admission rule, the flag
// rules, the log, the progress text and the closing message.
class TestJetImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::useBuiltJetReader(); }
    void everyCellArrives_data();
    void everyCellArrives();
    void mergedAsASqlitePackageIs_data();
    void mergedAsASqlitePackageIs();
};

void TestJetImport::everyCellArrives_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<bool>("allRecords");
    QTest::addColumn<int>("added");
    QTest::newRow("office-a, all records") << "office-a" << true << 300;
    QTest::newRow("office-a, review passed") << "office-a" << false << 262;
    QTest::newRow("office-d, other physical types") << "office-d" << true << 300;
}

void TestJetImport::everyCellArrives()
{
    QFETCH(QString, package);
    QFETCH(bool, allRecords);
    QFETCH(int, added);
    test::TestAppDir dir(0);
    dir.db().close();

    const ImportOutcome outcome = test::runImport(test::jetData(package + ".ps"), {allRecords, false});
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    QCOMPARE(outcome.added, added);
    QCOMPARE(outcome.failed, 0);

    // The expected rows: the package's, less those the admission rule leaves out.
    const QString expected = dir.file("expected.sqlite");
    QVERIFY(QFile::copy(test::jetData(package + ".sqlite"), expected));
    QFile::setPermissions(expected, QFile::ReadOwner | QFile::WriteOwner);
    if (!allRecords) {
        QSqlDatabase db = openSqlite("expected", expected);
        QSqlQuery(db).exec("DELETE FROM grjbxx00 WHERE z_shbz IS NOT 1");
        db.close();
        closeSqlite("expected");
    }
    const QString difference = test::tableDifference(dir.databaseFile(), expected, "grjbxx00", "*", "z_zjhm");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestJetImport::mergedAsASqlitePackageIs_data()
{
    QTest::addColumn<bool>("allRecords");
    QTest::addColumn<bool>("updateStatus");
    QTest::newRow("review passed, flags kept") << false << false;
    QTest::newRow("all records, flags kept") << true << false;
    QTest::newRow("all records, flags taken") << true << true;
}

void TestJetImport::mergedAsASqlitePackageIs()
{
    QFETCH(bool, allRecords);
    QFETCH(bool, updateStatus);

    // The same package twice, under the same name: as the Windows edition
    // wrote it, and as our own SQLite package of the same records.
    QTemporaryDir jetDir, sqliteDir;
    const QString jetPackage = jetDir.filePath("office-a.ps");
    const QString sqlitePackage = sqliteDir.filePath("office-a.ps");
    QVERIFY(QFile::copy(test::jetData("office-a.ps"), jetPackage));
    QVERIFY(writePackage(sqlitePackage, test::jetData("office-a.sqlite")));

    // A database that already holds 100 of the people, with other values and
    // flags, so that updates, kept flags and additions all happen.
    struct Run {
        std::unique_ptr<test::TestAppDir> dir;
        ImportOutcome outcome;
        QStringList log, progress;
    };
    Run runs[2];
    const QString packages[2] = {jetPackage, sqlitePackage};
    for (int i = 0; i < 2; ++i) {
        runs[i].dir = std::make_unique<test::TestAppDir>(0);
        test::TestAppDir &dir = *runs[i].dir;
        dir.exec(QStringLiteral("ATTACH '%1' AS p").arg(test::jetData("office-a.sqlite")));
        dir.exec("INSERT INTO grjbxx00 SELECT * FROM p.grjbxx00 WHERE rowid % 3 = 0");
        dir.exec("UPDATE grjbxx00 SET z_xm = '旧名', z_bz = NULL, z_shbz = 0, z_psbz = 2, z_zkbz = 0");
        dir.exec("DETACH p");
        dir.db().close();
        test::Reporter reporter;
        runs[i].outcome = test::runImport(packages[i], {allRecords, updateStatus}, &reporter);
        runs[i].log = test::logOf(runs[i].outcome).replaceInStrings(QFileInfo(packages[i]).absolutePath(), "DIR");
        for (const QString &status : reporter.statuses()) {
            if (status.startsWith("正在从文件"))
                runs[i].progress << QString(status).replace(QFileInfo(packages[i]).absolutePath(), "DIR");
        }
    }
    const ImportOutcome &jet = runs[0].outcome, &sqlite = runs[1].outcome;
    QVERIFY2(jet.ok, qPrintable(jet.message));
    QVERIFY(sqlite.ok);
    QCOMPARE(jet.added, sqlite.added);
    QCOMPARE(jet.updated, sqlite.updated);
    QCOMPARE(jet.failed, sqlite.failed);
    QCOMPARE(jet.summary, sqlite.summary);
    QCOMPARE(runs[0].log, runs[1].log);
    QCOMPARE(runs[0].progress, runs[1].progress);
    QVERIFY(!runs[0].progress.isEmpty());
    const ClosingMessage closingJet = importClosingMessage({{jetPackage, jet}});
    const ClosingMessage closingSqlite = importClosingMessage({{sqlitePackage, sqlite}});
    QCOMPARE(closingJet.text, closingSqlite.text);
    QCOMPARE(closingJet.caption, closingSqlite.caption);

    const QString difference =
        test::tableDifference(runs[0].dir->databaseFile(), runs[1].dir->databaseFile(), "grjbxx00", "*", "z_zjhm");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(jet.updated > 0 && jet.added > 0);
}

QTEST_GUILESS_MAIN(TestJetImport)
#include "tst_jetimport.moc"
