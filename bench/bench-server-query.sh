#!/usr/bin/env bash
# kvam-cli query --all (查询全部) and kvam-cli stats (statistic 2, the one of
# most groups) over N applicants (default 1,000,000) on the server of
# data/server.conf (a private PostgreSQL cluster), each against the same
# command on the database file the server was filled from, in the same run.
# The outputs must be the same bytes. Goal: the server within 3x the file's
# time (the processor time counts kvam-cli only: the server's own work runs
# in the cluster's processes, which the wall time shows).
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

on_file() { "$cli" --dir "$work/file" query --all > "$work/file.tsv"; }
on_server() { "$cli" --dir "$work/server" query --all > "$work/server.tsv" 2> /dev/null; }
measure on_server "kvam-cli query --all on the server" on_file "kvam-cli query --all on the file"
same on_file "the same $(commas "$n") rows, byte for byte" cmp -s "$work/file.tsv" "$work/server.tsv"
goal "query --all on the server, $(commas "$n") applicants" on_server on_file "time <= 3"

stats_file() { "$cli" --dir "$work/file" stats --flag psbz --statistic 2 > "$work/file-stats.tsv"; }
stats_server() { "$cli" --dir "$work/server" stats --flag psbz --statistic 2 > "$work/server-stats.tsv" 2> /dev/null; }
measure stats_server "kvam-cli stats 2 on the server" stats_file "kvam-cli stats 2 on the file"
same stats_file "the same statistic, byte for byte" cmp -s "$work/file-stats.tsv" "$work/server-stats.tsv"
goal "stats 2 on the server, $(commas "$n") applicants" stats_server stats_file "time <= 3"
