/*
 * Runs upgrade-codes on a database file and on a server that holds a pushed copy of an identical
 * file, and compares outputs, the resulting code tables, the server's code version, and the dump
 * made before the upgrade. It also checks that upgrade-codes is refused while another connection
 * holds the operation lock, and that a CodeVersionWatch started before an upgrade stops its
 * connection while one started after it does not. codeVersion reads the server's version on a
 * short-lived connection of its own.
 */
#include "data/Schema.h"
#include "jet/JetFixture.h"
#include "server/CodeVersionWatch.h"
#include "server/ServerOperationLock.h"
#include "support/CliRun.h"
#include "support/FixtureCases.h"
#include "support/PulledTables.h"
#include "support/TestAppDir.h"
#include "support/TestServer.h"

#include <QDir>
#include <QTest>

using namespace kvam;

namespace {

// The tables compared after an upgrade: every code table plus grjbxx00.
QStringList upgradedTables() { return schema::codeTables() + QStringList{QStringLiteral("grjbxx00")}; }

qint64 codeVersion(const test::TestServerDatabase &server)
{
    const QString name = QStringLiteral("code-version");
    // -1 when the read fails, so a failure never matches the expected 0 or 1.
    qint64 version = -1;
    {
        // The handle ends with this block, before removeDatabase, so no copy is still in use when
        // the connection is removed.
        QSqlDatabase db = server.open(name);
        QString error;
        const std::optional<CodeVersion> now = ServerCodeVersion::read(db, &error);
        if (now)
            version = now->version;
    }
    QSqlDatabase::removeDatabase(name);
    return version;
}

} // namespace

class TestServerCodeUpgrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qputenv("PGPASSFILE", "/nonexistent/pgpass"); }
    void sameAsOnTheFile_data();
    void sameAsOnTheFile();
    void secondUpgradeIsToldWhoRunsTheFirst();
    void earlierProgramIsToldToRestart();
};

void TestServerCodeUpgrade::sameAsOnTheFile_data()
{
    test::addFixtureRows(QStringLiteral("codepackages"));
    QTest::newRow("jet code package") << test::jetData(QStringLiteral("codes.psc"));
}

// The same package upgrades the file and the server that holds its copy: the
// same tables after it, the same messages; the server's code version rises
// only with an upgrade, and its copy is made first.
void TestServerCodeUpgrade::sameAsOnTheFile()
{
    KVAM_REQUIRE_TEST_SERVER();
    QFETCH(QString, folder);
    const QString package =
        folder.endsWith(QLatin1String(".psc")) ? folder : QDir(folder).filePath(QStringLiteral("codes.psc"));
    // Both folders start with the same 20 people, so the file and the server begin from the same
    // data.
    test::TestAppDir onFile(20), onServer(20);
    QVERIFY(onFile.isValid() && onServer.isValid());
    test::TestServerDatabase server;
    QVERIFY(server.isValid() && server.writeConfig(onServer.path()));
    QCOMPARE(test::runCli(onServer.path(), {QStringLiteral("push-to-server")}).exitCode, 0);
    // A freshly pushed server is at code version 0.
    QCOMPARE(codeVersion(server), 0);

    const test::CliRun file = test::runCli(onFile.path(), {QStringLiteral("upgrade-codes"), package});
    test::CliRun served = test::runCli(onServer.path(), {QStringLiteral("upgrade-codes"), package});
    const QString notice = QStringLiteral("提示: kvam-cli upgrade-codes使用数据库服务器%1（data/server.conf）\n")
                               .arg(server.config().describe());
    QVERIFY2(served.err.startsWith(notice), qPrintable(served.err));
    // Drops the server notice and replaces each folder's path with {dir}, so the two runs'
    // messages can be compared.
    served.err = served.err.mid(notice.size()).replace(onServer.path(), QStringLiteral("{dir}"));
    QCOMPARE(served.exitCode, file.exitCode);
    QCOMPARE(served.out, file.out);
    QCOMPARE(served.err, QString(file.err).replace(onFile.path(), QStringLiteral("{dir}")));
    const QString difference = test::pulledDifference(onServer.path(), onFile.databaseFile(), upgradedTables());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    const bool upgraded = file.exitCode == 0;
    // The version rises to 1 only when the file's upgrade succeeded; a rejected package leaves it
    // at 0.
    QCOMPARE(codeVersion(server), upgraded ? 1 : 0);
    const QStringList dumps =
        QDir(onServer.file(QStringLiteral("data/backup"))).entryList({QStringLiteral("*-代码升级.dump")});
    // Exactly one 代码升级 dump is there whether or not the upgrade succeeded, so the copy is made
    // before the package is applied.
    QCOMPARE(dumps.size(), 1);
}

