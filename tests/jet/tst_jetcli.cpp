/*
 * Runs kvam-cli as a process on the Jet files in tests/data/jet. The migrate test unpacks a
 * package's database and checks that migrate refuses without --force and leaves the existing file
 * byte for byte. With --force it checks that the replaced file is kept under data, that grjbxx00
 * matches a reference SQLite file, and that a non-Jet input is refused. The other test imports a
 * Jet package into an empty directory, upgrades codes from a code file, compares the code table
 * with its reference, and checks that a damaged package fails with exit code 1.
 */
#include "JetFixture.h"
#include "support/TestAppDir.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

using namespace kvam;

// kvam-cli takes Jet files with the reader beside it: migrate (never over an
// existing database without --force, and then keeping it), import and
// upgrade-codes.
class TestJetCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void migrateKeepsWhatItReplaces();
    void importAndUpgradeCodes();

private:
    struct Run {
        int exitCode = -1;
        QString out, err;
    };
    static Run cli(const test::TestAppDir &dir, const QStringList &args);
};

TestJetCli::Run TestJetCli::cli(const test::TestAppDir &dir, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(KVAM_APP_DIR "/kvam-cli"), QStringList{QStringLiteral("--dir"), dir.path()} + args);
    // Waits up to 120 seconds for the run to finish.
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

void TestJetCli::migrateKeepsWhatItReplaces()
{
    QTemporaryDir files;
    const QString jet = files.filePath("office-a.mdb");
    QVERIFY(test::unpackDatabase("office-a.ps", jet));
    test::TestAppDir dir(5);
    // The test's own connection is closed before the file is read and the directory is handed to
    // the CLI.
    dir.db().close();
    // The current database's bytes, compared with the file after the refused run and with the kept
    // copy after the forced one.
    const QByteArray ours = test::readAll(dir.databaseFile());

    const Run refused = cli(dir, {"migrate", jet});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("--force"), qPrintable(refused.err));
    QCOMPARE(test::readAll(dir.databaseFile()), ours);

    const Run forced = cli(dir, {"migrate", jet, "--force"});
    QCOMPARE(forced.exitCode, 0);
    QVERIFY2(forced.out.contains("个人基本信息表grjbxx00：原有300条记录，迁移300条\n")
                 && forced.out.contains("迁移完成。"),
             qPrintable(forced.out));
    // Exactly one kept file matches the pattern, and it must hold the old bytes.
    const QStringList kept = QDir(dir.file("data")).entryList({"kvam-before-migration-*.mdb"}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(test::readAll(dir.file("data/" + kept.first())), ours);
    // Compares every cell of grjbxx00 by storage class and bytes, rows in rowid order; an empty
    // result means identical.
    const QString difference =
        test::tableDifference(dir.databaseFile(), test::jetData("office-a.sqlite"), "grjbxx00", "*", "rowid");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // The Jet source file must still hash to a fixed value after both runs.
    QCOMPARE(test::sha256(test::readAll(jet)),
             QByteArray("478b6f748a1aff16de99c210f1d8d4e470e9fee0109168d837308c8f252891fc"));

    // A SQLite file given as the source is refused even with --force.
    const Run notJet = cli(dir, {"migrate", test::jetData("office-a.sqlite"), "--force"});
    QCOMPARE(notJet.exitCode, 1);
    QVERIFY2(notJet.err.contains("不是Windows版的Access数据库"), qPrintable(notJet.err));
}

void TestJetCli::importAndUpgradeCodes()
{
    // No generated records, so all 300 added people come from the package.
    test::TestAppDir dir(0);
    dir.db().close();
    const Run imported = cli(dir, {"import", "--all-records", test::jetData("office-d.ps")});
    QCOMPARE(imported.exitCode, 0);
    QVERIFY2(imported.out.contains("office-d.ps: 共新增人员300名."), qPrintable(imported.out));

    const Run upgraded = cli(dir, {"upgrade-codes", test::jetData("codes.psc")});
    QCOMPARE(upgraded.exitCode, 0);
    const QString difference =
        test::tableDifference(dir.databaseFile(), test::jetData("codes.sqlite"), "T_DM_GRJBXX00_GZDW", "*", "z_bm");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // A package whose database is damaged must make import fail with exit code 1.
    const Run damaged = cli(dir, {"import", test::jetData("hostile/h10-lval-chain-loop-and-eof.ps")});
    QCOMPARE(damaged.exitCode, 1);
    QVERIFY2(damaged.err.contains("中的kvam.mdb已损坏"), qPrintable(damaged.err));
}

QTEST_GUILESS_MAIN(TestJetCli)
#include "tst_jetcli.moc"
