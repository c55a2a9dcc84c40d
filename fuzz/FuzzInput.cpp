/*
 * Sets up a Qt core application and a temporary program directory for InitGlobals and
 * CreateWorkingDirectories, built as statics on the first call, and then writes the fuzz inputs
 * into that directory. start must run first, because programDirectory and writeInput dereference
 * the pointer it sets.
 */
#include "FuzzInput.h"

#include "app/untGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kvam::fuzz {

namespace {

QTemporaryDir *directory = nullptr;

} // namespace

void start()
{
    static int argc = 1;
    static char name[] = "kvam-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static QTemporaryDir dir;
    directory = &dir;
    InitGlobals(dir.filePath(QStringLiteral("kvam")));
    CreateWorkingDirectories();
}

QString programDirectory() { return directory->path(); }

QString writeInput(const char *name, const std::uint8_t *data, std::size_t size)
{
    const QString path = directory->filePath(QString::fromLatin1(name));
    QFile file(path);
    // A file that cannot be opened is not reported; its path is returned anyway.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    return path;
}

} // namespace kvam::fuzz
