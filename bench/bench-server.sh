#!/usr/bin/env bash
# kvam-cli push-to-server of N applicants (default 100,000) into an empty
# database of a private PostgreSQL cluster, against psql loading the same
# applicant rows with COPY into the same table (its constraints and indexes,
# without triggers, as the push fills it). The server's work is the same on
# both sides and dominates; the push on top reads the rows from the database
# file, encodes them, carries the code tables and the history, counts every
# table and creates the triggers. Its processor time is no fair ratio against
# psql streaming a ready file, so the goal is the wall time of an office's
# move: under 10 s for 100,000 applicants (3.8 s on an idle 2-core machine);
# the table shows the wall ratio against the baseline beside it, near 1 as
# the server's work dominates.
source "$(dirname "$0")/lib.sh"
n=${N:-100000}
pg_cluster
fresh() {
  pg -d postgres -c "SET client_min_messages = warning" -c "DROP DATABASE IF EXISTS $1 WITH (FORCE)" \
    -c "CREATE DATABASE $1"
}

applicants "$work/app" "$n"
printf 'host=%s\nport=%s\ndbname=office\nuser=%s\n' "$KVAM_TEST_PGHOST" "$KVAM_TEST_PGPORT" "$KVAM_TEST_PGUSER" \
  > "$work/app/data/server.conf"

# The baseline's tables and rows, taken from one push: the schema without
# the triggers, the applicants in COPY's text format.
fresh office
quiet "$cli" --dir "$work/app" push-to-server
pg -d office -c "DROP TRIGGER grjbxx00_history ON grjbxx00" -c "DROP TRIGGER kvam_record_version ON grjbxx00"
pg_dump -h "$KVAM_TEST_PGHOST" -p "$KVAM_TEST_PGPORT" -U "$KVAM_TEST_PGUSER" -s office > "$work/schema.sql"
pg -d office -c "\\copy grjbxx00 TO '$work/rows.copy'"

before_push() { fresh office; }
push() { quiet "$cli" --dir "$work/app" push-to-server; }
before_copy() {
  fresh plain
  pg -d plain -f "$work/schema.sql" > /dev/null
}
copy() { pg -d plain -c "\\copy grjbxx00 FROM '$work/rows.copy'"; }
measure push "kvam-cli push-to-server" copy "psql COPY of the applicants"

digest() { pg -d "$1" -At -c "SELECT count(*) || ' ' || md5(string_agg(t::text, '|' ORDER BY z_zjhm)) FROM grjbxx00 t"; }
same_rows() { [ "$(digest office)" = "$(digest plain)" ] && [ "$(digest office)" != "0 " ]; }
same copy "$(commas "$n") applicants, the same rows on the server" same_rows
goal "kvam-cli push-to-server, $(commas "$n") applicants" push copy "wall < 10"
