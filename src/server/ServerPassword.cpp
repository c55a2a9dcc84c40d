/*
 * Keeps the run's server password and the installed question in file-level statics, with one mutex
 * guarding all reads and writes, so any thread may call these functions. ask hands out the
 * question at most once until reset, and only on the application's thread.
 */
#include "server/ServerPassword.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

namespace kvam {

namespace {

QMutex mutex;
QString kept;
ServerPassword::Question question;
bool asked = false;

} // namespace

void ServerPassword::setQuestion(Question next)
{
    QMutexLocker lock(&mutex);
    question = std::move(next);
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
    Question asking;
    {
        QMutexLocker lock(&mutex);
        // A worker thread's connection never interrupts the clerk: the main
        // connection asked first.
        const QCoreApplication *app = QCoreApplication::instance();
        if (!question || asked || !app || QThread::currentThread() != app->thread())
            return {};
        asked = true;
        // The question is copied under the lock and called after the lock is released, so an open
        // dialog does not hold the mutex.
        asking = question;
    }
    return asking(QStringLiteral("请输入用户%1在数据库服务器%2上的密码：")
                      .arg(config.user(), config.host() + QLatin1Char(':') + QString::number(config.port())
                                              + QLatin1Char('/') + config.database()),
                  QStringLiteral("输入密码"));
}

void ServerPassword::reset()
{
    QMutexLocker lock(&mutex);
    kept.clear();
    // Clearing asked lets the next ask show the question again.
    asked = false;
}

} // namespace kvam
