#include "data/GrxxColumns.h"

#include "data/GrxxStatement.h"

namespace kvam {

namespace {

const SelectColumn columns[] = {
    {nullptr, nullptr, "\" \""},
    {"z_xm", nullptr, "trim(z_xm)"},
    {"z_sbxl", "T_DM_GRJBXX00_ZYJSZG"},
    {"z_sbzg", "T_DM_GRJBXX00_ZYJSZG"},
    {"z_sbdj", "T_DM_GRJBXX00_SBJB"},
    {"z_sbzy", "T_DM_GRJBXX00_CSZY"},
    {"z_jsfs", "T_DM_GRJBXX00_JSFS"},
    {"z_jsjcj", "T_DM_GRJBXX00_ZCCJ"},
    {"z_wycj", "T_DM_GRJBXX00_ZCCJ"},
    {"z_xrjszg", "T_DM_GRJBXX00_ZYJSZG"},
    {"z_xrjszgsj"},
    {"z_xb", "T_DM_GRJBXX00_XB"},
    {"z_mz", "T_DM_GRJBXX00_MZ"},
    {"z_zzmm", "T_DM_GRJBXX00_ZZMM"},
    {"z_zjlx", "T_DM_GRJBXX00_ZJLX"},
    {"z_zjhm"},
    {"z_csrq"},
    {"z_first_xl", "T_DM_GRJBXX00_XL"},
    {"z_first_xw", "T_DM_GRJBXX00_XW"},
    {"z_first_bysj"},
    {"z_first_byyx"},
    {"z_first_sxzy", "T_DM_GRJBXX00_SXZY"},
    {"z_first_zshm"},
    {"z_last_xl", "T_DM_GRJBXX00_XL"},
    {"z_last_xw", "T_DM_GRJBXX00_XW"},
    {"z_last_bysj"},
    {"z_last_byyx"},
    {"z_last_sxzy", "T_DM_GRJBXX00_SXZY"},
    {"z_last_zshm"},
    {"z_gzdw", "T_DM_GRJBXX00_GZDW"},
    {"z_cjgzsj"},
    {"z_yijzgbm", "T_DM_GRJBXX00_GZDW"},
    {"z_erjzgbm", "T_DM_GRJBXX00_GZDW"},
    {"z_sanjzgbm", "T_DM_GRJBXX00_GZDW"},
    {"z_sijzgbm", "T_DM_GRJBXX00_GZDW"},
    {"z_dwxz", "T_DM_GRJBXX00_DWXZ"},
    {"z_cszy", "T_DM_GRJBXX00_CSZY"},
    {"z_dh1"},
    {"z_dh2"},
    {"z_dh3"},
    {"z_dh4"},
    {"z_bz"},
    {"z_shbz"},
    {"z_psbz"},
    {"z_zkbz"},
};

static_assert(std::size(columns) == 45);

} // namespace

std::span<const SelectColumn> grxxColumns() { return columns; }

DecodedSelect grxxSelect(const CurrentSelection &selection)
{
    const QStringList &select = GrxxSelectLines();
    const qsizetype from = select.indexOf(QStringLiteral(" FROM grjbxx00 "));
    return {columns, GrxxQueryText(selection), (select.mid(from) + selection.expressionLines()).join(QLatin1Char('\n')),
            QString()};
}

} // namespace kvam
