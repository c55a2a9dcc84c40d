/*
 * Runs ServerConnection against a test database server: open with a config and password, inspect
 * of what a database holds, openOurs, and close. openOurs accepts only a database holding this
 * program's tables at a version it knows. Each test makes its own test::TestServerDatabase, and
 * every case reuses one connection name. close therefore runs before that name is opened again,
 * and a failed open must leave nothing registered under it. Failures are checked through Failure:
 * message must start with the expected text and errorText must not be empty.
 */
#include "server/ServerConnection.h"
#include "server/ServerSchema.h"
#include "support/TestServer.h"

#include <QSqlQuery>
#include <QTest>

using namespace kvam;

class TestServerConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void refusesWhatCannotLogIn_data();
    void refusesWhatCannotLogIn();
    void logsInWithThePassword();
    void tellsOursFromOthers_data();
    void tellsOursFromOthers();

private:
    const QString m_connection = QStringLiteral("server-connection-test");
};

void TestServerConnection::initTestCase()
{
    KVAM_REQUIRE_TEST_SERVER();
    // Only what a test gives: no password of the developer's own.
    qputenv("PGPASSFILE", "/nonexistent/pgpass");
    // Both are libpq's own sources of a password; with neither, the no-password row reaches the
    // server with none at all.
    qunsetenv("PGPASSWORD");
}

void TestServerConnection::refusesWhatCannotLogIn_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("asClerk");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("message");
    // An empty host, password or database keeps the test server's value. Only the unreachable row
    // leaves the port as %1, filled in from the config at run time.
    QTest::newRow("unreachable") << "/nonexistent/socket-folder" << false << ""
                                 << ""
                                 << QStringLiteral("无法连接数据库服务器/nonexistent/socket-folder（端口%1），"
                                                   "请检查服务器是否已启动、网络是否连通");
    // asClerk picks clerkConfig, whose user kvam_clerk needs a password. The other rows use
    // config(), which gets as far as the database check with an empty password.
    QTest::newRow("wrong password") << "" << true << "not-the-password"
                                    << "" << QStringLiteral("用户kvam_clerk的密码不正确，数据库服务器拒绝连接");
    QTest::newRow("no password") << "" << true << ""
                                 << "" << QStringLiteral("数据库服务器要求用户kvam_clerk输入密码，但没有提供密码");
    QTest::newRow("no such database") << "" << false << ""
                                      << "kvam_no_such_database"
                                      << QStringLiteral("数据库服务器上没有数据库kvam_no_such_database");
}

void TestServerConnection::refusesWhatCannotLogIn()
{
    QFETCH(QString, host);
    QFETCH(bool, asClerk);
    QFETCH(QString, password);
    QFETCH(QString, database);
    QFETCH(QString, message);
    test::TestServerDatabase server;
    QVERIFY(server.isValid());
    const ServerConfig base = asClerk ? server.clerkConfig() : server.config();
    // ServerConfig::of builds the config from its four parts, so each row changes just one of
    // them.
    const ServerConfig config = ServerConfig::of(host.isEmpty() ? base.host() : host, base.port(),
                                                 database.isEmpty() ? base.database() : database, base.user());
    Failure failure;
    QVERIFY(!ServerConnection::open(m_connection, config, password, failure).isValid());
    // A failed open must not leave the name in QSqlDatabase's list, or the next open under it
    // would find a stale entry.
    QVERIFY(!QSqlDatabase::contains(m_connection));
    // arg is applied only when %1 is present, because the other messages have no place marker.
    const QString expected = message.contains(QLatin1String("%1")) ? message.arg(config.port()) : message;
    // The expected text is only the start of the message.
    QVERIFY2(failure.message.startsWith(expected), qPrintable(failure.message));
    QVERIFY(!failure.errorText.isEmpty());
}

