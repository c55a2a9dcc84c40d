#pragma once

#include "data/CodeDecoder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <span>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kvam {

// One output column of a statement over grjbxx00.
struct SelectColumn {
    const char *column;               // its name; the stored column unless expression
    const char *codeTable = nullptr;  // the name of column's code in this table
    const char *expression = nullptr; // or this select item, computed by the database
    // With codeTable: the name of this column's code in the same table, then
    // column's, joined; NULL when either is NULL.
    const char *prefixColumn = nullptr;
};

// The select item as the statement writes it (Jet dialect): a code's name as
// "(SELECT z_mc FROM table WHERE z_bm = column) as column"; an expression
// without a column name stands alone.
QString selectItem(const SelectColumn &column);

// A statement over grjbxx00 whose codes may be decoded in the program.
struct DecodedSelect {
    std::span<const SelectColumn> columns;
    QString statement; // the whole statement, with its sub-selects (Jet dialect)
    QString from;      // its FROM and WHERE clauses, the same text (Jet dialect)
    QString orderBy;   // its ORDER BY clause, or empty
};

// The statement's records without their columns and order, for counting them
// (Jet dialect).
QString recordsStatement(const DecodedSelect &select);

enum class Decoding {
    InProgram,   // the stored codes are read and decoded by CodeDecoder
    ByStatement, // the statement's sub-selects decode them
};

// The rows of a DecodedSelect as UTF-8 texts, the same bytes either way:
// decoded in the program (the stored columns, in the same order, with the
// statement's FROM, WHERE and ORDER BY), or, where the program cannot decode
// as the statement does or when asked to, by the statement itself.
class DecodedRows {
public:
    DecodedRows();
    ~DecodedRows();
    DecodedRows(const DecodedRows &) = delete;
    DecodedRows &operator=(const DecodedRows &) = delete;

    // Prepares the rows on db. False with error() set when the statement
    // fails (the statement's own failure, also when decoding in the program
    // was asked for).
    bool open(sqlite3 *db, const DecodedSelect &select, Decoding decoding = Decoding::InProgram);
    // Lets go of the statement; needed before its connection closes.
    void close();
    // True when open() decodes in the program; otherwise why not.
    bool decodesInProgram() const { return m_inProgram; }
    QString fallbackReason() const { return m_fallbackReason; }

    int columnCount() const { return int(m_values.size()); }
    // The names of the output columns, as SQLite names them.
    const QList<QByteArray> &columnNames() const { return m_names; }

    // The next row; false at the end or on a failure (error() set).
    bool next();
    // The current row's text of column, NUL-terminated, or null for NULL;
    // valid until next().
    const char *text(int column) const { return m_values[size_t(column)].text; }
    int size(int column) const { return m_values[size_t(column)].size; }
    QString string(int column) const;

    QString error() const { return m_error; }

private:
    struct Output;

    bool prepare(const QString &sql);
    bool openInProgram(const DecodedSelect &select);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_inProgram = false;
    std::vector<CodeDecoder> m_decoders;
    std::vector<Output> m_outputs;
    std::vector<CodeDecoder::Name> m_values;
    QList<QByteArray> m_names;
    QString m_fallbackReason;
    QString m_error;
};

} // namespace kvam
