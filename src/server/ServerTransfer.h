#pragma once

#include "app/Failure.h"

#include <QSqlDatabase>
#include <QString>

// Moving an office between its database file and a server database. Both
// directions carry every table of the file, the change history included,
// and check each table's row count before they keep anything.
namespace kvam {

// What a pull leaves out. The default copies everything.
struct PullScope {
    // Without the change history (its tables and triggers are not made).
    bool history = true;
    // When not empty: only the applicants of grjbxx00 for which this server
    // expression is not false (a NULL keeps the record, as the file's
    // selection does). The other tables are copied whole.
    QString applicants;
};

// Copies databaseFile (a database of this version) into server, which must
// hold no table at all: creates our schema and fills it in one server
// transaction. Anything off rolls the whole transaction back, with failure
// naming the table.
bool pushToServer(const QString &databaseFile, QSqlDatabase &server, Failure &failure);

// Writes the server's database into the new file targetFile, made with the
// program's own schema, from one snapshot of the server. An existing
// targetFile is refused; the file is written under a temporary name in its
// folder and renamed only when every count matches.
bool pullFromServer(QSqlDatabase &server, const QString &targetFile, Failure &failure, const PullScope &scope = {});

} // namespace kvam
