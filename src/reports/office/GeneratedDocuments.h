#pragma once

#include <QDateTime>
#include <QString>

// The documents and workbooks the program shows the user are written under
// AppDir/temp/ with names of their own, and removed at a later start-up once
// they are old.
namespace kvam {

// A path under tempDir that no file has: "kvam-" with the time, a counter
// and suffix (".xlsx", ".docx").
QString newGeneratedDocumentPath(const QString &tempDir, const QString &suffix);

// Removes from tempDir the generated documents last written more than
// maxAgeDays before now, except those an office program still has open (its
// lock file stands beside them). Nothing else in tempDir is touched. Returns
// how many were removed.
int removeOldGeneratedDocuments(const QString &tempDir, int maxAgeDays = 30,
                                const QDateTime &now = QDateTime::currentDateTime());

} // namespace kvam
