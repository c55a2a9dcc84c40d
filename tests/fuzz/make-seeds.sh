#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets (fuzz/) from a sample database
# made by kvam-cli: small files, so that mutations reach their structure.
# package/short-walk.db is not made here: an input the package target found
# (a walk that ends before its count), kept as it was.
#   tests/fuzz/make-seeds.sh build/app/kvam-cli
set -euo pipefail
cli=$(realpath "${1:?kvam-cli}")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" --dir "$work/app" init --applicants 3 --seed 17 >/dev/null
db="$work/app/data/kvam.mdb"
"$cli" --dir "$work/app" export-codes "$work/codes.psc" 2>/dev/null

small() { sqlite3 "$1" "PRAGMA page_size = 512; VACUUM;"; }

# Data packages: our applicants, and a table of an earlier version with
# values its columns refuse.
mkdir -p "$here/package" "$here/codepackage" "$here/condition"
cp "$db" "$work/sample.db"
sqlite3 "$work/sample.db" <<'SQL'
UPDATE grjbxx00 SET z_grzp = x'FFD8FFD9', z_zjzp = x'';
UPDATE grjbxx00 SET z_bz = 'a' || char(13, 10) || 'b' WHERE rowid = 1;
SQL
for t in $(sqlite3 "$work/sample.db" "SELECT name FROM sqlite_schema WHERE type = 'table' AND name <> 'grjbxx00'"); do
  sqlite3 "$work/sample.db" "DROP TABLE $t"
done
small "$work/sample.db"
cp "$work/sample.db" "$here/package/sample.db"
(cd "$work" && cp sample.db kvam.mdb && rm -f sample.ps && zip -q -9 sample.ps kvam.mdb && cp sample.ps "$here/package/sample.ps")
cp "$work/sample.db" "$work/earlier.db"
sqlite3 "$work/earlier.db" <<'SQL'
CREATE TABLE t AS SELECT * FROM grjbxx00;
DROP TABLE grjbxx00;
ALTER TABLE t RENAME TO grjbxx00;
ALTER TABLE grjbxx00 DROP COLUMN z_zkbz;
UPDATE grjbxx00 SET z_sbdj = 'abc', z_csrq = 12345 WHERE rowid = 2;
SQL
small "$work/earlier.db"
cp "$work/earlier.db" "$here/package/earlier.db"

# A code package of two codes a table.
for t in $(sqlite3 "$work/codes.psc" "SELECT name FROM sqlite_schema WHERE type = 'table'"); do
  sqlite3 "$work/codes.psc" "DELETE FROM $t WHERE rowid NOT IN (SELECT rowid FROM $t ORDER BY z_bm LIMIT 2)"
done
small "$work/codes.psc"
cp "$work/codes.psc" "$here/codepackage/codes.psc"

# Condition files as the builder and the main window write them (GBK, CR LF).
printf ' 1=1 \r\n' > "$here/condition/all.sql"
printf '1=0\r\n' > "$here/condition/none.sql"
printf '(z_xm LIKE "%%张%%" ) AND (z_csrq > #1980-01-01#)\r\nOR (z_sbzg = "0807")\r\n' |
  iconv -f UTF-8 -t GBK > "$here/condition/builder.sql"
printf '( NOT z_xb = 1) AND (z_bz = "a""b")\r\n' > "$here/condition/quotes.sql"
