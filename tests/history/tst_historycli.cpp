/*
 * Runs the built kvam-cli as a separate process against a throwaway application directory and
 * checks its exit codes and tab-separated output. One test takes a package through a dry run that
 * must leave the database and the backup list as they were. It then does a real import, reads one
 * person's history and a dated history listing, lists the backups, and runs an undo that must
 * bring back the starting content. A data-driven test checks that malformed argument lists end
 * with exit code 2.
 */
#include "exchange/PackageFixture.h"
#include "support/TestAppDir.h"

#include <QProcess>

using namespace kvam;

// kvam-cli history, backups, restore-backup, undo-import and import --dry-run.
class TestHistoryCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void previewImportHistoryAndUndo();
    void wrongUsage_data();
    void wrongUsage();

private:
    // Exit code and UTF-8 decoded stdout and stderr of one finished kvam-cli run.
    struct Run {
        int code;
        QString out, err;
    };
    static Run run(const test::TestAppDir &dir, const QStringList &args)
    {
        QProcess cli;
        // Each call starts a fresh process with --dir set to the test directory, so runs share
        // only what that directory holds on disk.
        cli.start(QStringLiteral(KVAM_APP_DIR "/kvam-cli"), QStringList{"--dir", dir.path()} + args);
        cli.waitForFinished(60000);
        return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
                QString::fromUtf8(cli.readAllStandardError())};
    }
    QTemporaryDir m_files;
};

void TestHistoryCli::previewImportHistoryAndUndo()
{
    test::TestAppDir dir;
    // Two stored people: the package gives 11 a new z_xm, repeats 12 unchanged and adds 13.
    QVERIFY(test::insertPeople(dir.db(), {{"11", "原名"}, {"12", "不变"}}));
    const QString before = test::contentOf(dir.db());
    const QString package = m_files.filePath("office-f.ps");
    QVERIFY(test::makePackage(package, {{"11", "新名"}, {"12", "不变"}, {"13", "新人"}}));

    // The dry run must print a tab row only for the one field that differs, write the workbook
    // named by --xlsx, and leave the database content equal to before.
    const Run preview = run(dir, {"import", "--dry-run", "--xlsx", m_files.filePath("p.xlsx"), package});
    QCOMPARE(preview.code, 0);
    QCOMPARE(preview.out, QStringLiteral("package\tkind\tz_zjhm\tz_xm\tfield\tbefore\tafter\n"
                                         "office-f.ps\tupdate\t11\t新名\tz_xm\t原名\t新名\n"));
    QVERIFY2(preview.err.contains("office-f.ps: 将新增1名，更新2名（有变化1名，无变化1名），未能导入0名"),
             qPrintable(preview.err));
    QVERIFY(QFile::exists(m_files.filePath("p.xlsx")));
    QCOMPARE(test::contentOf(dir.db()), before);
    // The dry run makes no backup: the listing stays at one line here and grows by one after the
    // real import.
    QCOMPARE(run(dir, {"backups"}).out.count('\n'), 1);

    QCOMPARE(run(dir, {"import", package}).code, 0);
    const Run history = run(dir, {"history", "11"});
    QCOMPARE(history.code, 0);
    const QStringList lines = history.out.split('\n', Qt::SkipEmptyParts);
    // Header plus two versions: the insert made outside the CLI and the import's update, which is
    // marked current.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).startsWith("version\tchanged_at\tsource\taction\tchanged\tz_xm\t"));
    // The record was put in by another program: its insert has no source.
    QVERIFY2(lines.at(1).contains("\t未知\tinsert\t\t原名\t"), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).contains("\t导入：office-f.ps\tupdate (current)\tz_xm\t新名\t"), qPrintable(lines.at(2)));
    const Run since = run(dir, {"history", "--since", QDate::currentDate().toString("yyyy-MM-dd")});
    QCOMPARE(since.out.count('\n'), 4); // the header, and all three: put in today
    // Person 13, added by today's import, appears in the dated listing.
    QVERIFY(since.out.contains("13\t新人\t1\t"));

    const Run list = run(dir, {"backups"});
    QCOMPARE(list.out.count('\n'), 2);
    QVERIFY(list.out.contains("-导入-office-f.ps.mdb\t"));
    // undo-import must return the database to the content taken before the import, and the backup
    // listing rises to three lines after it.
    const Run undo = run(dir, {"undo-import"});
    QCOMPARE(undo.code, 0);
    QCOMPARE(test::contentOf(dir.db()), before);
    QCOMPARE(run(dir, {"backups"}).out.count('\n'), 3);
    // An unknown backup name and a person with no history end with exit code 1, apart from the
    // usage errors in wrongUsage, which end with 2.
    QCOMPARE(run(dir, {"restore-backup", "nothing.mdb"}).code, 1);
    QCOMPARE(run(dir, {"history", "99"}).code, 1);
}

void TestHistoryCli::wrongUsage_data()
{
    QTest::addColumn<QStringList>("args");
    // Each row is an argument list the CLI must reject as wrong usage: a missing operand, month
    // 13, a date together with a number, --xlsx without --dry-run, and restore-backup without a
    // name.
    QTest::newRow("history without a number") << QStringList{"history"};
    QTest::newRow("history with a bad date") << QStringList{"history", "--since", "2026-13-01"};
    QTest::newRow("history with both") << QStringList{"history", "--since", "2026-01-01", "11"};
    QTest::newRow("xlsx without dry-run") << QStringList{"import", "--xlsx", "a.xlsx", "p.ps"};
    QTest::newRow("restore-backup without a name") << QStringList{"restore-backup"};
}

void TestHistoryCli::wrongUsage()
{
    QFETCH(QStringList, args);
    // A fresh empty directory for each row, so no row depends on another's state.
    test::TestAppDir dir;
    QCOMPARE(run(dir, args).code, 2);
}

QTEST_GUILESS_MAIN(TestHistoryCli)
#include "tst_historycli.moc"
