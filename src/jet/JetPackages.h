#pragma once

#include "jet/JetConversion.h"

#include <QString>
#include <QStringList>

// Where a package's database is opened: a Jet file (by its signature, never
// by its name) is converted in place into a SQLite file of our schema, so
// that the import and the code upgrade go on as with our own packages.
namespace kvam {

class TaskReporter;

struct PreparedPackage {
    bool ok = true;
    bool converted = false;
    // Why not: words that follow the file's name, and the details.
    QString message;
    QString detail;
    // The damaged records, one line each, for the import log.
    QStringList damagedLines;
};

// file: the unpacked temp/kvam.mdb of a data package, or temp/code.mdb, the
// copy of a code package. An empty file is refused; any other kind of file is
// left to the SQLite reader.
PreparedPackage prepareJetPackage(const QString &file, JetPurpose purpose, TaskReporter *reporter = nullptr);

} // namespace kvam
