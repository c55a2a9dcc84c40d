#!/usr/bin/env bash
# kvam-cli init with N applicants (default 1,000,000) against the sqlite3
# shell storing the same rows: copied from the result into an empty table of
# the same schema. Goal: under 60 s.
source "$(dirname "$0")/lib.sh"
n=${N:-1000000}
db="$work/app/data/kvam.mdb"

before_init() { rm -rf "$work/app"; }
init() { quiet "$cli" --dir "$work/app" init --applicants "$n" --seed 1; }
before_copy() {
  rm -f "$work/copy.db"
  sqlite3 "$db" ".schema grjbxx00" > "$work/schema.sql"
}
copy() {
  sqlite3 "$work/copy.db" > /dev/null <<SQL
PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;
.read $work/schema.sql
ATTACH '$db' AS src;
INSERT INTO grjbxx00 SELECT * FROM src.grjbxx00;
SQL
}
measure init "kvam-cli init" copy "sqlite3 shell, copying the rows"

same_rows() {
  [ "$(sqlite3 "$work/copy.db" "ATTACH '$db' AS a;
    SELECT (SELECT count(*) FROM grjbxx00) = $n AND (SELECT count(*) FROM a.grjbxx00) = $n
       AND NOT EXISTS (SELECT * FROM grjbxx00 EXCEPT SELECT * FROM a.grjbxx00);")" = 1 ]
}
same copy "$(commas "$n") applicants, the same rows as the copy" same_rows
goal "kvam-cli init, $(commas "$n") applicants" init copy "wall < 60"
