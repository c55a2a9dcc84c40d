#!/usr/bin/env bash
# Data packages, against plain SQLite doing the same work:
#  - merging a package of M records (default 100,000; half new, half already
#    there) into a database of N (default 1,000,000), with the backup before it
#    and the change history recorded, against one upsert of the same rows by
#    primary key in one transaction without history. Goal: at least 1/3 of its
#    rate. The two databases must end with the same rows.
#  - a filtered export of the N-record database with about half selected,
#    against VACUUM INTO plus zip -9 of the same database. Goal: at most 2x
#    its time. The package must hold exactly the selected records.
source "$(dirname "$0")/lib.sh"
n=${N:-1000000}
m=${M:-100000}
merge_case "$n" "$m"
existing=$(sqlite3 "$work/main/data/kvam.mdb" "ATTACH '$work/office/data/kvam.mdb' AS p;
  SELECT count(*) FROM p.grjbxx00 WHERE z_zjhm IN (SELECT z_zjhm FROM main.grjbxx00);")
echo "-- merge of $m records, $existing of them already there, into $n"

columns=$(sqlite3 "$work/main/data/kvam.mdb" \
  "SELECT group_concat(name || '=excluded.' || name, ',') FROM pragma_table_info('grjbxx00') WHERE name <> 'z_zjhm'")
before_merge() {
  rm -rf "$work/merged"
  cp -r "$work/main" "$work/merged"
  sync
}
merge() { quiet "$cli" --dir "$work/merged" import --all-records --update-status "$work/office.ps"; }
before_upsert() {
  cp "$work/main/data/kvam.mdb" "$work/upserted.db"
  sqlite3 "$work/upserted.db" "DROP TRIGGER grjbxx00_history_insert; DROP TRIGGER grjbxx00_history_update;
    DROP TRIGGER grjbxx00_history_delete;"
  sync
}
upsert() {
  sqlite3 "$work/upserted.db" <<SQL
ATTACH '$work/office/data/kvam.mdb' AS p;
BEGIN;
INSERT INTO main.grjbxx00 SELECT * FROM p.grjbxx00 WHERE true ON CONFLICT (z_zjhm) DO UPDATE SET $columns;
COMMIT;
SQL
}
measure merge "kvam-cli import, every record" upsert "sqlite3 upsert in one transaction"
same_rows() {
  [ "$(sqlite3 "$work/upserted.db" "ATTACH '$work/merged/data/kvam.mdb' AS o;
    SELECT (SELECT count(*) FROM main.grjbxx00) = (SELECT count(*) FROM o.grjbxx00)
       AND NOT EXISTS (SELECT * FROM main.grjbxx00 EXCEPT SELECT * FROM o.grjbxx00);")" = 1 ]
}
same upsert "the upsert's rows" same_rows
history_recorded() {
  [ "$(sqlite3 "$work/merged/data/kvam.mdb" "SELECT count(*) FROM grjbxx00_history")" -gt 0 ] &&
    [ "$(ls "$work/merged/data/backup" | wc -l)" = 1 ]
}
same merge "the merge recorded its history and made its backup" history_recorded
goal "merge of $(commas "$m") records (half new) into $(commas "$n")" merge upsert "rate >= 0.333"

echo "-- export of $n with z_xb = 1"
printf ' (z_xb = 1) \r\n' > "$work/main/querycon.sql"
before_filtered() {
  rm -f "$work/selection.ps"
  sync
}
filtered() { quiet "$cli" --dir "$work/main" export "$work/selection.ps"; }
before_plain() {
  rm -f "$work/copy.db" "$work/copy.zip"
  sync
}
plain() {
  sqlite3 "$work/main/data/kvam.mdb" "VACUUM INTO '$work/copy.db'"
  (cd "$work" && zip -q -9 copy.zip copy.db)
}
measure filtered "kvam-cli export, z_xb = 1" plain "VACUUM INTO plus zip -9"
selection_matches() {
  unzip -p "$work/selection.ps" kvam.mdb > "$work/selection.db"
  [ "$(sqlite3 "$work/selection.db" "ATTACH '$work/copy.db' AS c;
    SELECT (SELECT count(*) FROM main.grjbxx00) = (SELECT count(*) FROM c.grjbxx00 WHERE z_xb = 1)
       AND NOT EXISTS (SELECT * FROM c.grjbxx00 WHERE z_xb = 1 EXCEPT SELECT * FROM main.grjbxx00);")" = 1 ]
}
same plain "the package holds exactly the selected records of the copy" selection_matches
goal "filtered export of $(commas "$n") (about half selected)" filtered plain "time <= 2"
