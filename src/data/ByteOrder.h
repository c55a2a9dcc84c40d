#pragma once

#include <QSqlDatabase>
#include <QString>

namespace kvam {

// Whether db is a connection to the server (PostgreSQL) rather than the file.
bool isServerConnection(const QSqlDatabase &db);

// expression ordered by its bytes, as SQLite orders texts: as it stands on
// the file, COLLATE "C" on the server whatever the server's locale.
QString byteOrder(const QSqlDatabase &db, const QString &expression);

} // namespace kvam
