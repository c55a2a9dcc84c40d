/*
 * Lists the 45 output columns of the main record query and builds, from them and a selection, the
 * statement the program runs together with its FROM-onward text.
 */
#include "data/GrxxColumns.h"

#include "data/CodedColumns.h"
#include "data/GrxxStatement.h"

namespace kvam {

namespace {

// The first column has no name and selects a quoted blank; z_xm is shown trimmed; the
// decodedColumn entries go through CodedColumns; the last three are plain columns taken as they
// are.
const SelectColumn columns[] = {
    {nullptr, nullptr, "\" \""},
    {"z_xm", nullptr, "trim(z_xm)"},
    decodedColumn("z_sbxl"),
    decodedColumn("z_sbzg"),
    decodedColumn("z_sbdj"),
    decodedColumn("z_sbzy"),
    decodedColumn("z_jsfs"),
    decodedColumn("z_jsjcj"),
    decodedColumn("z_wycj"),
    decodedColumn("z_xrjszg"),
    decodedColumn("z_xrjszgsj"),
    decodedColumn("z_xb"),
    decodedColumn("z_mz"),
    decodedColumn("z_zzmm"),
    decodedColumn("z_zjlx"),
    decodedColumn("z_zjhm"),
    decodedColumn("z_csrq"),
    decodedColumn("z_first_xl"),
    decodedColumn("z_first_xw"),
    decodedColumn("z_first_bysj"),
    decodedColumn("z_first_byyx"),
    decodedColumn("z_first_sxzy"),
    decodedColumn("z_first_zshm"),
    decodedColumn("z_last_xl"),
    decodedColumn("z_last_xw"),
    decodedColumn("z_last_bysj"),
    decodedColumn("z_last_byyx"),
    decodedColumn("z_last_sxzy"),
    decodedColumn("z_last_zshm"),
    decodedColumn("z_gzdw"),
    decodedColumn("z_cjgzsj"),
    decodedColumn("z_yijzgbm"),
    decodedColumn("z_erjzgbm"),
    decodedColumn("z_sanjzgbm"),
    decodedColumn("z_sijzgbm"),
    decodedColumn("z_dwxz"),
    decodedColumn("z_cszy"),
    decodedColumn("z_dh1"),
    decodedColumn("z_dh2"),
    decodedColumn("z_dh3"),
    decodedColumn("z_dh4"),
    decodedColumn("z_bz"),
    {"z_shbz"},
    {"z_psbz"},
    {"z_zkbz"},
};

// Ties the table to the count of 45 the header promises, so adding or dropping an entry fails the
// build.
static_assert(std::size(columns) == 45);

} // namespace

std::span<const SelectColumn> grxxColumns() { return columns; }

DecodedSelect grxxSelect(const CurrentSelection &selection)
{
    // The tail clause is the select lines from the " FROM grjbxx00 " line on, plus the selection's
    // expression lines, joined by newlines.
    const QStringList &select = GrxxSelectLines();
    const qsizetype from = select.indexOf(QStringLiteral(" FROM grjbxx00 "));
    return {columns, GrxxQueryText(selection), (select.mid(from) + selection.expressionLines()).join(QLatin1Char('\n')),
            QString()};
}

} // namespace kvam
