#!/usr/bin/env bash
# kvam-cli query with the condition " 1=1 " over N applicants (default
# 1,000,000), streaming every row, against the sqlite3 shell printing the same
# 45 columns raw (no decoding, no escaping) from the same file. Goal: at least
# 0.5 of its rate. The rows must be the shell's in the same order, and their
# text the shell's on the program's own statement (run once: it shows what
# the name sub-selects cost).
source "$(dirname "$0")/lib.sh"
n=${N:-1000000}
applicants "$work/app" "$n"
db="$work/app/data/kvam.mdb"
printf ' 1=0 \r\n' > "$work/none.sql"
printf ' 1=1 \r\n' > "$work/app/querycon.sql"
# The statement's columns as stored: its header less the blank first column.
header=$("$cli" --dir "$work/app" query --condition-file "$work/none.sql")
columns=$(cut -f2- <<< "$header" | tr '\t' ',')
key=$(tr '\t' '\n' <<< "$header" | grep -n -x z_zjhm | cut -d: -f1)
{ "$bin/bench-data" "$work/app" statement; echo ';'; } > "$work/statement.sql"

query() { "$cli" --dir "$work/app" query > "$work/query.tsv"; }
raw() { sqlite3 -ascii "$db" "select ' ', $columns from grjbxx00 where 1=1 and 1=1" > "$work/raw.out"; }
statement() { sqlite3 -ascii "$db" < "$work/statement.sql" > "$work/statement.out"; }
measure query "kvam-cli query" raw "sqlite3 shell, the 45 columns raw"
RUNS=1 measure statement "sqlite3 shell, the program's statement"

same raw "the raw shell's $(commas "$n") rows, in its order" \
  cmp -s <(tail -n +2 "$work/query.tsv" | cut -f"$key") <(tsv < "$work/raw.out" | cut -f"$key")
same raw "the text of the shell on the program's statement" \
  cmp -s <(tail -n +2 "$work/query.tsv") <(tsv < "$work/statement.out")
goal "kvam-cli query, $(commas "$n") rows" query raw "rate >= 0.5"
