#!/usr/bin/env bash
# Merging a package of M records (default 100,000; half new, half already
# there) into N (default 1,000,000): kvam-cli import into a server database
# against the same import into the database file, in the same run, both with
# their backup before (pg_dump on the server) and the change history. Goal:
# the server at most 3x the file's time. Both must end with the same rows.
source "$(dirname "$0")/lib.sh"
n=${N:-1000000}
m=${M:-100000}
pg_cluster

merge_case "$n" "$m"
echo "-- merge of $m records (half new) into $n, on the server and on the file"

# The server's starting point, pushed once; each run starts from a copy.
pg -d postgres -c "CREATE DATABASE base"
cp -r "$work/main" "$work/pusher"
printf 'host=%s\nport=%s\ndbname=base\nuser=%s\n' "$KVAM_TEST_PGHOST" "$KVAM_TEST_PGPORT" "$KVAM_TEST_PGUSER" \
  > "$work/pusher/data/server.conf"
quiet "$cli" --dir "$work/pusher" push-to-server
pg -d postgres -c "VACUUM ANALYZE" > /dev/null

# The program directory that imports into the server; its own file stays empty.
quiet "$cli" --dir "$work/server" init
before_server() {
  rm -rf "$work/server/log/"* "$work/server/data/backup"
  printf 'host=%s\nport=%s\ndbname=merged\nuser=%s\n' "$KVAM_TEST_PGHOST" "$KVAM_TEST_PGPORT" "$KVAM_TEST_PGUSER" \
    > "$work/server/data/server.conf"
  pg -d postgres -c "SET client_min_messages = warning" -c "DROP DATABASE IF EXISTS merged WITH (FORCE)" \
    -c "CREATE DATABASE merged TEMPLATE base"
}
server() { quiet "$cli" --dir "$work/server" import --all-records --update-status "$work/office.ps"; }
before_file() {
  rm -rf "$work/file"
  cp -r "$work/main" "$work/file"
  sync
}
file() { quiet "$cli" --dir "$work/file" import --all-records --update-status "$work/office.ps"; }
measure server "kvam-cli import into the server" file "kvam-cli import into the file"

# Every column but the photos, row by row in key order, on both sides.
same_rows() {
  local cols
  cols=$(sqlite3 "$work/file/data/kvam.mdb" \
    "SELECT group_concat(name, ',') FROM pragma_table_info('grjbxx00') WHERE name NOT IN ('z_grzp', 'z_zjzp')")
  sqlite3 -separator $'\t' -nullvalue '\N' "$work/file/data/kvam.mdb" \
    "SELECT $cols FROM grjbxx00 ORDER BY z_zjhm" > "$work/file.rows"
  pg -d merged -At -F $'\t' -P null='\N' -c "SELECT $cols FROM grjbxx00 ORDER BY z_zjhm COLLATE \"C\"" \
    > "$work/server.rows"
  [ -s "$work/file.rows" ] && cmp -s "$work/file.rows" "$work/server.rows"
}
same file "the same persons on the server as in the file" same_rows
goal "merge of $(commas "$m") records (half new) into $(commas "$n") on the server" server file "time <= 3"
