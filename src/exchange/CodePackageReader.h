#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// Reading the code tables of a code package (*.psc), a database from another
// office: as data only, bounded, and checked against our code tables.
namespace kvam {

// The most rows a code table of a package may hold.
inline constexpr int MaxCodeRows = 200000;

// One row of a package's code table.
struct CodeRow {
    QString code;        // null when the package row has no code
    QVariantList values; // z_mc, z_pym, z_sjbm, z_dj, z_sfky
};

// Opens file read-only with SQLite's defensive settings and a bound on the
// size of any value it hands out. Fails like openSqlite().
QSqlDatabase openCodePackage(const QString &connectionName, const QString &file, QString *error);

// Every row of the package's table, in the package's order. The table must be
// a stored table of plain columns with at most MaxCodeRows rows, and every
// value must be one its column of our code tables takes. Returns false with
// *error naming the table (and the code and column of a refused value).
bool readCodePackageTable(QSqlDatabase &package, const QString &table, QList<CodeRow> &rows, QString *error);

} // namespace kvam
