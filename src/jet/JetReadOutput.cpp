/*
 * Reads the SQLite file that kvam-jet-reader writes. open checks that the file holds only plain
 * tables; the queries then read its bookkeeping tables jet_file, jet_failure, jet_catalog,
 * jet_table, jet_column and jet_problem. Each object owns a connection named with a fresh UUID, so
 * several outputs can be open at once, and the destructor closes it. Every query uses m_db, so
 * open must succeed before any other call.
 */
#include "jet/JetReadOutput.h"

#include "data/Database.h"
#include "exchange/SqliteStatement.h"

#include <QUuid>

#include <sqlite3.h>

namespace kvam {

// A number outside the enum falls through to the generic name: 15 gives "类型15".
QString jetTypeName(int type)
{
    switch (static_cast<JetType>(type)) {
    case JetType::YesNo:
        return QStringLiteral("是/否");
    case JetType::Byte:
        return QStringLiteral("字节");
    case JetType::Integer:
        return QStringLiteral("整型");
    case JetType::LongInteger:
        return QStringLiteral("长整型");
    case JetType::Currency:
        return QStringLiteral("货币");
    case JetType::Single:
        return QStringLiteral("单精度型");
    case JetType::Double:
        return QStringLiteral("双精度型");
    case JetType::DateTime:
        return QStringLiteral("日期/时间");
    case JetType::Binary:
        return QStringLiteral("二进制");
    case JetType::Text:
        return QStringLiteral("文本");
    case JetType::Ole:
        return QStringLiteral("OLE对象");
    case JetType::Memo:
        return QStringLiteral("备注");
    }
    return QStringLiteral("类型%1").arg(type);
}

JetReadOutput::JetReadOutput()
    : m_connection(QStringLiteral("kvam-jet-output-") + QUuid::createUuid().toString(QUuid::Id128))
{
}

JetReadOutput::~JetReadOutput() { closeSqlite(m_connection); }

// On any failure m_db is left null, so handle() reports no database. The schema check counts every
// entry that is neither a table nor an index, and every table whose SQL does not begin "CREATE
// TABLE". A "CREATE VIRTUAL TABLE" entry therefore fails the check just as a view does.
bool JetReadOutput::open(const QString &file, QString *error)
{
    OpenOptions options;
    options.readOnly = true;
    options.untrusted = true;
    const QSqlDatabase db = openSqlite(m_connection, file, options, error);
    m_db = db.isOpen() ? sqliteHandle(db) : nullptr;
    if (!m_db)
        return false;
    // The reader writes plain tables and nothing else: a view or a trigger
    // would mean the file did not come from it.
    SqliteStatement other(m_db,
                          QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type NOT IN ('table', 'index') "
                                         "OR (type = 'table' AND sql NOT LIKE 'CREATE TABLE %')"));
    if (other.step() != SQLITE_ROW || other.integer(0) != 0) {
        *error = QStringLiteral("the reader's output holds more than tables");
        m_db = nullptr;
        return false;
    }
    return true;
}

// Exactly one jet_file row must be marked complete; zero rows or several both count as incomplete.
bool JetReadOutput::isComplete() const
{
    SqliteStatement q(m_db, QStringLiteral("SELECT count(*) FROM jet_file WHERE complete = 1"));
    return q.step() == SQLITE_ROW && q.integer(0) == 1;
}

// Only the first reason is returned; with no jet_failure row the result is an empty string.
QString JetReadOutput::failure() const
{
    SqliteStatement q(m_db, QStringLiteral("SELECT reason FROM jet_failure LIMIT 1"));
    return q.step() == SQLITE_ROW ? QString::fromUtf8(q.text(0)) : QString();
}

QStringList JetReadOutput::catalog() const
{
    QStringList names;
    SqliteStatement q(m_db, QStringLiteral("SELECT name FROM jet_catalog"));
    while (q.step() == SQLITE_ROW)
        names << QString::fromUtf8(q.text(0));
    return names;
}

// Every row is scanned instead of filtering in SQL, so that names are matched by Qt's
// case-insensitive compare and a second match can be seen. On a duplicate, false is returned even
// though *table already holds the first match's fields. A NULL read_rows becomes -1 through
// ifnull.
bool JetReadOutput::table(const QString &name, JetTable *table) const
{
    SqliteStatement q(m_db, QStringLiteral("SELECT id, name, jet_rows, ifnull(read_rows, -1) FROM jet_table"));
    bool found = false;
    while (q.step() == SQLITE_ROW) {
        const QString candidate = QString::fromUtf8(q.text(1));
        if (candidate.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (found)
            return false; // two tables of one name: nothing to choose between
        found = true;
        table->id = static_cast<int>(q.integer(0));
        table->name = candidate;
        table->jetRows = q.integer(2);
        table->readRows = q.integer(3);
    }
    if (!found)
        return false;
    table->columns.clear();
    SqliteStatement columns(m_db, QStringLiteral("SELECT name, position, type, size FROM jet_column "
                                                 "WHERE table_id = %1 ORDER BY position")
                                      .arg(table->id));
    while (columns.step() == SQLITE_ROW) {
        table->columns << JetColumn{QString::fromUtf8(columns.text(0)), static_cast<int>(columns.integer(1)),
                                    static_cast<int>(columns.integer(2)), static_cast<int>(columns.integer(3))};
    }
    return true;
}

// Problems come sorted by row, then by column position, so those of one record stay together; a
// whole-row problem with position -1 comes before that row's column problems.
QList<JetProblem> JetReadOutput::problems(int tableId) const
{
    QList<JetProblem> list;
    SqliteStatement q(m_db, QStringLiteral("SELECT row, position, reason FROM jet_problem WHERE table_id = %1 "
                                           "ORDER BY row, position")
                                .arg(tableId));
    while (q.step() == SQLITE_ROW)
        list << JetProblem{q.integer(0), static_cast<int>(q.integer(1)), QString::fromUtf8(q.text(2))};
    return list;
}

} // namespace kvam
