#pragma once

#include <sqlite3.h>
#include <string>

// The heading the program shows for a column of grjbxx00: the display name of
// TABLEFIELD_NAME, the last row for the column winning, trimmed; empty when
// none is given.
std::string displayName(sqlite3 *db, const char *column);
