#include "server/ServerPassword.h"

#include "platform/Ui.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

namespace kvam {

namespace {

QMutex mutex;
QString kept;
bool asking = false;
bool asked = false;

} // namespace

void ServerPassword::setAsking(bool on)
{
    QMutexLocker lock(&mutex);
    asking = on;
}

QString ServerPassword::remembered()
{
    QMutexLocker lock(&mutex);
    return kept;
}

void ServerPassword::remember(const QString &password)
{
    QMutexLocker lock(&mutex);
    kept = password;
}

QString ServerPassword::ask(const ServerConfig &config)
{
    {
        QMutexLocker lock(&mutex);
        // A worker thread's connection never interrupts the clerk: the main
        // connection asked first.
        const QCoreApplication *app = QCoreApplication::instance();
        if (!asking || asked || !app || QThread::currentThread() != app->thread())
            return {};
        asked = true;
    }
    return ui().password(QStringLiteral("请输入用户%1在数据库服务器%2上的密码：")
                             .arg(config.user(), config.host() + QLatin1Char(':') + QString::number(config.port())
                                                     + QLatin1Char('/') + config.database()),
                         QStringLiteral("输入密码"));
}

void ServerPassword::reset()
{
    QMutexLocker lock(&mutex);
    kept.clear();
    asked = false;
}

} // namespace kvam
