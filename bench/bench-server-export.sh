#!/usr/bin/env bash
# kvam-cli export of a selection of about 10% of N applicants (default
# 100,000), each changed three times so that the change history holds 3N
# entries, from the server of data/server.conf (a private PostgreSQL cluster)
# against the same export from the database file the server was filled from,
# in the same run; beside them kvam-cli pull-from-server, the copy of the
# whole server that such an export once made first. The packages must hold
# the same database. Goal: the server's export within 2x the file's time
# (the processor time counts kvam-cli only: the server's own work runs in
# the cluster's processes, which the wall time shows).
source "$(dirname "$0")/lib.sh"
n=${N:-100000}
pg_cluster

applicants "$work/file" "$n"
for round in 1 2 3; do
  sqlite3 "$work/file/data/kvam.mdb" "UPDATE grjbxx00 SET z_bz = 'change $round of ' || z_zjhm"
done
mkdir -p "$work/server"
cp -r "$work/file/." "$work/server/"
pg -d postgres -c "CREATE DATABASE office"
printf 'host=%s\nport=%s\ndbname=office\nuser=%s\n' "$KVAM_TEST_PGHOST" "$KVAM_TEST_PGPORT" "$KVAM_TEST_PGUSER" \
  > "$work/server/data/server.conf"
quiet "$cli" --dir "$work/server" push-to-server
pg -d office -c "VACUUM ANALYZE"
# The identity numbers' last character: one value in ten or so.
printf '(z_zjhm LIKE "%%3")\r\n' > "$work/tenth.sql"

export_file() {
  rm -f "$work/file.ps"
  "$cli" --dir "$work/file" export --condition-file "$work/tenth.sql" "$work/file.ps" > /dev/null 2>&1
}
export_server() {
  rm -f "$work/server.ps"
  "$cli" --dir "$work/server" export --condition-file "$work/tenth.sql" "$work/server.ps" > /dev/null 2>&1
}
pull_whole() {
  rm -f "$work/pulled.mdb"
  "$cli" --dir "$work/server" pull-from-server "$work/pulled.mdb" > /dev/null 2>&1
}
measure export_server "kvam-cli export of 10% on the server" export_file "kvam-cli export of 10% on the file" \
  pull_whole "kvam-cli pull-from-server (the whole server)"

# The database a package holds, as SQL text.
dump() {
  local dir="$work/unpacked-$(basename "$1")"
  rm -rf "$dir"
  mkdir "$dir"
  (cd "$dir" && "$py" -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extract("kvam.mdb")' "$1")
  sqlite3 "$dir/kvam.mdb" .dump
}
same_package() {
  dump "$work/file.ps" > "$work/file.sql"
  dump "$work/server.ps" > "$work/server.sql"
  cmp -s "$work/file.sql" "$work/server.sql" &&
    [ "$(sqlite3 "$work/unpacked-server.ps/kvam.mdb" "SELECT count(*) FROM grjbxx00")" -gt $((n / 20)) ]
}
same export_file "the same package, $(commas "$n") applicants" same_package
goal "export of 10% on the server, $(commas "$n") applicants with history" export_server export_file "time <= 2"
