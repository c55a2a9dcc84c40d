#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The tables of the database file data/kvam.mdb, described once as data:
// creating the tables, checking what a package or a code package holds and
// upgrading a database of an earlier version all take their columns, kinds
// and bounds from here.
namespace kvam::schema {

// The version of the tables below, kept in PRAGMA user_version. Databases of
// earlier versions of the program carry 0 (tables without types) or 1 (no
// change history).
inline constexpr int Version = 2;

// What a column holds: the physical types and sizes of the Windows edition.
enum class Kind {
    Text,    // text of at most maxLength characters
    Memo,    // long text of at most maxLength characters
    Integer, // a whole number in the signed 32-bit range (codes, flags, levels)
    Date,    // "yyyy-MM-dd" text of a real day, or empty text
    Photo,   // bytes (a JPEG image, or none), at most maxLength of them
};

enum class Role {
    Plain,      // NULL allowed
    Required,   // never NULL
    PrimaryKey, // never NULL, never blank, one row per value; maxLength bounds
                // the value without the blanks around it
};

struct Column {
    QString name;
    Kind kind = Kind::Text;
    // Characters of text, bytes of a photo; 0 for integers and dates.
    int maxLength = 0;
    Role role = Role::Plain;
};

// A value that a column refuses, found by problemSql().
enum class Problem {
    WrongType, // not of the column's storage class (or NULL where required)
    OutOfBounds,
};

inline constexpr int PhotoMaxBytes = 8 << 20;
inline constexpr int MemoMaxCharacters = 65535;

// The columns of grjbxx00, of a code table, of a status table, of
// TABLEFIELD_NAME and of T_DMBLIST, in their physical order.
const QList<Column> &applicantTable();
const QList<Column> &codeTable();
const QList<Column> &statusTable();
const QList<Column> &displayNameTable();
const QList<Column> &codeListTable();
// The columns of one of our tables (names compared without regard to case),
// or an empty list.
const QList<Column> &columnsOf(const QString &table);
// Every table, in the order they are created.
QStringList tables();

// The columns of grjbxx00 in their physical order.
const QStringList &applicantColumns();
// The three review flags of grjbxx00: z_shbz, z_psbz, z_zkbz.
const QStringList &reviewFlags();
// The fifteen code tables of a code package, in the order they are upgraded.
const QStringList &codeTables();
// The three status tables of the review flags.
const QStringList &statusTables();
// The six columns of a code table, in their physical order.
const QStringList &codeColumns();

// SQL that is true when the value of expression may be stored in column:
// its storage class and its bound. For sources without types.
QString acceptsSql(const Column &column, const QString &expression);
// SQL that yields NULL when every column of columns (read under its own
// name) accepts its value, else 2 * i + Problem of the first column i that
// refuses it. Column names may be qualified with prefix ("t." or "").
QString problemSql(const QList<Column> &columns, const QString &prefix = {});
// Why column refuses a value, in the program's words, naming the column:
// "z_xm超过8个字符". blank tells an empty key from a long one.
QString problemText(const Column &column, Problem problem, bool blank = false);

// The statements that create table under the name as (its own name when
// empty): a STRICT table whose CHECK constraints bound each column, and its
// indexes.
QStringList createStatements(const QString &table, const QString &as = {});

// Creates every table and index in an empty database, with the change
// history, and sets its version. withHistory false leaves the history out
// (a file that only carries data, such as a package): it is then no database
// of this version. Returns false and sets *error when a statement fails.
bool create(QSqlDatabase &db, QString *error = nullptr, bool withHistory = true);

} // namespace kvam::schema
