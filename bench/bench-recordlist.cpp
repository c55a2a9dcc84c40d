// The baseline of the record list benchmark: the same 44 cells a record as
// the record list, from a plain SELECT of the stored columns, the codes
// decoded in memory, written straight with libxlsxwriter in constant-memory
// mode, every data cell in the text format; the same sheet around them
// (printed on A3 turned, one page across, the heading row repeated and
// frozen, columns as wide as their texts, a filter on the headings).
// Usage: bench-recordlist DATABASE CONDITION OUT.xlsx
#include "CodeNames.h"
#include "DisplayNames.h"

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <vector>
#include <xlsxwriter.h>

namespace {

struct Column {
    const char *name;
    const char *codeTable; // nullptr: the stored text
};

// In the record list's order.
const Column columns[] = {
    {"z_xm", nullptr},
    {"z_shbz", "T_DM_GRJBXX00_SHBZ"},
    {"z_psbz", "T_DM_GRJBXX00_PSBZ"},
    {"z_zkbz", "T_DM_GRJBXX00_ZKBZ"},
    {"z_sbxl", "T_DM_GRJBXX00_ZYJSZG"},
    {"z_sbzg", "T_DM_GRJBXX00_ZYJSZG"},
    {"z_sbdj", "T_DM_GRJBXX00_SBJB"},
    {"z_sbzy", "T_DM_GRJBXX00_CSZY"},
    {"z_jsfs", "T_DM_GRJBXX00_JSFS"},
    {"z_jsjcj", "T_DM_GRJBXX00_ZCCJ"},
    {"z_wycj", "T_DM_GRJBXX00_ZCCJ"},
    {"z_xrjszg", "T_DM_GRJBXX00_ZYJSZG"},
    {"z_xrjszgsj", nullptr},
    {"z_xb", "T_DM_GRJBXX00_XB"},
    {"z_mz", "T_DM_GRJBXX00_MZ"},
    {"z_zzmm", "T_DM_GRJBXX00_ZZMM"},
    {"z_zjlx", "T_DM_GRJBXX00_ZJLX"},
    {"z_zjhm", nullptr},
    {"z_csrq", nullptr},
    {"z_first_xl", "T_DM_GRJBXX00_XL"},
    {"z_first_xw", "T_DM_GRJBXX00_XW"},
    {"z_first_bysj", nullptr},
    {"z_first_byyx", nullptr},
    {"z_first_sxzy", "T_DM_GRJBXX00_SXZY"},
    {"z_first_zshm", nullptr},
    {"z_last_xl", "T_DM_GRJBXX00_XL"},
    {"z_last_xw", "T_DM_GRJBXX00_XW"},
    {"z_last_bysj", nullptr},
    {"z_last_byyx", nullptr},
    {"z_last_sxzy", "T_DM_GRJBXX00_SXZY"},
    {"z_last_zshm", nullptr},
    {"z_gzdw", "T_DM_GRJBXX00_GZDW"},
    {"z_cjgzsj", nullptr},
    {"z_yijzgbm", "T_DM_GRJBXX00_GZDW"},
    {"z_erjzgbm", "T_DM_GRJBXX00_GZDW"},
    {"z_sanjzgbm", "T_DM_GRJBXX00_GZDW"},
    {"z_sijzgbm", "T_DM_GRJBXX00_GZDW"},
    {"z_dwxz", "T_DM_GRJBXX00_DWXZ"},
    {"z_cszy", "T_DM_GRJBXX00_CSZY"},
    {"z_dh1", nullptr},
    {"z_dh2", nullptr},
    {"z_dh3", nullptr},
    {"z_dh4", nullptr},
    {"z_bz", nullptr},
};

// The width of a text in the sheet's unit: a Chinese character takes two.
int widthOf(const char *utf8)
{
    int width = 0;
    for (const auto *p = reinterpret_cast<const unsigned char *>(utf8); *p; ++p)
        width += *p < 0x80 ? 1 : *p >= 0xC0 ? 2 : 0;
    return width;
}

// SQLite's trim(): blanks only.
std::string trimmed(const char *text)
{
    std::string s(text);
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench-recordlist DATABASE CONDITION OUT.xlsx\n");
        return 2;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    std::string sql = "select ";
    std::vector<CodeNames> names(std::size(columns));
    for (size_t c = 0; c < std::size(columns); ++c) {
        sql += c ? ", " : "";
        sql += columns[c].name;
        if (columns[c].codeTable && !names[c].load(db, columns[c].codeTable)) {
            std::fprintf(stderr, "cannot read %s: %s\n", columns[c].codeTable, sqlite3_errmsg(db));
            return 1;
        }
    }
    sql += std::string(" from grjbxx00 where 1=1 and ") + argv[2] + " order by z_zjhm";
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }

    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(argv[3], &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "上报基本信息");
    lxw_format *text = workbook_add_format(book);
    format_set_num_format(text, "@");
    worksheet_set_landscape(sheet);
    worksheet_set_paper(sheet, 8);
    worksheet_fit_to_pages(sheet, 1, 0);
    worksheet_repeat_rows(sheet, 0, 0);
    worksheet_freeze_panes(sheet, 1, 0);
    std::vector<int> widths(std::size(columns));
    for (size_t c = 0; c < std::size(columns); ++c) {
        const std::string heading = displayName(db, columns[c].name);
        widths[c] = widthOf(heading.c_str());
        worksheet_write_string(sheet, 0, lxw_col_t(c), heading.c_str(), nullptr);
    }
    lxw_row_t row = 1;
    std::string name;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (size_t c = 0; c < std::size(columns); ++c) {
            const char *value = nullptr;
            if (columns[c].codeTable) {
                value = names[c].find(stmt, int(c));
            } else {
                value = reinterpret_cast<const char *>(sqlite3_column_text(stmt, int(c)));
                if (value && c == 0) {
                    name = trimmed(value);
                    value = name.c_str();
                }
            }
            if (value) {
                widths[c] = std::max(widths[c], widthOf(value));
                worksheet_write_string(sheet, row, lxw_col_t(c), value, text);
            } else {
                worksheet_write_blank(sheet, row, lxw_col_t(c), text);
            }
        }
        ++row;
    }
    // Room for the margins and the filter button; a long remark is cut.
    for (size_t c = 0; c < std::size(columns); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(widths[c] + 3, 50), nullptr);
    worksheet_autofilter(sheet, 0, 0, row - 1, lxw_col_t(std::size(columns) - 1));
    const bool read = sqlite3_finalize(stmt) == SQLITE_OK;
    sqlite3_close(db);
    return workbook_close(book) == LXW_NO_ERROR && read ? 0 : 1;
}
