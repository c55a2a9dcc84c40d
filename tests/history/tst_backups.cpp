/*
 * Tests of the database backups. An import first copies the database into backups::folder() under
 * a name built from the time and the package. backups::list() gives the copies newest first,
 * backups::make keeps at most backups::Kept of them, and backups::restore first backs up the
 * database it replaces. Some tests replace the free-space probe so that a short disk makes the
 * code ask, through a callback or the task runner's question UI, before deleting the oldest copy.
 * When no backup can be made, the import fails and leaves the database as it was.
 */
#include "exchange/PackageFixture.h"
#include "exchange/PackageRuns.h"
#include "history/Backups.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QDir>

using namespace kvam;

// The copies made before an import, kept ten, deleted only when asked,
// restored after a copy of the current database.
class TestBackups : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The probe is cleared after every test, so a probe stubbed to report no room does not reach
    // later tests.
    void cleanup() { backups::setFreeSpaceProbe({}); }
    void importIsPrecededByABackupThatUndoesIt();
    void theNewestTenAreKept();
    void shortDiskAsksBeforeDeletingOldCopies_data();
    void shortDiskAsksThroughTheWorker();
    void shortDiskAsksBeforeDeletingOldCopies();
    void damagedBackupIsNotRestored();
    void importWithoutBackupImportsNothing();

private:
    // Copies the current database file into the backup folder under the given name. The name's
    // leading yyyyMMdd-HHmmss is read back as the copy's time: 20200101-000000-迁移.mdb is offered
    // as the 2020-01-01 00:00 backup 迁移. A failing QVERIFY here returns only from this helper.
    static void oldCopy(test::TestAppDir &dir, const QString &name)
    {
        QDir().mkpath(backups::folder());
        QVERIFY(QFile::copy(dir.databaseFile(), backups::folder() + "/" + name));
    }
    QTemporaryDir m_files;
};

void TestBackups::importIsPrecededByABackupThatUndoesIt()
{
    test::TestUi ui;
    test::TestAppDir dir(4);
    const QString before = test::contentOf(dir.db());
    const QString someone = dir.scalar("SELECT z_zjhm FROM grjbxx00 LIMIT 1").toString();
    const QString package = m_files.filePath("office-c.ps");
    QVERIFY(test::makePackage(package, {{someone, "改名"}, {"NEW0001", "新人"}}));
    const QList<ImportedPackage> done = importPackages({package});
    QVERIFY(done.value(0).outcome.ok);
    QVERIFY(test::contentOf(dir.db()) != before);

    const QList<backups::Backup> copies = backups::list();
    QCOMPARE(copies.size(), 1);
    // For an import, the description is the import word plus the package file name, and the file
    // name ends with that description plus .mdb.
    QCOMPARE(copies.first().what, QStringLiteral("导入-office-c.ps"));
    QVERIFY(copies.first().name.endsWith("-导入-office-c.ps.mdb"));
    QVERIFY(copies.first().size > 0);
    QCOMPARE(backups::lastImport()->name, copies.first().name);

    QString message;
    QVERIFY2(backups::restore(copies.first().name, dir.databaseFile(), &message), qPrintable(message));
    QCOMPARE(test::contentOf(dir.db()), before);
    // The database as it stood is a backup in its turn.
    QCOMPARE(backups::list().size(), 2);
    QCOMPARE(backups::list().first().what, QStringLiteral("恢复备份前"));
    QVERIFY2(backups::restore(backups::list().first().name, dir.databaseFile(), &message), qPrintable(message));
    QVERIFY(test::contentOf(dir.db()).contains("新人"));
}

void TestBackups::theNewestTenAreKept()
{
    test::TestAppDir dir(1);
    oldCopy(dir, "20200101-000000-代码升级.mdb");
    QStringList made;
    // With the 2020 copy and eleven new ones there are twelve. The list keeps backups::Kept
    // copies: the newest is the last one made and the oldest kept is made.at(1), so made.at(0) and
    // the 2020 copy are both removed.
    for (int i = 0; i < 11; ++i) {
        const backups::Made m = backups::make(dir.databaseFile(), QString("第%1次").arg(i));
        QVERIFY2(m.ok, qPrintable(m.message));
        made << QFileInfo(m.file).fileName();
    }
    const QList<backups::Backup> copies = backups::list();
    QCOMPARE(copies.size(), backups::Kept);
    QCOMPARE(copies.first().name, made.last());
    QCOMPARE(copies.last().name, made.at(1));
    QVERIFY(!QFile::exists(backups::folder() + "/20200101-000000-代码升级.mdb"));
}

