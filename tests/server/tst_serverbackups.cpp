/*
 * Runs kvam-cli against a test PostgreSQL server to check undo of an import, the listing and
 * pruning of server backups, restore, and that a failed restore leaves the server data and the
 * existing dump unchanged. Each test first pushes a small database file to the empty server, then
 * imports a package, which writes one dump of the server. The helpers compare the server's
 * contents through `query --all` output, list the .dump files on disk, and parse the `backups`
 * listing.
 */
#include "exchange/PackageFixture.h"
#include "jet/JetFixture.h"
#include "server/RecordVersionCheck.h"
#include "server/ServerOperationLock.h"
#include "support/CliRun.h"
#include "support/PulledTables.h"
#include "support/TestAppDir.h"
#include "support/TestServer.h"

#include <QDir>
#include <QSqlQuery>
#include <QTest>

using namespace kvam;

namespace {

// The people on the server, every column, in key order.
QString serverPeople(const QString &dir)
{
    const test::CliRun r = test::runCli(dir, {QStringLiteral("query"), QStringLiteral("--all")});
    // A failure comes back as text, so a comparison against it fails and shows the error instead
    // of passing.
    if (r.exitCode != 0)
        return QStringLiteral("query failed: ") + r.err;
    QStringList lines = r.outText().split(u'\n');
    // Sorting makes the comparison independent of the order in which the query prints rows.
    lines.sort();
    return lines.join(u'\n');
}

QStringList dumps(const test::TestAppDir &dir)
{
    // Only .dump files are returned, so the file's .mdb copies are left out; sorting by name
    // orders them by their date-time prefix, oldest first.
    return QDir(dir.file(QStringLiteral("data/backup"))).entryList({QStringLiteral("*.dump")}, QDir::Files, QDir::Name);
}

// The names kvam-cli backups lists, newest first.
QStringList listed(const test::TestAppDir &dir)
{
    const test::CliRun r = test::runCli(dir.path(), {QStringLiteral("backups")});
    QStringList names;
    // mid(1) skips the header line, and the name is the first tab-separated field of each line
    // after it.
    for (const QString &line : r.outText().split(u'\n', Qt::SkipEmptyParts).mid(1))
        names << line.section(u'\t', 0, 0);
    return names;
}

} // namespace

class TestServerBackups : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Points PGPASSFILE at a path that does not exist, so libpq reads no password file from the
    // machine running the tests.
    void initTestCase() { qputenv("PGPASSFILE", "/nonexistent/pgpass"); }
    void undoImportAndRestore();
    void failedRestoreChangesNothing_data();
    void failedRestoreChangesNothing();
};

// An import undone puts the server back as it was, after a copy of the
// server as it stood; a restore of that copy brings the import back. Ten
// copies are kept, the oldest go.
void TestServerBackups::undoImportAndRestore()
{
    KVAM_REQUIRE_TEST_SERVER();
    test::TestAppDir dir(3);
    QVERIFY(dir.isValid());
    QVERIFY(test::insertPeople(dir.db(), {{"11", "原名"}}));
    test::TestServerDatabase server;
    QVERIFY(server.isValid() && server.writeConfig(dir.path()));
    QCOMPARE(test::runCli(dir.path(), {QStringLiteral("push-to-server")}).exitCode, 0);
    // Older copies of the server, and one of the file that is not listed here.
    QVERIFY(QDir().mkpath(dir.file(QStringLiteral("data/backup"))));
    // Nine old server dumps dated 20200101 to 20200109; with the dump the import makes, that is
    // ten, and the .mdb copy does not count.
    for (int i = 0; i < 9; ++i)
        QVERIFY(
            test::writeAll(dir.file(QStringLiteral("data/backup/2020010%1-000000-导入-old.ps.dump").arg(i + 1)), "x"));
    QVERIFY(test::writeAll(dir.file(QStringLiteral("data/backup/20200101-000000-代码升级.mdb")), "x"));
    const QString before = serverPeople(dir.path());

    QTemporaryDir files;
    const QString package = files.filePath(QStringLiteral("office-b.ps"));
    QVERIFY(test::makePackage(package, {{"11", "新名"}, {"13", "新人"}}));
    QCOMPARE(test::runCli(dir.path(), {QStringLiteral("import"), package}).exitCode, 0);
    const QString imported = serverPeople(dir.path());
    QVERIFY(imported != before);
    QStringList names = listed(dir);
    // Ten: the nine old dumps plus the one the import made, which is listed first as the newest.
    QCOMPARE(names.size(), 10);
    QVERIFY2(names.first().endsWith(QStringLiteral("-导入-office-b.ps.dump")), qPrintable(names.first()));

    // An editor read the record before the undo: its save must not pass.
    QSqlDatabase editor = server.open(QStringLiteral("editor"));
    QString error;
    const std::optional<RecordVersion> read = RecordVersionCheck::read(editor, QStringLiteral("11"), &error);
    QVERIFY2(read, qPrintable(error));

    // Before its result, the CLI prints a notice on stderr naming the server it works on.
    const QString notice = QStringLiteral("提示: kvam-cli undo-import使用数据库服务器%1（data/server.conf）\n")
                               .arg(server.config().describe());
    test::CliRun undo = test::runCli(dir.path(), {QStringLiteral("undo-import")});
    QCOMPARE(undo.exitCode, 0);
    QCOMPARE(undo.err,
             notice + QStringLiteral("提示: 数据库已恢复为备份“%1”，恢复前的数据库已另行备份\n").arg(names.first()));
    QCOMPARE(serverPeople(dir.path()), before);
    {
        QVERIFY(editor.transaction());
        Failure failure;
        // The read taken before the undo no longer confirms, so a restore must change the record
        // versions an editor checks against.
        QVERIFY(!RecordVersionCheck::confirmUnchanged(editor, QStringLiteral("11"), *read, failure));
        editor.rollback();
    }
    // The handle is emptied before removeDatabase so no copy of the connection is still in use
    // when it is removed.
    editor = {};
    QSqlDatabase::removeDatabase(QStringLiteral("editor"));

    names = listed(dir);
    // Still ten: the new 恢复备份前 dump pushed out the oldest dump, 20200101, while the .mdb copy with
    // the same date stays, so pruning counts and removes only dumps.
    QCOMPARE(names.size(), 10);
    QVERIFY2(names.first().endsWith(QStringLiteral("-恢复备份前.dump")), qPrintable(names.first()));
    QVERIFY(!dumps(dir).contains(QStringLiteral("20200101-000000-导入-old.ps.dump")));
    QVERIFY(QFile::exists(dir.file(QStringLiteral("data/backup/20200101-000000-代码升级.mdb"))));
    // Restoring the copy taken just before the undo brings back the imported state.
    QCOMPARE(test::runCli(dir.path(), {QStringLiteral("restore-backup"), names.first()}).exitCode, 0);
    QCOMPARE(serverPeople(dir.path()), imported);
}

