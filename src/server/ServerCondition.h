#pragma once

#include <QString>

namespace kvam {

// A selection condition as SQLite reads it (after jetToSqlite) turned into
// PostgreSQL's dialect with the same meaning on our tables:
// - [x] and `x` become plain identifiers, TRUE and FALSE 1 and 0, == is =;
// - a column of grjbxx00 compared with a literal of the other type compares
//   as SQLite does: a number with a text column as its text, a text with a
//   whole-number column as the number it reads as (and, when it reads as
//   none, as a text, which every number is less than);
// - a text column compared with a literal (<, >, BETWEEN) orders by bytes
//   (COLLATE "C"), as SQLite's BINARY;
// - LIKE folds only ASCII letters and knows no escape character;
// - ifnull, instr, lower and upper become their PostgreSQL equivalents.
// Functions outside a short list of those that mean the same on both, and
// SQLite's own operators (GLOB, REGEXP, MATCH), parameters and casts, are
// not translated: the condition is refused with why.
class ServerCondition {
public:
    // The translation of sqlite, or an empty text with *reason set (for the
    // clerk).
    static QString translate(const QString &sqlite, QString *reason);
};

} // namespace kvam
