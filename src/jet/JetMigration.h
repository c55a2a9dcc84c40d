#pragma once

#include "data/IdNumberCollisions.h"
#include "jet/JetConversion.h"
#include "server/ServerConfig.h"

#include <QString>
#include <QStringList>

// Switching an office over: its Windows edition's database (a Jet file)
// becomes our SQLite database, every table of ours converted, with a log of
// what was taken and what was not.
namespace kvam {

class TaskReporter;

struct MigrationResult {
    bool ok = false;
    // Why not, in the system's words, and the details for error.log.
    QString message;
    QString detail;
    // Where the database that stood at the target now lives ("" when there was none).
    QString keptFile;
    QString logFile;
    // The lines of the log.
    QStringList report;
    JetConversion conversion;
    // Persons of the new database whose numbers are one number once
    // normalised, grouped by that number.
    QList<IdNumberCollision> collisions;
};

// Converts jetFile into databaseFile. A file already at databaseFile (the Jet
// file itself, at start-up) is first kept beside it under a new name, never
// overwritten or deleted; databaseFile changes only when the conversion is
// complete. Records the database cannot take are left out and logged; damage
// anywhere in the file refuses the whole migration. The log goes to
// AppDir/log/ in either case.
MigrationResult migrateJetDatabase(const QString &jetFile, const QString &databaseFile, TaskReporter *reporter);

// Converts jetFile as migrateJetDatabase does, into a file of its own under
// AppDir/temp, and copies that into the empty server database of config
// (pushToServer), under the server's operation lock. A server database that
// is not empty is refused and left as it is. The same log as on the file.
MigrationResult migrateJetDatabaseToServer(const QString &jetFile, const ServerConfig &config, TaskReporter *reporter);

// The closing notice of a migration, for the program and kvam-cli.
QString migrationSummary(const MigrationResult &result);

} // namespace kvam
