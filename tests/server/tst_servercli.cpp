/*
 * Checks kvam-cli's server commands end to end: server-check on an empty and on a filled server,
 * push-to-server only into an empty database, pull-from-server only into a new file, and the
 * errors for a stored password and for too many arguments. It also checks that init, which works
 * only on the database file, prints a notice when a server is configured and otherwise prints the
 * same as without one. Finally, serverStatus must describe the configured server, or return an
 * empty string when there is no configuration.
 */
#include "server/FileOnlyNotice.h"
#include "server/ServerConfig.h"
#include "support/CliRun.h"
#include "support/TestAppDir.h"
#include "support/TestServer.h"

#include <QFile>
#include <QTest>

using namespace kvam;

class TestServerCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pushCheckPull();
    void commandsSayTheyWorkOnTheFile();
    void statusSaysWhichServer_data();
    void statusSaysWhichServer();
};

// Points PGPASSFILE at a path that does not exist, so libpq reads no password file from the
// machine.
void TestServerCli::initTestCase() { qputenv("PGPASSFILE", "/nonexistent/pgpass"); }

void TestServerCli::pushCheckPull()
{
    KVAM_REQUIRE_TEST_SERVER();
    test::TestAppDir dir(25);
    QVERIFY(dir.isValid());
    test::TestServerDatabase server;
    QVERIFY(server.isValid() && server.writeConfig(dir.path()));
    const QString described = server.config().describe();

    test::CliRun r = test::runCli(dir.path(), {QStringLiteral("server-check")});
    QCOMPARE(r.exitCode, 1);
    // Before any push, server-check fails and names the database as empty.
    QCOMPARE(
        r.err,
        QStringLiteral("错误: 数据库%1是空的，请先用kvam-cli push-to-server把数据库文件复制进去\n").arg(server.name()));

    r = test::runCli(dir.path(), {QStringLiteral("push-to-server")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QStringLiteral("提示: 数据库文件已复制到服务器数据库%1，共25名人员\n").arg(described));
    // A second push is refused because the database now has data, and nothing is changed.
    r = test::runCli(dir.path(), {QStringLiteral("push-to-server")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("只能复制到空数据库，未作任何更改")), qPrintable(r.err));

    r = test::runCli(dir.path(), {QStringLiteral("server-check")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    const QStringList lines = r.outText().split(u'\n');
    // Three pieces: the header, one data line, and the empty piece after the final newline.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("server\tdatabase\tschema_version\tapplicants"));
    QVERIFY2(lines.at(1).startsWith(QLatin1String("PostgreSQL ")), qPrintable(lines.at(1)));
    // Schema version 1 and 25 applicants, matching the 25 people TestAppDir was created with.
    QVERIFY(lines.at(1).endsWith(QStringLiteral("\t%1\t1\t25").arg(described)));

    // Without FILE: a new data/kvam.mdb, never over the one there.
    r = test::runCli(dir.path(), {QStringLiteral("pull-from-server")});
    // With no FILE argument the target is the app folder's database file, which exists, so the
    // command refuses.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("错误: 文件%1已存在，不会覆盖").arg(dir.databaseFile())),
             qPrintable(r.err));
    const QString pulled = dir.file(QStringLiteral("office.mdb"));
    r = test::runCli(dir.path(), {QStringLiteral("pull-from-server"), pulled});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QStringLiteral("提示: 服务器数据库%1已复制到数据库文件%2\n").arg(described, pulled));
    QVERIFY(QFile::exists(pulled));

    // Every failure says why, and exits 1.
    QFile conf(ServerConfig::fileIn(dir.path()));
    QVERIFY(conf.open(QIODevice::Append));
    // A password stored in the configuration makes server-check fail, and the error names the line
    // that holds it.
    conf.write("password=secret\n");
    conf.close();
    r = test::runCli(dir.path(), {QStringLiteral("server-check")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("第6行保存了密码")), qPrintable(r.err));
    // Too many arguments is a usage error and exits with 2, not the 1 used for failures.
    QCOMPARE(test::runCli(dir.path(), {QStringLiteral("pull-from-server"), QStringLiteral("a"), QStringLiteral("b")})
                 .exitCode,
             2);
}

void TestServerCli::commandsSayTheyWorkOnTheFile()
{
    // No test server is needed; the configuration below points at a host this test never sets up.
    test::TestAppDir dir(3);
    QVERIFY(dir.isValid());
    // Making a database file is the file's own business.
    const QStringList init{QStringLiteral("init"), QStringLiteral("--applicants"), QStringLiteral("3"),
                           QStringLiteral("--force")};
    test::CliRun r = test::runCli(dir.path(), init);
    QCOMPARE(r.exitCode, 0);
    QFile conf(ServerConfig::fileIn(dir.path()));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("host=db.office\ndbname=kvam\nuser=clerk1\n");
    conf.close();
    // The same init is run again with the configuration present and must still succeed.
    const test::CliRun withServer = test::runCli(dir.path(), init);
    QCOMPARE(withServer.exitCode, 0);
    // Output is identical, and stderr only gains the notice line in front; the notice shows the
    // default port 5432 because the configuration gives none.
    QCOMPARE(withServer.out, r.out);
    QCOMPARE(withServer.err,
             QStringLiteral("提示: 已配置数据库服务器clerk1@db.office:5432/kvam（data/server.conf），"
                            "但本版本的kvam-cli init只处理数据库文件data/kvam.mdb，不处理服务器上的数据\n")
                 + r.err);
}

void TestServerCli::statusSaysWhichServer_data()
{
    QTest::addColumn<QByteArray>("conf"); // empty: no data/server.conf
    QTest::addColumn<QString>("status");
    QTest::newRow("no server") << QByteArray() << QString();
    QTest::newRow("host") << QByteArray("host=db.office\ndbname=kvam\nuser=clerk1\n")
                          << QStringLiteral("数据库：服务器 db.office:5432/kvam（clerk1）");
    // A host given as a folder path is shown as written, with the given port 5433 and the
    // non-ASCII database name.
    QTest::newRow("socket folder") << QByteArray("host=/run/postgresql\nport=5433\ndbname=职称\nuser=clerk1\n")
                                   << QStringLiteral("数据库：服务器 /run/postgresql:5433/职称（clerk1）");
}

void TestServerCli::statusSaysWhichServer()
{
    QFETCH(QByteArray, conf);
    QFETCH(QString, status);
    test::TestAppDir dir;
    QVERIFY(dir.isValid());
    if (!conf.isEmpty()) {
        QFile file(ServerConfig::fileIn(dir.path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(conf);
    }
    // With no configuration file, serverStatus returns an empty string.
    QCOMPARE(serverStatus(dir.path()), status);
}

QTEST_MAIN(TestServerCli)
#include "tst_servercli.moc"
