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
    return config ? QStringLiteral("数据库服务器%1（data/server.conf）").arg(config->describe())
                  : QStringLiteral("数据库服务器（data/server.conf）");
}

} // namespace

QString fileOnlyQuestion(const QString &appDir)
{
    if (!ServerConfig::existsIn(appDir))
        return {};
    return QStringLiteral("已配置%1，但本版本的程序只能使用本机的数据库文件data/kvam.mdb，"
                          "不能使用服务器上的数据，所做的修改也不会保存到服务器上。\n\n"
                          "是否使用数据库文件继续运行？")
        .arg(configured(appDir));
}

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

QString fileOnlyStatus(const QString &appDir)
{
    if (!ServerConfig::existsIn(appDir))
        return {};
    return QStringLiteral("数据库：本机文件data/kvam.mdb（未使用服务器）");
}

} // namespace kvam
