#pragma once

#include <QString>

namespace kvam {

// The clauses of a report's statement over grjbxx00 (as SQLite reads them,
// after jetToSqlite) in PostgreSQL's dialect with SQLite's meaning.
class ServerClauses {
public:
    // The condition of "FROM grjbxx00 WHERE condition" (through
    // ServerCondition); empty with *reason set when it cannot be translated.
    static QString where(const QString &sqliteFrom, QString *reason);
    // "ORDER BY" and a list of columns of grjbxx00 (optionally qualified,
    // optionally ASC or DESC) as the keys' list: texts by their bytes and
    // NULL first, as SQLite orders them. Empty with *reason set for
    // anything else.
    static QString orderBy(const QString &sqliteOrderBy, QString *reason);
};

} // namespace kvam
