#!/usr/bin/env bash
# The grid of the real main window (bench-grid, offscreen) on N applicants
# (default 1,000,000), beside the sqlite3 shell counting the rows of the same
# condition. Goals: from the click on 查询定制 with 查询全部 ticked to the
# first rows painted with their data and the count in the status bar within
# 1.5 s; from Ctrl+End to the last row painted within 0.5 s; the program's
# peak memory under 400 MB. The count must be the shell's, and the rows
# painted the first and the last of the statement's result, with its cells.
source "$(dirname "$0")/lib.sh"
n=${N:-1000000}
applicants "$work/app" "$n"
db="$work/app/data/kvam.mdb"
printf ' 1=1 \r\n' > "$work/app/querycon.sql"
statement=$("$bin/bench-data" "$work/app" statement)

# Qt's notes on the offscreen platform are shown only when it fails.
grid() {
  QT_QPA_PLATFORM=offscreen "$bin/bench-grid" "$work/app" > "$work/grid.tsv" 2> "$work/grid.log" || {
    cat "$work/grid.log" >&2
    return 1
  }
}
count() { sqlite3 "$db" "select count(*) from grjbxx00 where 1=1 and 1=1" > "$work/count.txt"; }
measure grid "main window, 查询全部" count "sqlite3 shell, COUNT(*)"

# The rows of the statement with these identity numbers, sorted.
statement_rows() {
  local list
  list=$(printf "'%s'," "$@")
  sqlite3 -ascii "$db" "select * from ($statement) where z_zjhm in (${list%,})" | tsv | sort
}
rows_match() {
  local key first last
  sqlite3 "$db" "select z_zjhm from ($statement)" > "$work/keys.txt"
  key=$(sqlite3 -tabs -header "$db" "select * from ($statement) limit 1" | head -1 | tr '\t' '\n' \
        | grep -n -x z_zjhm | cut -d: -f1)
  sed -n '2,/^last$/p' "$work/grid.tsv" | sed '$d' > "$work/first.tsv"
  tail -1 "$work/grid.tsv" > "$work/last.tsv"
  first=$(wc -l < "$work/first.tsv")
  last=$(tail -1 "$work/keys.txt")
  [ "$first" -gt 0 ] \
    && cmp -s <(cut -f"$key" "$work/first.tsv") <(head -n "$first" "$work/keys.txt") \
    && cmp -s <(sort "$work/first.tsv") <(statement_rows $(head -n "$first" "$work/keys.txt")) \
    && cmp -s "$work/last.tsv" <(statement_rows "$last")
}
same count "the count of the shell in the status bar" \
  test "$(head -1 "$work/grid.tsv")" = "目前共有$(cat "$work/count.txt")条记录"
same count "the first and the last rows of the statement painted, with its cells" rows_match
goal "main window, 查询全部 on $(commas "$n"): count and first rows" grid.first count "wall <= 1.5"
goal "main window, Ctrl+End to the last row" grid.last count "wall <= 0.5"
goal "main window, 查询全部 and Ctrl+End: memory" grid count "rss < 400"
