#!/usr/bin/env bash
# The applicant roster (kvam-cli roster, from the database to the closed
# .docx) at each size of SIZES (default 1,000 and 10,000 applicants, all of
# them passed), against:
#  - a raw WordprocessingML writer (bench-roster-raw) of the same document,
#    the same look in lean markup, from a plain SELECT with the codes decoded
#    in memory, packed at the same deflate level (DEFLATE_LEVEL, default 1,
#    that of our document writer). Goal: within 3x its time;
#  - at DOCX_ROWS applicants (default 10,000), python3-docx building the same
#    document from the rows of the program's statement. Goal: ours at least
#    10x faster.
# Every document must show the same paragraphs and tables.
source "$(dirname "$0")/lib.sh"
sizes=${SIZES:-1000 10000}
docx_rows=${DOCX_ROWS:-10000}
level=${DEFLATE_LEVEL:-1}
printf '(1=1)\r\n' > "$work/condition.sql"

python_docx='
import sqlite3, sys
import docx
from docx.enum.table import WD_ALIGN_VERTICAL
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.enum.section import WD_ORIENT
from docx.oxml import OxmlElement
from docx.shared import Cm, Pt
db = sqlite3.connect(sys.argv[1])
def name(c, t): return "(SELECT z_mc FROM T_DM_GRJBXX00_%s WHERE z_bm = %s) as %s" % (t, c, c)
items = ["trim(z_xm) as z_xm", "z_csrq", name("z_first_xl", "XL"), "z_first_bysj", name("z_first_sxzy", "SXZY"),
         name("z_last_xl", "XL"), "z_last_bysj", name("z_last_sxzy", "SXZY"),
         "((SELECT z_mc FROM T_DM_GRJBXX00_GZDW WHERE z_bm = z_yijzgbm) || "
         "(SELECT z_mc FROM T_DM_GRJBXX00_GZDW WHERE z_bm = z_gzdw)) as z_gzdw",
         "z_cjgzsj", name("z_cszy", "CSZY"), name("z_sbxl", "ZYJSZG"), name("z_sbzg", "ZYJSZG"),
         name("z_sbdj", "SBJB"), name("z_sbzy", "CSZY"), name("z_jsfs", "JSFS"), name("z_jsjcj", "ZCCJ"),
         name("z_wycj", "ZCCJ"), name("z_xrjszg", "ZYJSZG"), "z_xrjszgsj"]
rows = db.execute(
    "select " + ",".join(items) + " from grjbxx00 where z_shbz=1 and (1=1) order by grjbxx00.z_sbxl,"
    "grjbxx00.z_sbzg,grjbxx00.z_sbdj,grjbxx00.z_sbzy,grjbxx00.z_gzdw,grjbxx00.z_zjhm").fetchall()
names = {}
for table, field, title in db.execute("select z_tablename, z_fieldname, z_displayname from TABLEFIELD_NAME"):
    names[(table or "").strip() + (field or "").strip()] = (title or "").strip()
headings = [names.get("grjbxx00" + i.split(" as ")[-1].strip(), "") for i in items]
d = docx.Document()
s = d.sections[0]
s.page_width, s.page_height, s.orientation = Cm(42), Cm(29.7), WD_ORIENT.LANDSCAPE
s.left_margin = s.right_margin = Cm(2)
s.top_margin = s.bottom_margin = Cm(3)
def layout_row(texts):
    t = d.add_table(rows=1, cols=3)
    for c, text in zip(t.rows[0].cells, texts):
        r = c.paragraphs[0].add_run(text)
        r.font.size, r.font.underline = Pt(12), True
p = d.add_paragraph()
r = p.add_run("申报评审[高级][副高级][中级][初级]专业职务任职资格人员登记情况表")
r.font.size, r.bold, p.alignment = Pt(14), True, WD_ALIGN_PARAGRAPH.CENTER
layout_row(["设区市、厅(局):" + " " * 21, "送交" + " " * 23 + "评委会", "共%d人" % len(rows)])
d.add_paragraph()
columns = 21
t = d.add_table(rows=len(rows) + 1, cols=columns)
t.style = d.styles["Table Grid"]
# Every page starts with the heading row; no row breaks across two pages.
for i, tr in enumerate(t._tbl.tr_lst):
    properties = tr.get_or_add_trPr()
    properties.append(OxmlElement("w:cantSplit"))
    if i == 0:
        properties.append(OxmlElement("w:tblHeader"))
grid = t._cells  # the fastest way python-docx offers to reach every cell
def put(i, text, centred):
    x = grid[i]
    if centred:
        x.vertical_alignment = WD_ALIGN_VERTICAL.CENTER
    x.text = text
    p = x.paragraphs[0]
    p.alignment = WD_ALIGN_PARAGRAPH.CENTER
    if p.runs:
        p.runs[0].font.size = Pt(8)
put(0, "序号", False)
for c, h in enumerate(headings):
    put(c + 1, h, True)
for k, row in enumerate(rows, 1):
    put(k * columns, str(k), False)
    for c, v in enumerate(row):
        put(k * columns + c + 1, "" if v is None else str(v), True)
d.add_paragraph()
layout_row(["设区市、厅(局)职改办签字(盖章):" + " " * 21, "省职改办意见" + " " * 23, "填表时间" + " " * 17])
d.save(sys.argv[2])
'

before_roster() { rm -f "$work/roster.docx"; }
roster() { quiet "$cli" --dir "$work/app" roster --condition-file "$work/condition.sql" "$work/roster.docx"; }
raw() { "$bin/bench-roster-raw" "$work/app/data/kvam.mdb" "(1=1)" "$work/raw.docx" "$level"; }
python_docx() { "$py" -c "$python_docx" "$work/app/data/kvam.mdb" "$work/python-docx.docx"; }
for n in $sizes; do
  echo "-- roster of $n applicants"
  rm -rf "$work/app"
  applicants "$work/app" "$n"
  sqlite3 "$work/app/data/kvam.mdb" "update grjbxx00 set z_shbz=1"
  sides=(roster "kvam-cli roster" raw "raw WordprocessingML, deflate level $level")
  [ "$n" != "$docx_rows" ] || sides+=(python_docx "python-docx")
  measure "${sides[@]}"
  "$bin/bench-cells" "$work/roster.docx" > "$work/roster.text"
  same raw "the paragraphs and tables of the raw writer's" \
    cmp -s "$work/roster.text" <("$bin/bench-cells" "$work/raw.docx")
  goal "roster, $(commas "$n") applicants" roster raw "time <= 3"
  if [ "$n" = "$docx_rows" ]; then
    same python_docx "the paragraphs and tables of python-docx's" \
      cmp -s "$work/roster.text" <("$bin/bench-cells" "$work/python-docx.docx")
    goal "roster, $(commas "$n") applicants" roster python_docx "rate >= 10"
  fi
done
