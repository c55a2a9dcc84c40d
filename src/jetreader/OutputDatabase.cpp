/*
 * Writes the reader's SQLite output through one connection and one open transaction. create opens
 * a new file, turns off journaling and syncing, begins the transaction and makes the jet_ tables;
 * the caller then adds catalog entries and, for each table, beginTable, binds and insertRow per
 * row, problem for unreadable values and endTable. Only finish and fail commit: finish writes the
 * jet_file row with complete set to 1, while fail writes a reason and no jet_file row.
 */
#include "OutputDatabase.h"

OutputDatabase::~OutputDatabase()
{
    sqlite3_finalize(m_insert);
    sqlite3_close(m_db);
}

// A stored message wins; otherwise SQLite's last message for the connection is given.
std::string OutputDatabase::error() const { return m_error.empty() && m_db ? sqlite3_errmsg(m_db) : m_error; }

bool OutputDatabase::exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

sqlite3_stmt *OutputDatabase::prepare(const std::string &sql)
{
    sqlite3_stmt *statement = nullptr;
    // On failure statement may be null, and finalizing null does nothing.
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

bool OutputDatabase::create(const char *file)
{
    // The file must be new: the reader never writes over anything.
    if (sqlite3_open_v2(file, &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr)
        != SQLITE_OK)
        return false;
    // A crash leaves the program an exit status it refuses, so no journal is needed.
    return exec("PRAGMA journal_mode = OFF") && exec("PRAGMA synchronous = OFF") && exec("BEGIN")
           && exec("CREATE TABLE jet_file (version INTEGER, complete INTEGER NOT NULL)")
           && exec("CREATE TABLE jet_failure (reason TEXT)") && exec("CREATE TABLE jet_catalog (name TEXT)")
           && exec("CREATE TABLE jet_table (id INTEGER PRIMARY KEY, name TEXT NOT NULL, jet_rows INTEGER NOT NULL, "
                   "read_rows INTEGER)")
           && exec("CREATE TABLE jet_column (table_id INTEGER, position INTEGER, name TEXT, type INTEGER, size "
                   "INTEGER)")
           && exec("CREATE TABLE jet_problem (table_id INTEGER, row INTEGER, position INTEGER, reason TEXT)");
}

bool OutputDatabase::fail(const std::string &reason)
{
    // fail commits with no jet_file row, so the file reads as incomplete, with the reason stored.
    sqlite3_stmt *statement = prepare("INSERT INTO jet_failure VALUES (?)");
    if (!statement)
        return false;
    sqlite3_bind_text(statement, 1, reason.data(), static_cast<int>(reason.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return ok && exec("COMMIT");
}

bool OutputDatabase::catalogEntry(const std::string &name)
{
    sqlite3_stmt *statement = prepare("INSERT INTO jet_catalog VALUES (?)");
    if (!statement)
        return false;
    sqlite3_bind_text(statement, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return ok;
}

int OutputDatabase::beginTable(const std::string &name, std::int64_t jetRows, const std::vector<Column> &columns)
{
    // Ids start at 1, so 0 is free to signal failure.
    const int id = ++m_tables;
    sqlite3_stmt *table = prepare("INSERT INTO jet_table (id, name, jet_rows) VALUES (?, ?, ?)");
    sqlite3_stmt *column = prepare("INSERT INTO jet_column VALUES (?, ?, ?, ?, ?)");
    bool ok = table && column;
    if (ok) {
        sqlite3_bind_int(table, 1, id);
        sqlite3_bind_text(table, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(table, 3, jetRows);
        ok = sqlite3_step(table) == SQLITE_DONE;
    }
    // For three columns in table 2 this builds "CREATE TABLE rows_2 (jet_row INTEGER PRIMARY KEY,
    // c0, c1, c2)" and "INSERT INTO rows_2 VALUES (?, ?, ?, ?)".
    std::string create = "CREATE TABLE rows_" + std::to_string(id) + " (jet_row INTEGER PRIMARY KEY";
    std::string insert = "INSERT INTO rows_" + std::to_string(id) + " VALUES (?";
    for (std::size_t i = 0; ok && i < columns.size(); ++i) {
        // The one column statement is reset and bound again for each column.
        sqlite3_reset(column);
        sqlite3_bind_int(column, 1, id);
        sqlite3_bind_int(column, 2, static_cast<int>(i));
        sqlite3_bind_text(column, 3, columns[i].name.data(), static_cast<int>(columns[i].name.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int(column, 4, columns[i].type);
        sqlite3_bind_int(column, 5, columns[i].size);
        ok = sqlite3_step(column) == SQLITE_DONE;
        create += ", c" + std::to_string(i);
        insert += ", ?";
    }
    sqlite3_finalize(table);
    sqlite3_finalize(column);
    // The rows table is made only when the table row and every column row went in.
    if (!ok || !exec((create + ")").c_str()))
        return 0;
    // The previous table's insert statement is finalized before the new one replaces it.
    sqlite3_finalize(m_insert);
    m_insert = prepare(insert + ")");
    // One kept string per column, emptied for the new table.
    m_values.assign(columns.size(), std::string());
    return m_insert ? id : 0;
}

// Parameter 1 is jet_row and SQLite counts parameters from 1, so column 0 binds to parameter 2.
void OutputDatabase::bindNull(int position) { sqlite3_bind_null(m_insert, position + 2); }

void OutputDatabase::bindInteger(int position, std::int64_t value)
{
    sqlite3_bind_int64(m_insert, position + 2, value);
}

void OutputDatabase::bindText(int position, std::string value)
{
    std::string &kept = m_values[static_cast<std::size_t>(position)];
    kept = std::move(value);
    // SQLITE_STATIC holds only because the string stays in m_values until the same position is
    // bound again or a new table begins.
    sqlite3_bind_text64(m_insert, position + 2, kept.data(), kept.size(), SQLITE_STATIC, SQLITE_UTF8);
}

void OutputDatabase::bindBlob(int position, std::string value)
{
    std::string &kept = m_values[static_cast<std::size_t>(position)];
    kept = std::move(value);
    // An empty photo stays a non-NULL empty value.
    sqlite3_bind_blob64(m_insert, position + 2, kept.data(), kept.size(), SQLITE_STATIC);
}

bool OutputDatabase::insertRow(std::int64_t jetRow)
{
    // After the step the bindings are cleared, so a column left unbound in the next row is NULL.
    sqlite3_bind_int64(m_insert, 1, jetRow);
    const bool ok = sqlite3_step(m_insert) == SQLITE_DONE;
    sqlite3_reset(m_insert);
    sqlite3_clear_bindings(m_insert);
    return ok;
}

bool OutputDatabase::problem(int tableId, std::int64_t row, int position, const std::string &reason)
{
    sqlite3_stmt *statement = prepare("INSERT INTO jet_problem VALUES (?, ?, ?, ?)");
    if (!statement)
        return false;
    sqlite3_bind_int(statement, 1, tableId);
    sqlite3_bind_int64(statement, 2, row);
    sqlite3_bind_int(statement, 3, position);
    sqlite3_bind_text(statement, 4, reason.data(), static_cast<int>(reason.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return ok;
}

bool OutputDatabase::endTable(int tableId, std::int64_t readRows)
{
    // read_rows stays NULL until this runs, so a table that was begun but never ended shows NULL.
    sqlite3_stmt *statement = prepare("UPDATE jet_table SET read_rows = ? WHERE id = ?");
    if (!statement)
        return false;
    sqlite3_bind_int64(statement, 1, readRows);
    sqlite3_bind_int(statement, 2, tableId);
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return ok;
}

bool OutputDatabase::finish(int jetVersion)
{
    // The insert statement is finalized before committing and closing, since the close expects no
    // open statements.
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    sqlite3_stmt *statement = prepare("INSERT INTO jet_file VALUES (?, 1)");
    if (!statement)
        return false;
    sqlite3_bind_int(statement, 1, jetVersion);
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    if (!ok || !exec("COMMIT"))
        return false;
    // m_db is cleared after the close so the destructor's close receives null, which does nothing.
    const bool closed = sqlite3_close(m_db) == SQLITE_OK;
    m_db = nullptr;
    return closed;
}
