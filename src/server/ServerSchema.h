#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Our tables on a PostgreSQL server: the tables of the database file with
// the same columns, bounds and indexes (taken from the same column lists),
// the change history kept by PL/pgSQL triggers, and the server's own
// tables: the schema version, the record versions that stop a save from
// overwriting another clerk's, and the holder of the operation lock.
namespace kvam::server_schema {

// The version of the server's tables, in kvam_schema; version 1 holds the
// tables of database file version 2.
inline constexpr int Version = 1;

inline constexpr char VersionTable[] = "kvam_schema";
// One row per identity number ever stored: its version, raised by every
// change, and who made the last one.
inline constexpr char RecordVersionTable[] = "kvam_record_version";
inline constexpr char OperationTable[] = "kvam_operation";
// grjbxx00 on the server keeps the file's row order in this last column,
// which the file does not have (so readers name their columns): a push takes
// the file's rowid, a new row the next value, an update or a rekey keeps it.
// query, pull and the grid (GrxxQueryModel) order grjbxx00 by it.
inline constexpr char RowOrderTable[] = "grjbxx00";
inline constexpr char RowOrderColumn[] = "kvam_row";
// The transaction setting that names the source of the history entries.
inline constexpr char ChangeSourceSetting[] = "kvam.change_source";

// The statements that create the tables and indexes, without triggers and
// without the version row: what a transfer fills first.
QStringList tableStatements();
// The functions and triggers that keep the history and the record versions,
// and the version row that marks the database as ours.
QStringList triggerStatements();

// Creates everything in an empty database, in the caller's transaction.
bool create(QSqlDatabase &db, QString *error);

// Names the source of the history entries written by the rest of the
// caller's transaction (set_config, local to the transaction).
bool setChangeSource(QSqlDatabase &db, const QString &source, QString *error);

} // namespace kvam::server_schema