void TestServerBackups::failedRestoreChangesNothing_data()
{
    QTest::addColumn<QString>("copy");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("message");
    // An empty copy means no file is written under the name, so the restore looks for a backup
    // that does not exist.
    QTest::newRow("no such copy") << "" << false << "没有名为“20260101-000000-导入-a.ps.dump”的备份";
    // The truncated and garbage rows both expect the damaged-file message, even though the garbage
    // starts with the header of a pg_dump custom-format archive.
    QTest::newRow("truncated copy") << "truncated" << false << "备份文件已损坏";
    QTest::newRow("not a dump") << "garbage" << false << "备份文件已损坏";
    // A view of the office's own on grjbxx00: the restore cannot drop the
    // table, and what it did before that is rolled back.
    QTest::newRow("fails midway") << "view" << false << "服务器数据库没有改变";
    // A valid copy, but another connection holds the operation lock under 代码升级, so the restore
    // must be refused.
    QTest::newRow("another holds the lock") << "whole" << true << "开始的“代码升级”占用，请等它结束后再试";
}

void TestServerBackups::failedRestoreChangesNothing()
{
    KVAM_REQUIRE_TEST_SERVER();
    QFETCH(QString, copy);
    QFETCH(bool, locked);
    QFETCH(QString, message);
    test::TestAppDir dir(3);
    QVERIFY(dir.isValid());
    test::TestServerDatabase server;
    QVERIFY(server.isValid() && server.writeConfig(dir.path()));
    QCOMPARE(test::runCli(dir.path(), {QStringLiteral("push-to-server")}).exitCode, 0);
    QTemporaryDir files;
    const QString package = files.filePath(QStringLiteral("a.ps"));
    QVERIFY(test::makePackage(package, {{"13", "新人"}}));
    QCOMPARE(test::runCli(dir.path(), {QStringLiteral("import"), package}).exitCode, 0);
    const QStringList made = dumps(dir);
    QCOMPARE(made.size(), 1);
    // The restore always targets this fixed name, never the import's own dump, so that dump can be
    // compared byte for byte afterwards.
    const QString name = QStringLiteral("20260101-000000-导入-a.ps.dump");
    const QByteArray whole = test::readAll(dir.file(QStringLiteral("data/backup/") + made.first()));
    if (copy == QLatin1String("whole") || copy == QLatin1String("view"))
        QVERIFY(test::writeAll(dir.file(QStringLiteral("data/backup/") + name), whole));
    if (copy == QLatin1String("view"))
        QVERIFY(server.exec({QStringLiteral("CREATE VIEW office_list AS SELECT z_zjhm FROM grjbxx00")}));
    else if (copy == QLatin1String("truncated"))
        QVERIFY(test::writeAll(dir.file(QStringLiteral("data/backup/") + name), whole.left(whole.size() * 3 / 4)));
    else if (copy == QLatin1String("garbage"))
        QVERIFY(test::writeAll(dir.file(QStringLiteral("data/backup/") + name), "PGDMP not really"));
    const QString before = serverPeople(dir.path());
    // Without this check, two identical query failures before and after the restore would compare
    // equal.
    QVERIFY(!before.startsWith(QLatin1String("query failed")));

    QSqlDatabase other = server.open(QStringLiteral("other"));
    {
        // The lock belongs to a separate connection and is taken only in the locked row; it ends
        // with this block, before its connection is emptied and removed.
        ServerOperationLock lock(other);
        Failure failure;
        if (locked)
            QVERIFY(lock.acquire(QStringLiteral("代码升级"), QStringLiteral("kvam"), failure));
        const test::CliRun r = test::runCli(dir.path(), {QStringLiteral("restore-backup"), name});
        // Every failure case exits with 1, and its stderr must contain the row's message.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }
    other = {};
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QCOMPARE(serverPeople(dir.path()), before);
    // The import's own dump must still hold exactly the bytes read before the restore.
    QCOMPARE(test::readAll(dir.file(QStringLiteral("data/backup/") + made.first())), whole);
}

QTEST_GUILESS_MAIN(TestServerBackups)
#include "tst_serverbackups.moc"
