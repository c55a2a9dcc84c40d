/*
 * Builds the notices about data/server.conf. Each returns empty when the file is absent; otherwise
 * it reads the file to name the server. When the file cannot be read, the notices fall back to the
 * bare file name, while the status bar gets nothing.
 */
#include "server/FileOnlyNotice.h"

#include "server/ServerConfig.h"

namespace kvam {

namespace {

// The configured server as the clerk knows it, or just the file's name when
// the file cannot be read.
QString configured(const QString &appDir)
{
    QString error;
    const std::optional<ServerConfig> config = ServerConfig::read(ServerConfig::fileIn(appDir), &error);
    // The read error is dropped: a file that cannot be read still yields a line naming
    // data/server.conf, just without the server's description.
    return config ? QStringLiteral("数据库服务器%1（data/server.conf）").arg(config->describe())
                  : QStringLiteral("数据库服务器（data/server.conf）");
}

} // namespace

QString fileOnlyNotice(const QString &appDir, const QString &command)
{
    if (!ServerConfig::existsIn(appDir))
        return {};
    return QStringLiteral("提示: 已配置%1，但本版本的kvam-cli %2只处理数据库文件data/kvam.mdb，不处理服务器上的数据\n")
        .arg(configured(appDir), command);
}

QString serverNotice(const QString &appDir, const QString &command)
{
    if (!ServerConfig::existsIn(appDir))
        return {};
    return QStringLiteral("提示: kvam-cli %1使用%2\n").arg(command, configured(appDir));
}

QString serverStatus(const QString &appDir)
{
    if (!ServerConfig::existsIn(appDir))
        return {};
    QString error;
    const std::optional<ServerConfig> config = ServerConfig::read(ServerConfig::fileIn(appDir), &error);
    if (!config)
        return {};
    return QStringLiteral("数据库：服务器 %1:%2/%3（%4）")
        .arg(config->host())
        .arg(config->port())
        .arg(config->database(), config->user());
}

} // namespace kvam
