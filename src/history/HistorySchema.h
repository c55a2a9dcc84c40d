#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct sqlite3;

// The change history of grjbxx00: every insert, update and delete leaves an
// entry with the record's previous values, written by triggers in the same
// transaction as the change, so no writer can forget it.
namespace kvam::history {

inline constexpr char HistoryTable[] = "grjbxx00_history";
// One row: who is writing now. Writers set it inside their transaction and
// set it back before they commit.
inline constexpr char SourceTable[] = "kvam_change_source";
// The source of a change whose writer said nothing (another program).
inline constexpr char UnknownSource[] = "未知";

// The statements that create the history table, the source table and the
// triggers.
QStringList createStatements();
// Creates them; false and *error on failure.
bool create(QSqlDatabase &db, QString *error = nullptr);
// Removes them (a package leaves without the office's history).
QStringList dropStatements();

// A bit per photo column in the entry's photos_kept: set when the change
// left that photo as it was, so the entry does not hold it again (it is the
// photo of the version after).
inline constexpr int PersonalPhotoKept = 1;
inline constexpr int CertificatePhotoKept = 2;

} // namespace kvam::history
