#pragma once

#include "data/CurrentSelection.h"

#include <QString>

namespace kvam {

struct ExportOutcome {
    bool ok = false;
    // The failure in the system's words ("无法由查询导出数据", "导出个人信息时出错")
    // and in the failing library's own, for error.log.
    QString message;
    QString errorText;
    // The applicants the package holds.
    int exported = 0;
};

// Writes a data package of the database behind ConnectionString to
// packageFile. The database is first copied by SQLite itself into the working
// copy temp/kvam.mdb (a consistent snapshot whatever journal lies beside the
// file, without the leftovers of deleted rows); when data/server.conf is
// there, the server's database is written there instead, from one snapshot
// and in the file's schema, the selection checked on the server first.
// Unless whole, the copy then
// loses every applicant for which the selection is true under "not", exactly
// as "delete from grjbxx00 where 1=1 and not " + the selection's expression.
// A selection that cannot be used fails with its own message; a copy or
// filter that fails writes no package. The working copy stays after a
// package was written, and is removed after a failure.
ExportOutcome exportPackage(const QString &packageFile, bool whole, CurrentSelection selection);
// The same with the condition in conditionFile.
ExportOutcome exportPackage(const QString &packageFile, bool whole, const QString &conditionFile);

// The working copy of export and import: AppDir/temp/kvam.mdb.
QString workingCopyFile();
// Removes a database file and any journal beside it.
bool removeDatabaseFile(const QString &file);

} // namespace kvam
