#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sqlite3.h>

// The reader's one output: a SQLite file that says what the Jet file holds,
// table by table and column by column, with each table's own row count, so
// that the program can check what it got before it takes anything:
//   jet_file(version, complete)           complete is 1 only after a whole read
//   jet_failure(reason)                   why the file could not be read at all
//   jet_catalog(name)                     every user table of the file
//   jet_table(id, name, jet_rows, read_rows)
//   jet_column(table_id, position, name, type, size)
//   jet_problem(table_id, row, position, reason)   a value that could not be read
//   rows_<id>(jet_row, c0, c1, ...)      the rows in the file's order
class OutputDatabase {
public:
    OutputDatabase() = default;
    ~OutputDatabase();
    OutputDatabase(const OutputDatabase &) = delete;
    OutputDatabase &operator=(const OutputDatabase &) = delete;

    bool create(const char *file);
    bool fail(const std::string &reason);
    bool catalogEntry(const std::string &name);

    struct Column {
        std::string name;
        int type = 0;
        int size = 0;
    };
    // Starts the rows of one table; returns its id, or 0 on failure.
    int beginTable(const std::string &name, std::int64_t jetRows, const std::vector<Column> &columns);
    // One value per column of the current table. Text and blobs are kept
    // here until the row is inserted, so SQLite need not copy them.
    void bindNull(int position);
    void bindInteger(int position, std::int64_t value);
    void bindText(int position, std::string value);
    void bindBlob(int position, std::string value);
    bool insertRow(std::int64_t jetRow);
    bool problem(int tableId, std::int64_t row, int position, const std::string &reason);
    bool endTable(int tableId, std::int64_t readRows);

    // Marks the file complete, commits and closes it.
    bool finish(int jetVersion);
    std::string error() const;

private:
    bool exec(const char *sql);
    sqlite3_stmt *prepare(const std::string &sql);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    std::vector<std::string> m_values;
    int m_tables = 0;
    std::string m_error;
};
