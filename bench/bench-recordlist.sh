#!/usr/bin/env bash
# The record list of N applicants (default 100,000; kvam-cli list-xlsx: the
# statement, the headings, every cell "@", progress, the print setup, fitted
# columns and a filter) against two writers of the same sheet from a plain
# SELECT of the stored columns, decoding the codes in memory:
#  - libxlsxwriter (bench-recordlist). Goal: ours within 1.2x its time;
#  - python3-openpyxl in write-only mode. Goal: ours at least 5x faster;
# and ours under 300 MB at its peak. Every file must hold the same cells.
source "$(dirname "$0")/lib.sh"
n=${N:-100000}
applicants "$work/app" "$n"
printf ' 1=1 \r\n' > "$work/app/querycon.sql"
db="$work/app/data/kvam.mdb"

openpyxl_writer='
import sqlite3, sys, openpyxl
from openpyxl.cell import WriteOnlyCell
from openpyxl.utils import get_column_letter
columns = [("z_xm", None), ("z_shbz", "SHBZ"), ("z_psbz", "PSBZ"), ("z_zkbz", "ZKBZ"), ("z_sbxl", "ZYJSZG"),
  ("z_sbzg", "ZYJSZG"), ("z_sbdj", "SBJB"), ("z_sbzy", "CSZY"), ("z_jsfs", "JSFS"), ("z_jsjcj", "ZCCJ"),
  ("z_wycj", "ZCCJ"), ("z_xrjszg", "ZYJSZG"), ("z_xrjszgsj", None), ("z_xb", "XB"), ("z_mz", "MZ"),
  ("z_zzmm", "ZZMM"), ("z_zjlx", "ZJLX"), ("z_zjhm", None), ("z_csrq", None), ("z_first_xl", "XL"),
  ("z_first_xw", "XW"), ("z_first_bysj", None), ("z_first_byyx", None), ("z_first_sxzy", "SXZY"),
  ("z_first_zshm", None), ("z_last_xl", "XL"), ("z_last_xw", "XW"), ("z_last_bysj", None), ("z_last_byyx", None),
  ("z_last_sxzy", "SXZY"), ("z_last_zshm", None), ("z_gzdw", "GZDW"), ("z_cjgzsj", None), ("z_yijzgbm", "GZDW"),
  ("z_erjzgbm", "GZDW"), ("z_sanjzgbm", "GZDW"), ("z_sijzgbm", "GZDW"), ("z_dwxz", "DWXZ"), ("z_cszy", "CSZY"),
  ("z_dh1", None), ("z_dh2", None), ("z_dh3", None), ("z_dh4", None), ("z_bz", None)]
db = sqlite3.connect(sys.argv[1])
def numeric(code):
    try:
        return float(code.strip(" "))
    except ValueError:
        return None
# As the statement finds a name: a text by its code, a number by the first
# code of its value.
tables = {}
for _, t in columns:
    if t and t not in tables:
        by_text, by_number = {}, {}
        for code, name in db.execute("select z_bm, z_mc from T_DM_GRJBXX00_%s order by rowid" % t):
            by_text.setdefault(code, name)
            if numeric(code) is not None:
                by_number.setdefault(numeric(code), name)
        tables[t] = (by_text, by_number)
names = {}
for table, field, name in db.execute("select z_tablename, z_fieldname, z_displayname from TABLEFIELD_NAME"):
    names[(table or "").strip() + (field or "").strip()] = (name or "").strip()
headings = [names.get("grjbxx00" + c, "") for c, _ in columns]
decoders = [None if t is None else tables[t] for _, t in columns]
rows = []
for r in db.execute("select %s from grjbxx00 where 1=1 and %s order by z_zjhm" % (",".join(c for c, _ in columns), sys.argv[2])):
    row = []
    for i, v in enumerate(r):
        d = decoders[i]
        if d is not None and v is not None:
            v = d[0].get(v) if isinstance(v, str) else d[1].get(float(v))
        elif i == 0 and v is not None:
            v = v.strip(" ")
        row.append(None if v is None else str(v))
    rows.append(row)
# The same sheet around the cells: A3 turned, one page across, the heading
# row repeated and frozen, columns as wide as their texts, a filter.
width = lambda t: sum(1 if ord(ch) < 0x80 else 2 for ch in t)
widths = [width(h) for h in headings]
for row in rows:
    for i, v in enumerate(row):
        if v is not None:
            widths[i] = max(widths[i], width(v))
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("上报基本信息")
ws.page_setup.orientation, ws.page_setup.paperSize = "landscape", 8
ws.page_setup.fitToWidth, ws.page_setup.fitToHeight = 1, 0
ws.sheet_properties.pageSetUpPr.fitToPage = True
ws.print_title_rows = "1:1"
ws.freeze_panes = "A2"
for i, w in enumerate(widths):
    ws.column_dimensions[get_column_letter(i + 1)].width = min(w + 3, 50)
ws.auto_filter.ref = "A1:%s%d" % (get_column_letter(len(columns)), len(rows) + 1)
ws.append(headings)
for row in rows:
    cells = []
    for v in row:
        c = WriteOnlyCell(ws, value=v)
        c.number_format = "@"
        cells.append(c)
    ws.append(cells)
wb.save(sys.argv[3])
'

before_list() { rm -f "$work/list.xlsx"; }
list() { quiet "$cli" --dir "$work/app" list-xlsx "$work/list.xlsx"; }
libxlsxwriter() { "$bin/bench-recordlist" "$db" "1=1" "$work/libxlsxwriter.xlsx"; }
openpyxl() { "$py" -c "$openpyxl_writer" "$db" "1=1" "$work/openpyxl.xlsx"; }
measure list "kvam-cli list-xlsx" libxlsxwriter "libxlsxwriter, decoding in memory" \
  openpyxl "openpyxl write-only, decoding in memory"

"$bin/bench-cells" "$work/list.xlsx" > "$work/list.cells"
same libxlsxwriter "the cells of libxlsxwriter's" cmp -s "$work/list.cells" <("$bin/bench-cells" "$work/libxlsxwriter.xlsx")
same openpyxl "the cells of openpyxl's" cmp -s "$work/list.cells" <("$bin/bench-cells" "$work/openpyxl.xlsx")
goal "record list, $(commas "$n") records" list libxlsxwriter "time <= 1.2"
goal "record list, $(commas "$n") records" list openpyxl "rate >= 5"
goal "record list, $(commas "$n") records: memory" list libxlsxwriter "rss < 300"
