/*
 * Reads a code table out of a code package, treating the package only as data. openCodePackage
 * opens the file read-only and caps the length of any value. readCodePackageTable first has
 * checkPackageTable confirm that the named table is stored, has no hidden columns and has at most
 * MaxCodeRows rows. It then selects the six code columns plus the problem column that
 * schema::problemSql builds, and stops at the first row that column flags. Every failure goes
 * through fail into *error and names the table.
 */
#include "exchange/CodePackageReader.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "platform/VisibleText.h"

#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace kvam {

namespace {

// A code as the messages show it: a hostile one is cut and made visible.
QString describeCode(const QString &code)
{
    if (code.isNull())
        return QStringLiteral("(空)");
    // A code of 100 characters shows as its first 60 followed by "…"; a null code shows as "(空)".
    return visibleText(code.size() > 60 ? code.left(60) + QStringLiteral("…") : code);
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The package's table must be a stored table of plain columns, and small
// enough to be held: a view could yield rows without end.
bool checkPackageTable(QSqlDatabase &package, const QString &table, QString *error)
{
    QSqlQuery query(package);
    // Views and virtual tables have a rootpage of 0, so only stored tables count. The lower() on
    // both sides matches SQLite's case-insensitive table names.
    query.prepare(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND lower(name) = lower(?) "
                                 "AND rootpage > 0"));
    query.addBindValue(table);
    if (!query.exec() || !query.next())
        return fail(error, QStringLiteral("%1: %2").arg(table, query.lastError().text()));
    if (query.value(0).toInt() == 0)
        return fail(error, QStringLiteral("%1: 代码包中没有这个数据表").arg(table));
    query.prepare(QStringLiteral("SELECT name FROM pragma_table_xinfo(?) WHERE hidden <> 0"));
    query.addBindValue(table);
    if (!query.exec())
        return fail(error, QStringLiteral("%1: %2").arg(table, query.lastError().text()));
    if (query.next())
        return fail(error, QStringLiteral("%1: 含有计算字段%2").arg(table, visibleText(query.value(0).toString())));
    // Counting happens before any row is read, so a table of 200001 rows is refused without being
    // loaded.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM ") + table) || !query.next())
        return fail(error, QStringLiteral("%1: %2").arg(table, query.lastError().text()));
    if (query.value(0).toLongLong() > MaxCodeRows)
        return fail(error, QStringLiteral("%1: 代码超过%2行").arg(table).arg(MaxCodeRows));
    return true;
}

} // namespace

QSqlDatabase openCodePackage(const QString &connectionName, const QString &file, QString *error)
{
    // The length limit is set only on an open connection. At 1 << 20, which is 1048576, a longer
    // text or blob makes its query fail instead of being held in memory.
    QSqlDatabase package = openSqlite(connectionName, file, {.readOnly = true, .untrusted = true}, error);
    // Codes and names are short: a value of a megabyte is no code table's.
    if (package.isOpen())
        sqlite3_limit(sqliteHandle(package), SQLITE_LIMIT_LENGTH, 1 << 20);
    return package;
}

bool readCodePackageTable(QSqlDatabase &package, const QString &table, QList<CodeRow> &rows, QString *error)
{
    if (!checkPackageTable(package, table, error))
        return false;
    const QList<schema::Column> &columns = schema::codeTable();
    QSqlQuery source(package);
    source.setForwardOnly(true);
    if (!source.exec(QStringLiteral("select ") + schema::codeColumns().join(QLatin1Char(',')) + QLatin1Char(',')
                     + schema::problemSql(columns) + QStringLiteral(" from ") + table))
        return fail(error, QStringLiteral("%1: %2").arg(table, source.lastError().text()));
    while (source.next()) {
        CodeRow row;
        // Codes are text on both sides, so both passes compare the same thing.
        if (!source.value(0).isNull())
            row.code = source.value(0).toString();
        // Column 6 is the problem column: null for a row it accepts, otherwise twice the index of
        // the offending column, plus one when the value is out of bounds. For example, 7 means
        // column 3, out of bounds, and blank is whether column 3 of that row is null.
        if (!source.isNull(6)) {
            const int problem = source.value(6).toInt();
            const schema::Column &column = columns.at(problem / 2);
            const bool blank = source.isNull(problem / 2);
            return fail(
                error,
                QStringLiteral("%1 编码 %2: %3")
                    .arg(table, describeCode(row.code),
                         schema::problemText(
                             column, problem % 2 ? schema::Problem::OutOfBounds : schema::Problem::WrongType, blank)));
        }
        // Columns 1 to 5 go into values in select order, which is the order CopyCodeTable binds
        // them.
        for (int i = 1; i < 6; ++i)
            row.values << source.value(i);
        rows << row;
    }
    // A stepping error also ends next(), so it is checked here; otherwise a cut-off read would
    // pass as the whole table.
    if (source.lastError().isValid())
        return fail(error, QStringLiteral("%1: %2").arg(table, source.lastError().text()));
    return true;
}

} // namespace kvam
