#pragma once

#include <QString>
#include <QStringList>

namespace kvam {

// Files that a run writes under a temporary name beside their target (a
// package under construction, the library's own temporary copy of it). They
// hold personal data, so each is noted in AppDir/temp before it is made: a
// run that ends normally removes them and the note; when a run is killed,
// the next one finds its note and removes what it names.
class UnfinishedFiles {
public:
    // Notes the files; with each, whatever the archive library makes beside
    // it (the file's name, a dot and six characters).
    explicit UnfinishedFiles(const QStringList &files);
    // Removes the files that are still there, and the note.
    ~UnfinishedFiles();
    UnfinishedFiles(const UnfinishedFiles &) = delete;
    UnfinishedFiles &operator=(const UnfinishedFiles &) = delete;

private:
    QString m_note;
    QStringList m_files;
};

// Removes the files noted by runs that are no longer running.
void removeUnfinishedFiles();

} // namespace kvam
