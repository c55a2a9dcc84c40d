#!/usr/bin/env bash
# The office writers by themselves, on generated texts (no database):
#  - ROWS x COLUMNS text cells "@" (default 100,000 x 44) through our
#    spreadsheet layer, against libxlsxwriter writing the same cells directly
#    (goal: at most 1.5x its time) and python3-openpyxl in write-only mode
#    (goal: ours at least 5x faster); ours under 300 MB at its peak;
#  - a table of TABLE_ROWS x TABLE_COLUMNS (default 10,000 x 21) through our
#    document writer, against python3-docx building the same table (goal:
#    ours at least 10x faster).
# Each file must hold the same cells.
source "$(dirname "$0")/lib.sh"
rows=${ROWS:-100000}
columns=${COLUMNS:-44}
table_rows=${TABLE_ROWS:-10000}
table_columns=${TABLE_COLUMNS:-21}

# The same texts as cellText() in bench-office.cpp.
cells='
import sys
names = ["张三", "李四", "王五", "赵六", "钱七", "孙八", "周九", "吴十"]
def cell(r, c):
    k = c % 4
    if k == 0: return "%018d" % (110101197001010000 + r)
    if k == 1: return names[(r + c) % 8]
    if k == 2: return "19%02d-%02d-%02d" % (70 + r % 30, 1 + r % 12, 1 + r % 28)
    return "某某市第%d中学" % (c + r % 50)
rows, columns, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
'
openpyxl_writer="$cells"'
import openpyxl
from openpyxl.cell import WriteOnlyCell
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("上报基本信息")
for r in range(rows):
    row = []
    for c in range(columns):
        x = WriteOnlyCell(ws, value=cell(r, c))
        x.number_format = "@"
        row.append(x)
    ws.append(row)
wb.save(out)
'
# The fastest way python-docx offers to reach every cell: Table._cells once
# (table.cell() walks the whole table on each call).
docx_writer="$cells"'
import docx
from docx.enum.table import WD_ALIGN_VERTICAL
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.shared import Pt
d = docx.Document()
t = d.add_table(rows=rows, cols=columns)
t.style = d.styles["Table Grid"]
grid = t._cells
for r in range(rows):
    for c in range(columns):
        x = grid[r * columns + c]
        x.vertical_alignment = WD_ALIGN_VERTICAL.CENTER
        x.text = cell(r, c)
        p = x.paragraphs[0]
        p.alignment = WD_ALIGN_PARAGRAPH.CENTER
        p.runs[0].font.size = Pt(8)
d.save(out)
'

echo "-- spreadsheet, $rows rows x $columns cells"
xlsx() { "$bin/bench-office" xlsx-ours "$rows" "$columns" "$work/ours.xlsx"; }
libxlsxwriter() { "$bin/bench-office" xlsx-raw "$rows" "$columns" "$work/libxlsxwriter.xlsx"; }
openpyxl() { "$py" -c "$openpyxl_writer" "$rows" "$columns" "$work/openpyxl.xlsx"; }
measure xlsx "our spreadsheet layer" libxlsxwriter "libxlsxwriter directly" openpyxl "openpyxl write-only"
"$bin/bench-cells" "$work/ours.xlsx" > "$work/ours.cells"
same libxlsxwriter "the cells of libxlsxwriter's" cmp -s "$work/ours.cells" <("$bin/bench-cells" "$work/libxlsxwriter.xlsx")
same openpyxl "the cells of openpyxl's" cmp -s "$work/ours.cells" <("$bin/bench-cells" "$work/openpyxl.xlsx")
goal "spreadsheet layer, $(commas "$rows") x $columns cells" xlsx libxlsxwriter "time <= 1.5"
goal "spreadsheet layer, $(commas "$rows") x $columns cells" xlsx openpyxl "rate >= 5"
goal "spreadsheet layer: memory" xlsx libxlsxwriter "rss < 300"

echo "-- document, a table of $table_rows x $table_columns cells"
document() { "$bin/bench-office" docx-ours "$table_rows" "$table_columns" "$work/ours.docx"; }
python_docx() { "$py" -c "$docx_writer" "$table_rows" "$table_columns" "$work/python-docx.docx"; }
measure document "our document writer" python_docx "python-docx"
same python_docx "the table of python-docx's" \
  cmp -s <("$bin/bench-cells" "$work/ours.docx") <("$bin/bench-cells" "$work/python-docx.docx")
goal "document writer, a table of $(commas "$table_rows") x $table_columns" document python_docx "rate >= 10"
