/*
 * Keeps a list of files that are still being written, so that files left by a process that ended
 * early can be deleted later. Each UnfinishedFiles adds the absolute paths of its files to a note
 * for this process in AppDir/temp. Its destructor deletes those files, together with the temporary
 * siblings libzip makes, and takes them off the note, which is deleted once it is empty.
 * removeUnfinishedFiles() clears the notes of processes that are no longer running. openNotes
 * tells whether this process's own note is still in use.
 */
#include "exchange/UnfinishedFiles.h"

#include "app/untGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace kvam {

namespace {

// Notes of this process that are open now.
std::atomic<int> openNotes{0};

// Each process has its own note here, named after its process id.
QString noteDirectory() { return AppDir + QStringLiteral("/temp"); }

// The file and what libzip makes beside it while it writes (mkstemp: a dot
// and six characters).
void removeWithSiblings(const QString &file)
{
    const QFileInfo info(file);
    QFile::remove(file);
    const QDir dir = info.dir();
    const QString prefix = info.fileName() + QLatin1Char('.');
    // Compared by hand: a file name may hold what a wildcard reads as a pattern.
    for (const QString &sibling : dir.entryList(QDir::Files | QDir::Hidden)) {
        // Example: for "a.zip" the prefix is "a.zip.", so "a.zip.Ab12Cd" (6 + 6 characters) is
        // removed, while "a.zip.bak" is kept.
        if (sibling.size() == prefix.size() + 6 && sibling.startsWith(prefix))
            QFile::remove(dir.filePath(sibling));
    }
}

bool isRunning(qint64 pid)
{
    // This process's own note counts as in use only while an UnfinishedFiles object is alive.
    // Otherwise its entries are left over and may be cleared.
    if (pid == QCoreApplication::applicationPid())
        return openNotes > 0;
    // Signal 0 sends nothing and only checks the process. Any error other than ESRCH, such as
    // EPERM for another user's process, is treated as running.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
}

// One path a line, percent-encoded: a path may hold any character.
QStringList readNote(const QString &note)
{
    QFile file(note);
    QStringList paths;
    if (!file.open(QIODevice::ReadOnly))
        return paths;
    // Empty lines are skipped, so the newline after the last path adds no empty entry.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            paths << QUrl::fromPercentEncoding(line);
    }
    return paths;
}

void writeNote(const QString &note, const QStringList &paths)
{
    // A note with no paths left is deleted rather than kept empty.
    if (paths.isEmpty()) {
        QFile::remove(note);
        return;
    }
    QByteArray bytes;
    // Percent-encoding turns a newline inside a path into %0A, so each path stays on its own line.
    for (const QString &path : paths)
        bytes += QUrl::toPercentEncoding(path) + '\n';
    QFile file(note);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

UnfinishedFiles::UnfinishedFiles(const QStringList &files)
{
    m_note = noteDirectory() + QStringLiteral("/unfinished-%1.lst").arg(QCoreApplication::applicationPid());
    for (const QString &file : files)
        m_files << QFileInfo(file).absoluteFilePath();
    // The paths are appended to what the note already holds, because other live objects of this
    // process share the same note.
    ++openNotes;
    writeNote(m_note, readNote(m_note) + m_files);
}

UnfinishedFiles::~UnfinishedFiles()
{
    // The files go before the note is updated. If the process ends in between, the note still
    // lists them and a later run removes them.
    for (const QString &file : m_files)
        removeWithSiblings(file);
    QStringList paths = readNote(m_note);
    for (const QString &file : m_files)
        paths.removeAll(file);
    writeNote(m_note, paths);
    --openNotes;
}

void removeUnfinishedFiles()
{
    // The wildcard below also matches names with characters other than digits. The expression
    // keeps only names whose middle part is a process id.
    static const QRegularExpression noteName(QStringLiteral("^unfinished-(\\d+)\\.lst$"));
    const QDir dir(noteDirectory());
    for (const QString &name : dir.entryList({QStringLiteral("unfinished-*.lst")}, QDir::Files)) {
        const QRegularExpressionMatch match = noteName.match(name);
        // Notes whose process is still running are left alone.
        if (!match.hasMatch() || isRunning(match.captured(1).toLongLong()))
            continue;
        for (const QString &file : readNote(dir.filePath(name)))
            removeWithSiblings(file);
        // The note is deleted only after the files it lists.
        QFile::remove(dir.filePath(name));
    }
}

} // namespace kvam
