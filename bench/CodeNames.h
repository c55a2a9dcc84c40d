#pragma once

#include <optional>
#include <sqlite3.h>
#include <string>
#include <unordered_map>

// The names of one code table held in memory, for the baselines that read the
// stored columns and decode them themselves. A look-up finds what the
// statements' "(SELECT z_mc FROM table WHERE z_bm = column)" finds: a text
// value matches the code of the same text; a number (an INTEGER column)
// matches the first code, in the table's order, of the same numeric value.
class CodeNames {
public:
    bool load(sqlite3 *db, const char *table);

    // The name for column of stmt's current row; nullptr where the statement
    // gives NULL (no such code, or a code without a name).
    const char *find(sqlite3_stmt *stmt, int column) const;

private:
    using Name = std::optional<std::string>;
    static const char *textOf(const Name *name) { return name && *name ? (*name)->c_str() : nullptr; }

    std::unordered_map<std::string, Name> m_byText;
    std::unordered_map<double, Name> m_byNumber;
};
