#pragma once

#include "app/Failure.h"

#include <QSqlDatabase>
#include <QString>

namespace kvam {

// Opens the server that appDir's data/server.conf names, checks that the
// database is ours, and begins one read-only snapshot (REPEATABLE READ), so
// that a report reads every table as of one moment while clerks write. On
// failure the connection is not open and failure says why; failureMessage
// is the clerk's words when the snapshot itself cannot begin.
QSqlDatabase openServerSnapshot(const QString &connectionName, const QString &appDir, const QString &failureMessage,
                                Failure &failure);

} // namespace kvam
