/*
 * Gives each test its own PostgreSQL database on the cluster named by the KVAM_TEST_PG*
 * environment variables. Creating and dropping go through maintain, which connects as the admin
 * user to the postgres maintenance database over a short-lived named connection. Everything else
 * goes through the program's own ServerConnection with config(). The process id and a counter make
 * database names distinct across objects and concurrent test processes. fileContent does not touch
 * the server: it renders an SQLite table as sorted quoted rows for comparing files.
 */
#include "support/TestServer.h"

#include "server/ServerConnection.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace kvam::test {

namespace {

QString env(const char *name) { return qEnvironmentVariable(name); }

QString adminUser() { return env("KVAM_TEST_PGUSER"); }

// An unset or non-numeric port gives 0.
int port() { return env("KVAM_TEST_PGPORT").toInt(); }

// Runs statements on the server's maintenance database.
bool maintain(const QStringList &statements)
{
    // The connection lives in an inner scope so that every QSqlDatabase and QSqlQuery handle is
    // gone before removeDatabase, which otherwise warns that the connection is still in use.
    const QString connection = QStringLiteral("test-server-maintenance");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(env("KVAM_TEST_PGHOST"));
        db.setPort(port());
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(adminUser());
        ok = db.open();
        QSqlQuery query(db);
        for (const QString &statement : statements) {
            // After the first failure the remaining statements are skipped but the loop still
            // runs. When the open fails, ok is already false, so no statement runs.
            if (ok && !query.exec(statement)) {
                qWarning("test server: %s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
                ok = false;
            }
        }
        if (!db.isOpen())
            qWarning("test server: %s", qPrintable(db.lastError().text()));
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace

namespace test_server {

// Only the host variable decides availability.
bool available() { return !env("KVAM_TEST_PGHOST").isEmpty(); }

const char *skipReason()
{
    return "no PostgreSQL test server: KVAM_TEST_PGHOST is not set (test.sh starts one; by hand: "
           "eval \"$(tests/server/pg-cluster.sh start)\")";
}

} // namespace test_server

TestServerDatabase::TestServerDatabase()
{
    // The counter is static and atomic, so the databases of one process get successive numbers:
    // kvam_test_4312_0, then kvam_test_4312_1.
    static QAtomicInt counter;
    m_name =
        QStringLiteral("kvam_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
    m_valid = test_server::available()
              && maintain({// A Chinese linguistic collation, as an office's server may well
                           // have: whatever must order by bytes has to say so.
                           QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 LOCALE_PROVIDER icu "
                                          "ICU_LOCALE 'zh-Hans-CN' LOCALE 'C.UTF-8'")
                               .arg(m_name),
                           QStringLiteral("GRANT ALL ON DATABASE %1 TO %2").arg(m_name, env("KVAM_TEST_PGCLERK"))});
}

TestServerDatabase::~TestServerDatabase()
{
    // Only a database this object created is dropped, and WITH (FORCE) ends any connections still
    // open to it.
    if (m_valid)
        maintain({QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name)});
}

ServerConfig TestServerDatabase::config() const
{
    return ServerConfig::of(env("KVAM_TEST_PGHOST"), port(), m_name, adminUser());
}

ServerConfig TestServerDatabase::clerkConfig() const
{
    return ServerConfig::of(env("KVAM_TEST_PGHOST"), port(), m_name, env("KVAM_TEST_PGCLERK"));
}

QString TestServerDatabase::clerkPassword() { return env("KVAM_TEST_PGPASSWORD"); }

QSqlDatabase TestServerDatabase::open(const QString &connectionName) const
{
    Failure failure;
    QSqlDatabase db = ServerConnection::open(connectionName, config(), {}, failure);
    if (!db.isOpen())
        qWarning("test server: %s (%s)", qPrintable(failure.message), qPrintable(failure.errorText));
    return db;
}

bool TestServerDatabase::exec(const QStringList &statements) const
{
    const QString connection = QStringLiteral("test-server-exec");
    bool ok = true;
    {
        QSqlDatabase db = open(connection);
        QSqlQuery query(db);
        for (const QString &statement : statements) {
            if (ok && !query.exec(statement)) {
                qWarning("test server: %s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
                ok = false;
            }
        }
        // ok also requires that the connection opened, so an empty statement list on a connection
        // that failed still returns false.
        ok = ok && db.isOpen();
    }
    // The connection is closed after the scope has released its handles.
    ServerConnection::close(connection);
    return ok;
}

bool TestServerDatabase::writeConfig(const QString &appDir) const
{
    QFile file(ServerConfig::fileIn(appDir));
    const ServerConfig c = config();
    // Only host, port, database name and user are written; the file gets no password line.
    return file.open(QIODevice::WriteOnly)
           && file.write(QStringLiteral("# the test server\nhost=%1\nport=%2\ndbname=%3\nuser=%4\n")
                             .arg(c.host())
                             .arg(c.port())
                             .arg(c.database(), c.user())
                             .toUtf8())
                  > 0;
}

QStringList fileContent(QSqlDatabase db, const QString &table)
{
    QSqlQuery columns(db);
    QStringList quoted;
    if (!columns.exec(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)))
        return {QStringLiteral("query failed: ") + columns.lastError().text()};
    while (columns.next())
        quoted << QStringLiteral("quote(\"%1\")").arg(columns.value(0).toString());
    QSqlQuery rows(db);
    if (!rows.exec(QStringLiteral("SELECT %1 FROM \"%2\"").arg(quoted.join(QStringLiteral(" || '|' || ")), table)))
        return {QStringLiteral("query failed: ") + rows.lastError().text()};
    QStringList lines;
    while (rows.next())
        lines << rows.value(0).toString();
    // Sorting makes the comparison independent of the order of rows in the file.
    lines.sort();
    return lines;
}

} // namespace kvam::test
