#pragma once

#include <QSqlDatabase>
#include <QString>

namespace kvam::cli {

// The database a reading command reads: the server of data/server.conf in
// one read-only snapshot, or the file, read-only. A closed connection with
// *error when it cannot be opened.
QSqlDatabase openReadingDatabase(const QString &connectionName, QString *error);
void closeReadingDatabase(const QString &connectionName);

} // namespace kvam::cli
