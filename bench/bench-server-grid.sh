#!/usr/bin/env bash
# The grid of the real main window (bench-grid, offscreen) with 查询全部 on N
# applicants (default 1,000,000) on the server of data/server.conf (a
# private PostgreSQL cluster), against the same window on the database file
# the server was filled from, in the same run. What is painted (the count,
# the first rows and the last) must be the same. Goal: the server within 3x
# the file's time.
source "$(dirname "$0")/lib.sh"
n=${N:-1000000}
pg_cluster

applicants "$work/file" "$n"
mkdir -p "$work/server"
cp -r "$work/file/." "$work/server/"
pg -d postgres -c "CREATE DATABASE office"
printf 'host=%s\nport=%s\ndbname=office\nuser=%s\n' "$KVAM_TEST_PGHOST" "$KVAM_TEST_PGPORT" "$KVAM_TEST_PGUSER" \
  > "$work/server/data/server.conf"
quiet "$cli" --dir "$work/server" push-to-server
pg -d office -c "VACUUM ANALYZE"
printf ' 1=1 \r\n' > "$work/file/querycon.sql"
cp "$work/file/querycon.sql" "$work/server/querycon.sql"

# Qt's notes on the offscreen platform are shown only when it fails.
grid() {
  QT_QPA_PLATFORM=offscreen "$bin/bench-grid" "$work/$1" > "$work/$1.tsv" 2> "$work/$1.log" || {
    cat "$work/$1.log" >&2
    return 1
  }
}
on_file() { grid file; }
on_server() { grid server; }
measure on_server "main window, 查询全部 on the server" on_file "main window, 查询全部 on the file"
same on_file "the same count, first rows and last row painted" cmp -s "$work/file.tsv" "$work/server.tsv"
goal "main window, 查询全部 on the server, $(commas "$n"): count and first rows" on_server.first on_file.first \
  "time <= 3"
goal "main window, 查询全部 and Ctrl+End on the server" on_server on_file "time <= 3"