void TestServerCodeUpgrade::secondUpgradeIsToldWhoRunsTheFirst()
{
    KVAM_REQUIRE_TEST_SERVER();
    test::TestAppDir dir(3);
    QVERIFY(dir.isValid());
    test::TestServerDatabase server;
    QVERIFY(server.isValid() && server.writeConfig(dir.path()));
    QCOMPARE(test::runCli(dir.path(), {QStringLiteral("push-to-server")}).exitCode, 0);
    QSqlDatabase first = server.open(QStringLiteral("first-import"));
    {
        ServerOperationLock lock(first);
        Failure failure;
        // Another connection holds the lock under 导入数据, so the upgrade must be refused.
        QVERIFY(lock.acquire(QStringLiteral("导入数据"), QStringLiteral("kvam"), failure));
        const test::CliRun second =
            test::runCli(dir.path(), {QStringLiteral("upgrade-codes"),
                                      QStringLiteral(KVAM_SOURCE_DIR "/tests/data/codepackages/good/codes.psc")});
        QCOMPARE(second.exitCode, 1);
        QVERIFY2(second.err.contains(QStringLiteral("开始的“导入数据”占用，请等它结束后再试")), qPrintable(second.err));
        QVERIFY2(second.err.contains(QStringLiteral("代码未作任何更改。")), qPrintable(second.err));
    }
    first = {};
    QSqlDatabase::removeDatabase(QStringLiteral("first-import"));
    const QString difference = test::pulledDifference(dir.path(), dir.databaseFile(), upgradedTables());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(codeVersion(server), 0);
    // No dump was made, so the refusal comes before the backup step.
    QVERIFY(QDir(dir.file(QStringLiteral("data/backup"))).entryList({QStringLiteral("*.dump")}).isEmpty());
}

// A program started before an upgrade by another one is stopped at its next
// save or query; one started after it, and any on the file, go on.
void TestServerCodeUpgrade::earlierProgramIsToldToRestart()
{
    KVAM_REQUIRE_TEST_SERVER();
    test::TestAppDir dir(3);
    QVERIFY(dir.isValid());
    test::TestServerDatabase server;
    QVERIFY(server.isValid() && server.writeConfig(dir.path()));
    QCOMPARE(test::runCli(dir.path(), {QStringLiteral("push-to-server")}).exitCode, 0);
    QSqlDatabase earlier = server.open(QStringLiteral("earlier"));
    QSqlDatabase fileDb = dir.db();
    // One watch is on the server connection, the other on the database file.
    CodeVersionWatch earlierWatch, fileWatch;
    Failure failure;
    QVERIFY(earlierWatch.start(earlier, failure));
    QVERIFY(fileWatch.start(fileDb, failure));
    // Right after it starts, the watch confirms the connection is current.
    QVERIFY(earlierWatch.confirmCurrent(earlier, failure));

    const QString package = QStringLiteral(KVAM_SOURCE_DIR "/tests/data/codepackages/good/codes.psc");
    // After each of two upgrades the earlier watch still refuses, and its message names the user
    // who upgraded.
    for (int upgrade = 1; upgrade <= 2; ++upgrade) {
        QCOMPARE(test::runCli(dir.path(), {QStringLiteral("upgrade-codes"), package}).exitCode, 0);
        QVERIFY(!earlierWatch.confirmCurrent(earlier, failure));
        QVERIFY2(failure.message.startsWith(QStringLiteral("代码已由%1于").arg(server.config().user()))
                     && failure.message.endsWith(QStringLiteral("升级，请重新启动程序后再操作")),
                 qPrintable(failure.message));
    }
    // Upgrades on the server do not affect a watch on the file.
    QVERIFY(fileWatch.confirmCurrent(fileDb, failure));
    CodeVersionWatch later;
    // A watch started after the upgrades accepts the same connection, so each watch compares
    // against the version it found when it started.
    QVERIFY(later.start(earlier, failure));
    QVERIFY(later.confirmCurrent(earlier, failure));
    earlier = {};
    QSqlDatabase::removeDatabase(QStringLiteral("earlier"));
}

QTEST_GUILESS_MAIN(TestServerCodeUpgrade)
#include "tst_servercodeupgrade.moc"