void TestBackups::shortDiskAsksThroughTheWorker()
{
    test::TestUi ui;
    test::TestAppDir dir(1);
    // The question about the disk goes through the task runner, so RecordingTaskRunner is put in
    // place to record it and the previous runner is put back after the import.
    RecordingTaskRunner runner;
    TaskRunner *previous = setTaskRunner(&runner);
    oldCopy(dir, "20200101-000000-迁移.mdb");
    // The probe always reports zero bytes, so there is never room for a backup.
    backups::setFreeSpaceProbe([](const QString &) { return qint64(0); });
    runner.questions().queueAnswer(MsgAnswer::No);
    const QString package = m_files.filePath("office-g.ps");
    QVERIFY(test::makePackage(package, {{"NEW0003", "新人"}}));
    const QList<ImportedPackage> done = importPackages({package});
    setTaskRunner(previous);
    const QList<ScriptedUi::Message> asked = runner.questions().messages();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().caption, QStringLiteral("选择"));
    // The question names the oldest copy, with its time read from the file name. Answering No
    // keeps that copy, makes the import fail and leaves the new record out of the database.
    QVERIFY(asked.first().text.startsWith("磁盘空间不足，无法备份数据库。是否删除2020-01-01 00:00的备份“迁移”"));
    QVERIFY(!done.value(0).outcome.ok);
    QVERIFY(QFile::exists(backups::folder() + "/20200101-000000-迁移.mdb"));
    QCOMPARE(dir.scalar("SELECT count(*) FROM grjbxx00 WHERE z_zjhm = 'NEW0003'").toInt(), 0);
}

void TestBackups::shortDiskAsksBeforeDeletingOldCopies_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes: the old copy goes, the backup is made") << true;
    QTest::newRow("no: nothing goes, no backup") << false;
}

void TestBackups::shortDiskAsksBeforeDeletingOldCopies()
{
    QFETCH(bool, yes);
    test::TestAppDir dir(1);
    const QString old = "20200101-000000-导入-old.ps.mdb";
    // One copy is from 2020 and one from two days ago. Only the old one is offered for deletion,
    // and the recent one stays whatever the answer is.
    const QString recent = QDateTime::currentDateTime().addDays(-2).toString("yyyyMMdd-HHmmss") + "-迁移.mdb";
    oldCopy(dir, old);
    oldCopy(dir, recent);
    // Room only once the old copy is gone.
    backups::setFreeSpaceProbe(
        [&](const QString &) { return QFile::exists(backups::folder() + "/" + old) ? qint64(0) : qint64(1) << 40; });
    QStringList questions;
    // The third argument is the question callback, and its return value is the answer.
    const backups::Made made = backups::make(dir.databaseFile(), "导入-x.ps", [&](const QString &question) {
        questions << question;
        return yes;
    });
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.first().contains("2020-01-01 00:00的备份“导入-old.ps”"), qPrintable(questions.first()));
    QCOMPARE(made.ok, yes);
    QCOMPARE(QFile::exists(backups::folder() + "/" + old), !yes);
    QVERIFY(QFile::exists(backups::folder() + "/" + recent));
    if (!yes) {
        QVERIFY(made.message.startsWith("磁盘空间不足，无法备份数据库"));
        // After a No, both old copies remain and no new one is added.
        QCOMPARE(backups::list().size(), 2);
    }
}

void TestBackups::damagedBackupIsNotRestored()
{
    test::TestUi ui;
    test::TestAppDir dir(2);
    const QString before = test::contentOf(dir.db());
    QDir().mkpath(backups::folder());
    const QString name = "20261212-100000-导入-bad.ps.mdb";
    QFile bad(backups::folder() + "/" + name);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // The file starts with SQLite's 16-byte header followed by filler, so it looks like a database
    // at first glance yet restore refuses it as damaged.
    bad.write(QByteArray("SQLite format 3\0", 16) + QByteArray(5000, 'x'));
    bad.close();
    QString message;
    QVERIFY(!backups::restore(name, dir.databaseFile(), &message));
    QVERIFY2(message.contains("已损坏"), qPrintable(message));
    QVERIFY(!backups::restore("no-such.mdb", dir.databaseFile(), &message));
    QCOMPARE(message, QStringLiteral("没有名为“no-such.mdb”的备份"));
    QCOMPARE(test::contentOf(dir.db()), before);
    // Neither refused restore changes the database or leaves a copy behind: the only entry listed
    // is the damaged file itself.
    QCOMPARE(backups::list().size(), 1);
}

void TestBackups::importWithoutBackupImportsNothing()
{
    test::TestUi ui;
    test::TestAppDir dir(2);
    const QString before = test::contentOf(dir.db());
    // Where the backups go stands a file.
    QFile blocker(backups::folder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString package = m_files.filePath("office-d.ps");
    QVERIFY(test::makePackage(package, {{"NEW0002", "新人"}}));
    const QList<ImportedPackage> done = importPackages({package});
    QCOMPARE(done.size(), 1);
    QVERIFY(!done.first().outcome.ok);
    QVERIFY2(done.first().outcome.message.contains("导入前未能备份数据库"), qPrintable(done.first().outcome.message));
    QCOMPARE(test::contentOf(dir.db()), before);
    const ClosingMessage closing = importClosingMessage(done);
    QCOMPARE(closing.caption, QStringLiteral("错误"));
}

QTEST_GUILESS_MAIN(TestBackups)
#include "tst_backups.moc"
