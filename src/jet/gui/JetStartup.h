#pragma once

// At start-up of the desktop program, before the data module connects: an
// office that copied its Windows edition's database into data/ is asked
// whether to convert it.
namespace kvam {

enum class StartupDatabase {
    Ready,    // our own database (or none: the data module says so)
    Migrated, // converted; the program goes on with the new database
    Refused,  // not converted (declined or failed): the program ends
};

// Asks (caption "选择"), converts behind the wait window and reports the
// outcome; a refusal is reported as a database that cannot be opened.
StartupDatabase migrateDatabaseAtStart();

} // namespace kvam
