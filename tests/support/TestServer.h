#pragma once

#include "server/ServerConfig.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kvam::test {

// The PostgreSQL cluster that tests/server/pg-cluster.sh started (test.sh
// starts one for the run), named by KVAM_TEST_PG* in the environment.
namespace test_server {
bool available();
// Why a server test is skipped.
const char *skipReason();
} // namespace test_server

#define KVAM_REQUIRE_TEST_SERVER()                                                                                     \
    do {                                                                                                               \
        if (!kvam::test::test_server::available())                                                                     \
            QSKIP(kvam::test::test_server::skipReason());                                                              \
    } while (false)

// A database of its own on the test server, created empty and dropped (with
// its connections) when the object goes.
class TestServerDatabase {
public:
    TestServerDatabase();
    ~TestServerDatabase();

    bool isValid() const { return m_valid; }
    QString name() const { return m_name; }
    // The superuser, trusted; the clerk, who needs a password.
    ServerConfig config() const;
    ServerConfig clerkConfig() const;
    static QString clerkPassword();

    // A connection of the superuser to it, through the program's own code;
    // fails the test when it cannot be opened.
    QSqlDatabase open(const QString &connectionName) const;
    // Runs statements as the superuser; false (with a warning) on failure.
    bool exec(const QStringList &statements) const;
    // Writes data/server.conf of a program directory naming it.
    bool writeConfig(const QString &appDir) const;

private:
    QString m_name;
    bool m_valid = false;
};

// Every row of a table of a database file, as SQLite quotes the values
// (type and bytes exact), sorted: for comparing two files table by table.
QStringList fileContent(QSqlDatabase db, const QString &table);

} // namespace kvam::test
