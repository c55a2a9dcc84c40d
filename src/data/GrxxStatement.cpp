/*
 * Builds the main record query as text: a fixed select list over grjbxx00 in which most code
 * columns are replaced by the z_mc of the matching z_bm row in a lookup table, ending in an open
 * where clause to which the current selection's expression lines are appended. Alongside it come
 * the names of the four trailing columns the grid hides, and an SQL expression that folds the
 * three raw flag columns into one number to order by.
 */
#include "data/GrxxStatement.h"

namespace kvam {

// Each lookup is a correlated subquery aliased back to the column's own name, so the result keeps
// the stored column names while it shows the looked-up z_mc; a code with no matching z_bm gives
// NULL in that column.
const QStringList &GrxxSelectLines()
{
    static const QStringList lines = {
        QStringLiteral(" "),
        QStringLiteral("   "),
        QStringLiteral(" Select \" \", "),
        QStringLiteral("trim(z_xm) as z_xm,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral("FROM T_DM_GRJBXX00_ZYJSZG"),
        QStringLiteral("WHERE z_bm = z_sbxl) AS z_sbxl,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral("FROM T_DM_GRJBXX00_ZYJSZG"),
        QStringLiteral("WHERE z_bm = z_sbzg) AS z_sbzg,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral(" FROM T_DM_GRJBXX00_SBJB"),
        QStringLiteral(" WHERE z_bm = z_sbdj) AS z_sbdj,"),
        QStringLiteral("(SELECT z_mc "),
        QStringLiteral(" FROM T_DM_GRJBXX00_CSZY "),
        QStringLiteral(" WHERE z_bm = z_sbzy) AS z_sbzy, "),
        QStringLiteral("(SELECT z_mc "),
        QStringLiteral(" FROM T_DM_GRJBXX00_JSFS "),
        QStringLiteral(" WHERE z_bm = z_jsfs) AS z_jsfs, "),
        QStringLiteral("(SELECT z_mc "),
        QStringLiteral(" FROM T_DM_GRJBXX00_ZCCJ "),
        QStringLiteral(" WHERE z_bm = z_jsjcj) AS z_jsjcj, "),
        QStringLiteral("(SELECT z_mc "),
        QStringLiteral(" FROM T_DM_GRJBXX00_ZCCJ "),
        QStringLiteral(" WHERE z_bm = z_wycj) AS z_wycj, "),
        QStringLiteral("(SELECT z_mc "),
        QStringLiteral(" FROM T_DM_GRJBXX00_ZYJSZG "),
        QStringLiteral(" WHERE z_bm = z_xrjszg) AS z_xrjszg, "),
        QStringLiteral(" z_xrjszgsj,"),
        QStringLiteral("(SELECT z_mc FROM T_DM_GRJBXX00_XB WHERE z_bm = z_xb) AS z_xb,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral("FROM T_DM_GRJBXX00_MZ"),
        QStringLiteral("WHERE z_bm = z_mz) AS z_mz,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral("  FROM T_DM_GRJBXX00_ZZMM"),
        QStringLiteral("  WHERE z_bm = z_zzmm) AS z_zzmm,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral(" FROM T_DM_GRJBXX00_ZJLX"),
        QStringLiteral("  WHERE z_bm = z_zjlx) AS z_zjlx, z_zjhm, z_csrq,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral("FROM T_DM_GRJBXX00_XL"),
        QStringLiteral("WHERE z_bm = z_first_xl) AS z_first_xl,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral("FROM T_DM_GRJBXX00_XW"),
        QStringLiteral("WHERE z_bm = z_first_xw) AS z_first_xw, z_first_bysj, z_first_byyx,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral("FROM T_DM_GRJBXX00_SXZY"),
        QStringLiteral("WHERE z_bm = z_first_sxzy) AS z_first_sxzy, z_first_zshm,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral(" FROM T_DM_GRJBXX00_XL"),
        QStringLiteral("WHERE z_bm = z_last_xl) AS z_last_xl,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral(" FROM T_DM_GRJBXX00_XW"),
        QStringLiteral(" WHERE z_bm = z_last_xw) AS z_last_xw, z_last_bysj, z_last_byyx,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral(" FROM T_DM_GRJBXX00_SXZY"),
        QStringLiteral(" WHERE z_bm = z_last_sxzy) AS z_last_sxzy, z_last_zshm,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral("  FROM T_DM_GRJBXX00_GZDW"),
        QStringLiteral("  WHERE z_bm = z_gzdw) AS z_gzdw, z_cjgzsj,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral("  FROM T_DM_GRJBXX00_GZDW"),
        QStringLiteral("  WHERE z_bm = z_yijzgbm) AS z_yijzgbm,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral("  FROM T_DM_GRJBXX00_GZDW"),
        QStringLiteral("  WHERE z_bm = z_erjzgbm) AS z_erjzgbm,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral("  FROM T_DM_GRJBXX00_GZDW"),
        QStringLiteral("   WHERE z_bm = z_sanjzgbm) AS z_sanjzgbm,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral("  FROM T_DM_GRJBXX00_GZDW"),
        QStringLiteral("  WHERE z_bm = z_sijzgbm) AS z_sijzgbm,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral("  FROM T_DM_GRJBXX00_DWXZ"),
        QStringLiteral("   WHERE z_bm = z_dwxz) AS z_dwxz,"),
        QStringLiteral("(SELECT z_mc"),
        QStringLiteral("   FROM T_DM_GRJBXX00_CSZY"),
        QStringLiteral("  WHERE z_bm = z_cszy) AS z_cszy, z_dh1, z_dh2, z_dh3, z_dh4,z_bz, z_shbz,z_psbz,z_zkbz "),
        QStringLiteral(" FROM grjbxx00 "),
        QStringLiteral(" where 1=1 and "),
    };
    return lines;
}

QString GrxxQueryText(const CurrentSelection &selection)
{
    // The lines are joined with newlines, not with nothing: several lines, such as "(SELECT z_mc",
    // have no trailing blank, and plain concatenation would give "z_mcFROM". The last fixed line
    // ends in "where 1=1 and ", so the first expression line has to complete that condition, which
    // is why the selection's expression must be present and valid.
    return (GrxxSelectLines() + selection.expressionLines()).join(QLatin1Char('\n'));
}

// These are the last four names of the select list: z_bz and the three flags that GrxxFlagOrder
// weighs.
const QStringList &GrxxHiddenColumns()
{
    static const QStringList columns = {QStringLiteral("z_bz"), QStringLiteral("z_shbz"), QStringLiteral("z_psbz"),
                                        QStringLiteral("z_zkbz")};
    return columns;
}

QString GrxxFlagOrder()
{
    // Each term is 1 when its flag is anything but '1', with NULL counted through coalesce, and 0
    // when the flag is '1'. Appending '' makes the comparison textual whether the flag holds a
    // number or a text, and || binds tighter than <>. The weights 4, 2 and 1 give 0 to 7: z_shbz
    // '1', z_psbz NULL and z_zkbz '1' give 0*4 + 1*2 + 0 = 2, and all three set give 0.
    return QStringLiteral("(coalesce(z_shbz, '') || '' <> '1') * 4 + (coalesce(z_psbz, '') || '' <> '1') * 2 "
                          "+ (coalesce(z_zkbz, '') || '' <> '1')");
}

} // namespace kvam
