/*
 * Wraps a single sqlite3 prepared statement. The constructor prepares it and the destructor
 * finalizes it. A failed prepare leaves m_stmt null: isValid() is then false, step() returns
 * SQLITE_MISUSE, and error() gives the connection's message. Column readers are meaningful only
 * after step() returned SQLITE_ROW, and until the next step or reset.
 */
#include "exchange/SqliteStatement.h"

#include <QByteArray>

#include <sqlite3.h>

namespace kvam {

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql) : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    // The byte length is passed, so the text needs no terminating NUL. Whatever the failed prepare
    // left is finalized and the pointer cleared.
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

// Finalizing a null statement does nothing, so a default-built or failed object can be destroyed
// without checks.
SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_stmt); }

// A default-built object has no connection and gives an empty text.
QString SqliteStatement::error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString(); }

int SqliteStatement::step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE; }

void SqliteStatement::reset()
{
    // Bindings are cleared as well, so a parameter left unbound in the next run is NULL rather
    // than the previous value.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void SqliteStatement::bindValue(int parameter, sqlite3_value *value) { sqlite3_bind_value(m_stmt, parameter, value); }

// Text and blob bytes are bound with SQLITE_STATIC, so SQLite does not copy them. Integers, reals
// and NULL go through bind_value, which copies them.
void SqliteStatement::bindBorrowed(int parameter, sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_TEXT:
        sqlite3_bind_text(m_stmt, parameter, reinterpret_cast<const char *>(sqlite3_value_text(value)),
                          sqlite3_value_bytes(value), SQLITE_STATIC);
        break;
    case SQLITE_BLOB:
        // An empty blob has no bytes to point at, and a null pointer would bind NULL.
        if (sqlite3_value_bytes(value) == 0)
            sqlite3_bind_zeroblob(m_stmt, parameter, 0);
        else
            sqlite3_bind_blob(m_stmt, parameter, sqlite3_value_blob(value), sqlite3_value_bytes(value), SQLITE_STATIC);
        break;
    default:
        sqlite3_bind_value(m_stmt, parameter, value);
    }
}

void SqliteStatement::bindText(int parameter, const QByteArray &utf8)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so utf8 may be freed as soon as this returns.
    sqlite3_bind_text(m_stmt, parameter, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString SqliteStatement::columnName(int column) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, column)); }

sqlite3_value *SqliteStatement::value(int column) const { return sqlite3_column_value(m_stmt, column); }

bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

bool SqliteStatement::isText(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_TEXT; }

QByteArrayView SqliteStatement::textView(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // A NULL column gives a null pointer, which becomes an empty view.
    return QByteArrayView(data, data ? sqlite3_column_bytes(m_stmt, column) : 0);
}

QByteArray SqliteStatement::text(int column) const
{
    // Read from a copy: converting the column itself could change the type
    // that a later bindValue() of it copies.
    sqlite3_value *copy = sqlite3_value_dup(sqlite3_column_value(m_stmt, column));
    const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(copy));
    // A NULL value has no text pointer and gives "" rather than a null QByteArray.
    const QByteArray result = data ? QByteArray(data, sqlite3_value_bytes(copy)) : QByteArray("");
    sqlite3_value_free(copy);
    return result;
}

// SQLite converts the value: NULL gives 0, and text gives the number it starts with.
qint64 SqliteStatement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

} // namespace kvam
