/*
 * Returns a grjbxx00 column's display name from TABLEFIELD_NAME, matching the trimmed table and
 * field names joined and keeping the highest rowid. A failed prepare or no row gives an empty
 * string.
 */
#include "DisplayNames.h"

std::string displayName(sqlite3 *db, const char *column)
{
    sqlite3_stmt *stmt = nullptr;
    std::string name;
    if (sqlite3_prepare_v2(db,
                           "select trim(z_displayname) from TABLEFIELD_NAME "
                           "where trim(z_tablename) || trim(z_fieldname) = 'grjbxx00' || ? order by rowid desc limit 1",
                           -1, &stmt, nullptr)
        != SQLITE_OK)
        return name;
    sqlite3_bind_text(stmt, 1, column, -1, SQLITE_STATIC);
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
        name = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return name;
}
