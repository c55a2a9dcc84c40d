/*
 * Checks that kvam-cli migrate of a Jet package gives the same result on a PostgreSQL server as on
 * the local file, and that a refused migrate leaves the server as it was. Each check runs the
 * command line program as its own process in a throwaway program directory, which runs "on the
 * server" once writeConfig has put data/server.conf in it. Runs are compared after dropping the
 * server's leading notice line, replacing each directory's path with {dir} and stripping progress
 * output.
 */
#include "data/Schema.h"
#include "jet/JetFixture.h"
#include "support/CliRun.h"
#include "support/PulledTables.h"
#include "support/TestAppDir.h"
#include "support/TestServer.h"

#include <QDir>
#include <QTest>

using namespace kvam;

namespace {

// The one migration log of a program directory.
QByteArray migrationLog(const test::TestAppDir &dir)
{
    // With no log or more than one, the result is the list of file names rather than a log's
    // content, so a failing comparison shows what the log directory held.
    const QStringList logs = QDir(dir.file(QStringLiteral("log"))).entryList({QStringLiteral("*.log")}, QDir::Files);
    return logs.size() == 1 ? test::readAll(dir.file(QStringLiteral("log/") + logs.first()))
                            : "logs: " + logs.join(u',').toUtf8();
}

} // namespace

class TestServerMigrate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // libpq reads a password file from the path in PGPASSFILE; a path that does not exist keeps
    // any password file of the user running the tests out of every connection.
    void initTestCase() { qputenv("PGPASSFILE", "/nonexistent/pgpass"); }
    void sameAsOnTheFile();
    void refusedLeavesTheServerAsItWas_data();
    void refusedLeavesTheServerAsItWas();
};

// A Jet database migrated into a file and onto a server: the same tables,
// output and log.
void TestServerMigrate::sameAsOnTheFile()
{
    KVAM_REQUIRE_TEST_SERVER();
    QTemporaryDir files;
    const QString jet = files.filePath(QStringLiteral("office-a.mdb"));
    QVERIFY(test::unpackDatabase(QStringLiteral("office-a.ps"), jet));
    test::TestAppDir onFile, onServer;
    QVERIFY(onFile.isValid() && onServer.isValid());
    // The file side runs migrate in a directory that has no database file; the fixture's
    // connection is closed before the file is removed.
    onFile.db().close();
    QVERIFY(QFile::remove(onFile.databaseFile()));
    test::TestServerDatabase server;
    QVERIFY(server.isValid() && server.writeConfig(onServer.path()));

    const test::CliRun file = test::runCli(onFile.path(), {QStringLiteral("migrate"), jet});
    test::CliRun served = test::runCli(onServer.path(), {QStringLiteral("migrate"), jet});
    QCOMPARE(file.exitCode, 0);
    // The server run prints this one notice line ahead of everything the file run prints;
    // describe() gives the server as the program names it.
    const QString notice = QStringLiteral("提示: kvam-cli migrate使用数据库服务器%1（data/server.conf）\n")
                               .arg(server.config().describe());
    QVERIFY2(served.err.startsWith(notice), qPrintable(served.err));
    QCOMPARE(served.exitCode, 0);
    QCOMPARE(test::withoutProgress(served.err.mid(notice.size())), test::withoutProgress(file.err));
    QCOMPARE(QString::fromUtf8(served.out).replace(onServer.path(), QStringLiteral("{dir}")),
             QString::fromUtf8(file.out).replace(onFile.path(), QStringLiteral("{dir}")));
    QCOMPARE(migrationLog(onServer), migrationLog(onFile));
    // The pass condition is an empty difference between what is pulled from the server and the
    // migrated file, over every table of the schema.
    const QString difference = test::pulledDifference(onServer.path(), onFile.databaseFile(), schema::tables());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(QDir(onServer.file(QStringLiteral("temp"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Two refusals: a server already filled by a push of the directory's own database, and a truncated
// Jet file against an empty server; message is a part of standard error each must print.
void TestServerMigrate::refusedLeavesTheServerAsItWas_data()
{
    QTest::addColumn<QString>("jetPackage");
    QTest::addColumn<bool>("pushedFirst");
    QTest::addColumn<QString>("message");
    QTest::newRow("server not empty") << "office-a.ps" << true << "不是空的，只能迁移到空数据库，未作任何更改";
    QTest::newRow("damaged Jet file") << "hostile/h03-trunc-mid-file.ps" << false << "数据库未能转换";
}

void TestServerMigrate::refusedLeavesTheServerAsItWas()
{
    KVAM_REQUIRE_TEST_SERVER();
    QFETCH(QString, jetPackage);
    QFETCH(bool, pushedFirst);
    QFETCH(QString, message);
    QTemporaryDir files;
    const QString jet = files.filePath(QStringLiteral("office.mdb"));
    QVERIFY(test::unpackDatabase(jetPackage, jet));
    test::TestAppDir dir(4);
    QVERIFY(dir.isValid());
    test::TestServerDatabase server;
    QVERIFY(server.isValid() && server.writeConfig(dir.path()));
    if (pushedFirst)
        QCOMPARE(test::runCli(dir.path(), {QStringLiteral("push-to-server")}).exitCode, 0);

    const test::CliRun r = test::runCli(dir.path(), {QStringLiteral("migrate"), jet});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // A filled server must still hold exactly what was pushed; an empty one must still be reported
    // empty by server-check.
    if (pushedFirst) {
        const QString difference = test::pulledDifference(dir.path(), dir.databaseFile(), schema::tables());
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    } else {
        const test::CliRun check = test::runCli(dir.path(), {QStringLiteral("server-check")});
        QVERIFY2(check.err.contains(QStringLiteral("是空的")), qPrintable(check.err));
    }
    // Hidden files count too, so nothing a refused migrate wrote may remain in temp.
    QVERIFY(QDir(dir.file(QStringLiteral("temp"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

QTEST_GUILESS_MAIN(TestServerMigrate)
#include "tst_servermigrate.moc"