void TestServerConnection::logsInWithThePassword()
{
    test::TestServerDatabase server;
    QVERIFY(server.isValid());
    Failure failure;
    {
        QSqlDatabase db = ServerConnection::open(m_connection, server.clerkConfig(),
                                                 test::TestServerDatabase::clerkPassword(), failure);
        QVERIFY2(db.isOpen(), qPrintable(failure.message));
        // content starts as Ours, so the comparison proves inspect set it to Empty.
        ServerConnection::Content content = ServerConnection::Content::Ours;
        QVERIFY(ServerConnection::inspect(db, content, failure));
        QCOMPARE(content, ServerConnection::Content::Empty);
    }
    ServerConnection::close(m_connection);
    // An empty database is no database to work on.
    QVERIFY(!ServerConnection::openOurs(m_connection, server.config(), {}, failure).isValid());
    // The start of the message names the database, so only its end is compared.
    QVERIFY2(failure.message.endsWith(QStringLiteral("是空的，请先用kvam-cli push-to-server把数据库文件复制进去")),
             qPrintable(failure.message));
    QVERIFY(!QSqlDatabase::contains(m_connection));
}

void TestServerConnection::tellsOursFromOthers_data()
{
    QTest::addColumn<bool>("withOurTables");
    QTest::addColumn<QStringList>("setUp");
    QTest::addColumn<QString>("message"); // empty: ours
    // The version table's name, used both to fake a foreign table of that name and to raise the
    // stored version.
    const QString version = QLatin1String(server_schema::VersionTable);
    QTest::newRow("ours") << true << QStringList{} << QString();
    // A table of the office's own beside ours does no harm.
    QTest::newRow("ours and another") << true << QStringList{QStringLiteral("CREATE TABLE notes (id integer)")}
                                      << QString();
    // With withOurTables false, the database holds only the table the row creates.
    QTest::newRow("another program's") << false << QStringList{QStringLiteral("CREATE TABLE payroll (id integer)")}
                                       << QStringLiteral("中已有其他程序的表，不是本程序的数据库");
    // A table that only shares the version table's name, with other columns, still marks the
    // database as another program's.
    QTest::newRow("a table of that name only")
        << false << QStringList{QStringLiteral("CREATE TABLE %1 (v text)").arg(version)}
        << QStringLiteral("中已有其他程序的表，不是本程序的数据库");
    // The stored version is set one above server_schema::Version, and the message must quote both
    // numbers, first the stored one and then the known one.
    QTest::newRow("newer")
        << true
        << QStringList{QStringLiteral("UPDATE %1 SET version = %2").arg(version).arg(server_schema::Version + 1)}
        << QStringLiteral("的版本（%1）比本程序所知的版本（%2）新，请使用新版本的程序")
               .arg(server_schema::Version + 1)
               .arg(server_schema::Version);
}

void TestServerConnection::tellsOursFromOthers()
{
    QFETCH(bool, withOurTables);
    QFETCH(QStringList, setUp);
    QFETCH(QString, message);
    test::TestServerDatabase server;
    QVERIFY(server.isValid());
    if (withOurTables) {
        QSqlDatabase db = server.open(m_connection);
        QString error;
        // The tables are created inside one transaction, and error says why if any step fails.
        QVERIFY2(db.transaction() && server_schema::create(db, &error) && db.commit(), qPrintable(error));
    }
    // The connection used for creating the tables is closed before openOurs reuses its name.
    ServerConnection::close(m_connection);
    // setUp runs after the tables exist, so the UPDATE in the newer row finds the version row.
    QVERIFY(server.exec(setUp));
    Failure failure;
    // Only isOpen is kept. The temporary handle is gone before close runs on the next line.
    const bool opened = ServerConnection::openOurs(m_connection, server.config(), {}, failure).isOpen();
    ServerConnection::close(m_connection);
    if (message.isEmpty()) {
        QVERIFY2(opened, qPrintable(failure.message));
    } else {
        QVERIFY(!opened);
        // The message starts with "数据库", then the test database's name, then the row's text.
        QVERIFY2(failure.message.startsWith(QStringLiteral("数据库%1").arg(server.name()) + message),
                 qPrintable(failure.message));
    }
}

QTEST_GUILESS_MAIN(TestServerConnection)
#include "tst_serverconnection.moc"
