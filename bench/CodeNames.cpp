/*
 * Loads one code table's (code, name) pairs into two hash maps, one keyed by the code's text and
 * one by its numeric value. find then answers for a statement's column the way SQLite compares
 * that column with z_bm, choosing the map by the column's storage class. load must fill the maps
 * before find is used.
 */
#include "CodeNames.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace {

// The value SQLite's numeric affinity gives a code's text, if it has one: a
// decimal literal, blanks around it allowed.
std::optional<double> numericValue(std::string_view text)
{
    // Only spaces are trimmed, so a code with a tab around it has no numeric value.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    size_t i = 0;
    // Advances the shared index past a run of digits and reports whether it consumed any.
    auto digits = [&] {
        const size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        return i > start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool any = digits();
    // Digits on either side of the point are enough: "5." and ".5" pass, "." alone does not.
    if (i < text.size() && text[i] == '.') {
        ++i;
        any = digits() || any;
    }
    if (any && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        // The exponent needs its own digits: "1e5" gives 100000, while "1e" is rejected.
        any = digits();
    }
    // Trailing characters reject the whole text, e.g. "12a".
    if (!any || i != text.size())
        return std::nullopt;
    // The view is not null-terminated, so strtod reads a copied string.
    return std::strtod(std::string(text).c_str(), nullptr);
}

} // namespace

bool CodeNames::load(sqlite3 *db, const char *table)
{
    // Reading in rowid order, with emplace never overwriting, lets the first code win: if "01"
    // comes before "1", the number 1.0 gets "01"'s name.
    const std::string sql = std::string("select z_bm, z_mc from ") + table + " order by rowid";
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto *code = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        if (!code)
            continue;
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1));
        // A NULL name is still stored, so the code is found but find returns nullptr.
        const Name name = text ? Name(text) : std::nullopt;
        m_byText.emplace(code, name);
        if (const std::optional<double> number = numericValue(code))
            m_byNumber.emplace(*number, name);
    }
    // finalize reports an error from the last step, so a step that failed mid-table returns false.
    return sqlite3_finalize(stmt) == SQLITE_OK;
}

const char *CodeNames::find(sqlite3_stmt *stmt, int column) const
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return nullptr;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        // An INTEGER is looked up as a double and must equal the key exactly.
        const auto at = m_byNumber.find(sqlite3_column_double(stmt, column));
        return at == m_byNumber.end() ? nullptr : textOf(&at->second);
    }
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        const auto at = m_byText.find(text);
        return at == m_byText.end() ? nullptr : textOf(&at->second);
    }
    }
}
