#pragma once

#include <QString>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace kvam {

// The names that "(SELECT z_mc FROM table WHERE z_bm = column)" gives for the
// stored values of one column of grjbxx00, found in the program instead of by
// a sub-select per row and value. It answers exactly as SQLite does: z_bm
// compared under SQLite's rules for the two columns' declared types (where
// either is numeric, texts that read as numbers compare as numbers, so the
// codes "01" and "1" both match 1), the first matching row in table order,
// z_mc as stored (blanks kept), NULL when no row matches. Where those rules
// cannot be reproduced (a collation other than the binary one, a column of
// type ANY, a table without row numbers), load() refuses and the caller runs
// the statement instead.
class CodeDecoder {
public:
    // A name as UTF-8, NUL-terminated; text is null for NULL.
    struct Name {
        const char *text = nullptr;
        int size = 0;
    };

    CodeDecoder();
    ~CodeDecoder();
    CodeDecoder(CodeDecoder &&) noexcept;
    CodeDecoder &operator=(CodeDecoder &&) noexcept;

    // Reads table on db for the stored values of column (of grjbxx00). False
    // with *error set when the database fails or compares the two columns in
    // a way this class does not reproduce.
    bool load(sqlite3 *db, const QString &table, const QString &column, QString *error);

    // The name for the value in field of stmt's current row; valid as long
    // as the decoder.
    Name find(sqlite3_stmt *stmt, int field) const;

    // The same for a value read elsewhere: a whole number, for a column
    // compared as numbers (numeric()), or a text for one compared as texts.
    bool numeric() const { return m_numeric; }
    Name findInteger(qint64 value) const;
    Name findText(const char *text, int size) const;

private:
    struct Table;

    Name nameAt(int row) const;

    int indexOf(sqlite3_stmt *stmt, int field) const;
    int indexOfText(const char *text, int size) const;

    std::unique_ptr<Table> m_table;
    bool m_numeric = false; // texts that read as numbers compare as numbers
    // The last text looked up and its row: a column often repeats a code.
    mutable std::string m_lastText;
    mutable int m_lastTextRow = -2;
};

} // namespace kvam
