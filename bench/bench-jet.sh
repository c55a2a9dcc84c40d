#!/usr/bin/env bash
# Jet files of the Windows edition, against our own SQLite files in the same run:
#  - importing office-b.ps (20,000 applicants, Jet) into an empty database,
#    against importing the same records from a SQLite package. Goal: at most
#    2x its time. Both databases must end with the same rows.
#  - the migration rate of office-b's database (kvam-cli migrate).
source "$(dirname "$0")/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
records=20000
(cd "$here/jet" && sha256sum --quiet -c SHA256SUMS)
package="$here/jet/office-b.ps"
unzip -q -o "$package" kvam.mdb -d "$work/jet"

before_migrate() { rm -rf "$work/migrated"; }
migrate() { quiet "$cli" --dir "$work/migrated" migrate "$work/jet/kvam.mdb"; }
measure migrate "kvam-cli migrate, office-b's database"
median=$(cut -d' ' -f1 "$BENCH_STATE/samples/migrate" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
awk -v n="$records" -v t="$median" 'BEGIN { printf "  migration rate: %.0f applicants/s (median of the runs)\n", n / t }'

# The migrated database makes the SQLite package, so both hold the same records.
quiet "$cli" --dir "$work/migrated" export --whole "$work/sqlite.ps"
empty() {
  rm -rf "$1"
  quiet "$cli" --dir "$1" init --applicants 0
  sync
}
before_jet() { empty "$work/a"; }
jet() { quiet "$cli" --dir "$work/a" import --all-records "$package"; }
before_sqlite() { empty "$work/b"; }
sqlite() { quiet "$cli" --dir "$work/b" import --all-records "$work/sqlite.ps"; }
measure jet "kvam-cli import, Jet package" sqlite "kvam-cli import, SQLite package of the same records"
same_rows() {
  [ "$(sqlite3 "$work/a/data/kvam.mdb" "ATTACH '$work/b/data/kvam.mdb' AS b;
    SELECT (SELECT count(*) FROM main.grjbxx00) = $records AND (SELECT count(*) FROM b.grjbxx00) = $records
       AND NOT EXISTS (SELECT * FROM main.grjbxx00 EXCEPT SELECT * FROM b.grjbxx00);")" = 1 ]
}
same sqlite "the SQLite import's rows" same_rows
goal "import of a Jet package of $(commas "$records") applicants" jet sqlite "time <= 2"
