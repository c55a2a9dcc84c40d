/*
 * Holds the run's import target and note in globals guarded by one mutex, so any thread may set or
 * read them; each reader gets its own copy.
 */
#include "server/ServerImportTarget.h"

#include <QMutex>

namespace kvam {

namespace {

QMutex targetMutex;
std::optional<ServerConfig> target;
QString note;

} // namespace

void setImportServer(const std::optional<ServerConfig> &config)
{
    QMutexLocker locker(&targetMutex);
    target = config;
}

std::optional<ServerConfig> importServer()
{
    QMutexLocker locker(&targetMutex);
    return target;
}

void setImportNote(const QString &text)
{
    QMutexLocker locker(&targetMutex);
    note = text;
}

QString importNote()
{
    QMutexLocker locker(&targetMutex);
    return note;
}

} // namespace kvam
