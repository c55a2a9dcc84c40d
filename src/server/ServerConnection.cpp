/*
 * Opens named QPSQL connections to the database a ServerConfig describes and turns the server's
 * error text into a message that names the user, database, host or port. When the caller gives no
 * password and the server says none was supplied, the password is asked for once and kept for the
 * run only if that second attempt opens. Every connection, clones included, gets the same session
 * settings before use. openOurs chains open with inspect, which counts tables and then reads the
 * schema version table, and any refusal closes and removes the named connection.
 */
#include "server/ServerConnection.h"

#include "server/ServerPassword.h"
#include "server/ServerSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>

namespace kvam {

namespace {

// Substring tests on the server's text, checked in this order. "password authentication failed"
// also contains "authentication", so it must come before the generic test at the end, or a wrong
// password would read as a refused user. Text matching none of them is taken to mean the server
// was not reached.
QString reasonOf(const ServerConfig &config, const QString &serverText)
{
    const QString user = config.user();
    if (serverText.contains(QLatin1String("no password supplied")))
        return QStringLiteral(
                   "数据库服务器要求用户%1输入密码，但没有提供密码（可写入~/.pgpass，或设置环境变量PGPASSWORD）")
            .arg(user);
    if (serverText.contains(QLatin1String("password authentication failed")))
        return QStringLiteral("用户%1的密码不正确，数据库服务器拒绝连接").arg(user);
    // The server says a role or a database "does not exist"; texts with "role" are about the user,
    // the rest about the database.
    if (serverText.contains(QLatin1String("does not exist"))) {
        if (serverText.contains(QLatin1String("role")))
            return QStringLiteral("数据库服务器上没有用户%1").arg(user);
        return QStringLiteral("数据库服务器上没有数据库%1").arg(config.database());
    }
    if (serverText.contains(QLatin1String("authentication")) || serverText.contains(QLatin1String("pg_hba.conf")))
        return QStringLiteral("数据库服务器拒绝用户%1连接数据库%2").arg(user, config.database());
    return QStringLiteral("无法连接数据库服务器%1（端口%2），请检查服务器是否已启动、网络是否连通")
        .arg(config.host())
        .arg(config.port());
}

// Any table outside the server's own schemas.
bool hasTables(QSqlDatabase &db, bool &any, QString *error)
{
    QSqlQuery query(db);
    // Counts tables, partitioned tables, views, materialized views and foreign tables outside the
    // system schemas. The escaped underscore is matched literally by LIKE only because
    // setUpSession has turned standard_conforming_strings on.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON "
                                   "n.oid = c.relnamespace WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND "
                                   "n.nspname NOT IN ('pg_catalog', 'information_schema') AND "
                                   "n.nspname NOT LIKE 'pg\\_%'"))
        || !query.next()) {
        *error = query.lastError().text();
        return false;
    }
    any = query.value(0).toLongLong() > 0;
    return true;
}

// Settings every connection of ours has, whoever opened it.
bool setUpSession(QSqlDatabase &db)
{
    QSqlQuery query(db);
    // Backslashes in literals are plain characters, as in SQLite.
    if (!query.exec(QStringLiteral("SET client_encoding = 'UTF8'"))
        || !query.exec(QStringLiteral("SET standard_conforming_strings = on")))
        return false;
    // The history's times in the clerk's local time, as on the file; a zone
    // the server does not know leaves its own.
    query.prepare(QStringLiteral("SELECT set_config('TimeZone', :zone, false)"));
    // set_config with false keeps the zone for the whole session rather than one transaction.
    query.bindValue(QStringLiteral(":zone"), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    query.exec();
    // The time zone's result is not checked, so a zone the server refuses never fails the open.
    return true;
}

// One attempt with password; on failure no connection is left behind and
// *error holds the server's text.
QSqlDatabase tryOpen(const QString &connectionName, const ServerConfig &config, const QString &password, QString *error)
{
    {
        // The handle lives in this block so that no copy is alive when removeDatabase runs after a
        // failure.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(config.host());
        db.setPort(config.port());
        db.setDatabaseName(config.database());
        db.setUserName(config.user());
        // With no password, libpq looks for one itself, in ~/.pgpass or PGPASSWORD.
        if (!password.isEmpty())
            db.setPassword(password);
        // A server that does not answer is reported, not waited for.
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=kvam"));
        if (db.open() && setUpSession(db))
            return db;
        *error = db.lastError().text();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return {};
}

bool wantsPassword(const QString &serverText) { return serverText.contains(QLatin1String("no password supplied")); }

} // namespace

QSqlDatabase ServerConnection::open(const QString &connectionName, const ServerConfig &config, const QString &password,
                                    Failure &failure)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        failure = {QStringLiteral("没有安装PostgreSQL数据库驱动（libqt6sql6-psql），无法连接数据库服务器"), {}};
        return {};
    }
    QString error;
    // With no password from the caller, the one remembered in this run is tried first; it may
    // itself be empty.
    const QString given = password.isEmpty() ? ServerPassword::remembered() : password;
    QSqlDatabase db = tryOpen(connectionName, config, given, &error);
    // The retry happens only for a missing password; a wrong one fails at once.
    if (!db.isValid() && password.isEmpty() && wantsPassword(error)) {
        const QString asked = ServerPassword::ask(config);
        // An empty answer skips the retry, and the failure reported is the first attempt's.
        if (!asked.isEmpty()) {
            db = tryOpen(connectionName, config, asked, &error);
            if (db.isValid())
                ServerPassword::remember(asked);
        }
    }
    if (db.isValid())
        return db;
    // The failure pairs the program's message with the server's own text.
    failure = {reasonOf(config, error), error};
    return {};
}

