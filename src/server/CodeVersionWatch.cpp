/*
 * Reads the server's code version at start and compares it at each later check. start() must run
 * first: until then, confirmCurrent() lets everything pass. Only a QPSQL connection is watched, so
 * a database file always passes.
 */
#include "server/CodeVersionWatch.h"

namespace kvam {

namespace {

bool onServer(const QSqlDatabase &db) { return db.driverName() == QLatin1String("QPSQL"); }

std::optional<CodeVersion> readVersion(QSqlDatabase &db, Failure &failure)
{
    QString error;
    std::optional<CodeVersion> now = ServerCodeVersion::read(db, &error);
    if (!now)
        failure = {QStringLiteral("无法读取服务器上代码的版本"), error};
    return now;
}

} // namespace

bool CodeVersionWatch::start(QSqlDatabase &db, Failure &failure)
{
    m_started = true;
    m_version = 0;
    if (!onServer(db))
        return true;
    const std::optional<CodeVersion> now = readVersion(db, failure);
    if (!now)
        return false;
    m_version = now->version;
    return true;
}

bool CodeVersionWatch::confirmCurrent(QSqlDatabase &db, Failure &failure) const
{
    if (!m_started || !onServer(db))
        return true;
    const std::optional<CodeVersion> now = readVersion(db, failure);
    if (!now)
        return false;
    // A version that differs in either direction counts as an upgrade. The failure names who made
    // it and when, and carries no technical detail.
    if (now->version == m_version)
        return true;
    failure = {QStringLiteral("代码已由%1于%2升级，请重新启动程序后再操作").arg(now->upgradedBy, now->upgradedAt), {}};
    return false;
}

} // namespace kvam
