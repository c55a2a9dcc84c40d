/*
 * Maps each coded column of grjbxx00 to the code table that names its values, through one fixed
 * list. codeTableOf searches that list by column name, codeTablesOfColumns reduces it to the
 * distinct table names, and decodedColumn turns a column into a select item that carries its
 * table.
 */
#include "data/CodedColumns.h"

#include <utility>

namespace kvam {

namespace {

// Column names each appear once, but tables repeat: z_gzdw, z_yijzgbm, z_erjzgbm, z_sanjzgbm and
// z_sijzgbm all share one table.
constexpr std::pair<std::string_view, const char *> tables[] = {
    {"z_xb", "T_DM_GRJBXX00_XB"},           {"z_mz", "T_DM_GRJBXX00_MZ"},         {"z_zzmm", "T_DM_GRJBXX00_ZZMM"},
    {"z_zjlx", "T_DM_GRJBXX00_ZJLX"},       {"z_first_xl", "T_DM_GRJBXX00_XL"},   {"z_first_xw", "T_DM_GRJBXX00_XW"},
    {"z_first_sxzy", "T_DM_GRJBXX00_SXZY"}, {"z_last_xl", "T_DM_GRJBXX00_XL"},    {"z_last_xw", "T_DM_GRJBXX00_XW"},
    {"z_last_sxzy", "T_DM_GRJBXX00_SXZY"},  {"z_gzdw", "T_DM_GRJBXX00_GZDW"},     {"z_yijzgbm", "T_DM_GRJBXX00_GZDW"},
    {"z_erjzgbm", "T_DM_GRJBXX00_GZDW"},    {"z_sanjzgbm", "T_DM_GRJBXX00_GZDW"}, {"z_sijzgbm", "T_DM_GRJBXX00_GZDW"},
    {"z_dwxz", "T_DM_GRJBXX00_DWXZ"},       {"z_cszy", "T_DM_GRJBXX00_CSZY"},     {"z_sbxl", "T_DM_GRJBXX00_ZYJSZG"},
    {"z_sbzg", "T_DM_GRJBXX00_ZYJSZG"},     {"z_sbdj", "T_DM_GRJBXX00_SBJB"},     {"z_sbzy", "T_DM_GRJBXX00_CSZY"},
    {"z_jsfs", "T_DM_GRJBXX00_JSFS"},       {"z_jsjcj", "T_DM_GRJBXX00_ZCCJ"},    {"z_wycj", "T_DM_GRJBXX00_ZCCJ"},
    {"z_xrjszg", "T_DM_GRJBXX00_ZYJSZG"},   {"z_shbz", "T_DM_GRJBXX00_SHBZ"},     {"z_psbz", "T_DM_GRJBXX00_PSBZ"},
    {"z_zkbz", "T_DM_GRJBXX00_ZKBZ"},
};

} // namespace

const char *codeTableOf(std::string_view column)
{
    for (const auto &[name, table] : tables) {
        // An exact, case-sensitive comparison, so "Z_XB" finds no table.
        if (name == column)
            return table;
    }
    return nullptr;
}

QStringList codeTablesOfColumns()
{
    QStringList names;
    for (const auto &entry : tables) {
        const QString table = QLatin1String(entry.second);
        // Keeps the first occurrence, so the result follows the list's order.
        if (!names.contains(table))
            names << table;
    }
    return names;
}

// A column missing from the list gets a null codeTable, and selectItem then writes it bare.
SelectColumn decodedColumn(const char *column) { return {column, codeTableOf(column)}; }

} // namespace kvam