bool ServerConnection::openClone(QSqlDatabase &db, QString *error)
{
    if (db.open() && setUpSession(db))
        return true;
    *error = db.lastError().text();
    return false;
}

void ServerConnection::close(const QString &connectionName)
{
    // A name that was never added, or was already removed, does nothing.
    if (!QSqlDatabase::contains(connectionName))
        return;
    // database(name, false) fetches the handle without opening it, and it is closed before it is
    // removed.
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
}

int ServerConnection::schemaVersion(QSqlDatabase &db)
{
    QSqlQuery query(db);
    // A version table with no rows gives NULL, which toInt turns into 0, the same as a failed
    // query.
    if (query.exec(QStringLiteral("SELECT max(version) FROM %1").arg(QLatin1String(server_schema::VersionTable)))
        && query.next())
        return query.value(0).toInt();
    return 0;
}

QString ServerConnection::serverVersion(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SHOW server_version")) && query.next())
        return QStringLiteral("PostgreSQL ") + query.value(0).toString().section(QLatin1Char(' '), 0, 0);
    return QStringLiteral("PostgreSQL");
}

bool ServerConnection::inspect(QSqlDatabase &db, Content &content, Failure &failure)
{
    const QString name = db.databaseName();
    QString error;
    bool any = false;
    if (!hasTables(db, any, &error)) {
        failure = {QStringLiteral("无法读取数据库%1的表").arg(name), error};
        return false;
    }
    if (!any) {
        content = Content::Empty;
        return true;
    }
    QSqlQuery query(db);
    // to_regclass gives NULL instead of an error when the table is absent, so this works on any
    // database.
    if (!query.exec(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(server_schema::VersionTable))
        || !query.next()) {
        failure = {QStringLiteral("无法读取数据库%1的表").arg(name), query.lastError().text()};
        return false;
    }
    // A version table that exists but holds no version also counts as another program's.
    const int version = query.value(0).toBool() ? schemaVersion(db) : 0;
    if (version == 0) {
        failure = {QStringLiteral("数据库%1中已有其他程序的表，不是本程序的数据库").arg(name), {}};
        return false;
    }
    if (version != server_schema::Version) {
        failure = {version > server_schema::Version
                       ? QStringLiteral("数据库%1的版本（%2）比本程序所知的版本（%3）新，请使用新版本的程序")
                             .arg(name)
                             .arg(version)
                             .arg(server_schema::Version)
                       : QStringLiteral("数据库%1的版本（%2）过旧，本程序无法使用").arg(name).arg(version),
                   {}};
        return false;
    }
    content = Content::Ours;
    return true;
}

QSqlDatabase ServerConnection::openOurs(const QString &connectionName, const ServerConfig &config,
                                        const QString &password, Failure &failure)
{
    QSqlDatabase db = open(connectionName, config, password, failure);
    // A failed open is passed through with the failure open already filled in.
    if (!db.isOpen())
        return db;
    Content content = Content::Empty;
    if (inspect(db, content, failure)) {
        if (content == Content::Ours)
            return db;
        // An empty database is refused here, even though inspect accepts it.
        failure = {
            QStringLiteral("数据库%1是空的，请先用kvam-cli push-to-server把数据库文件复制进去").arg(config.database()),
            {}};
    }
    // The handle is dropped before close, so removeDatabase finds no copy still in use.
    db = {};
    close(connectionName);
    return {};
}

} // namespace kvam
