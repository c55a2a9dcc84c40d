#!/usr/bin/env bash
# Jet files of the Windows edition, against our own SQLite files in the same run.
# 1. Importing office-b.ps (20,000 applicants, Jet) into an empty database,
#    against importing the same records from a SQLite package. Target: at
#    most 2x the time.
# 2. The migration rate of office-b's database (kvam-cli migrate).
set -euo pipefail
app=${KVAM_BENCH_APP:?run through bench/run.sh}
here=$(cd "$(dirname "$0")" && pwd)
cli="$app/kvam-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ms() { echo $(( $(date +%s%N) / 1000000 )); }
runs=${RUNS:-3}

(cd "$here/jet" && sha256sum --quiet -c SHA256SUMS)
package="$here/jet/office-b.ps"
unzip -q -o "$package" kvam.mdb -d "$work/jet"
records=20000

# The migration makes the database from which the SQLite package is exported,
# so both packages hold the same records.
best_migrate=
for i in $(seq "$runs"); do
  rm -rf "$work/migrated"
  start=$(ms)
  "$cli" --dir "$work/migrated" migrate "$work/jet/kvam.mdb" >/dev/null 2>&1
  t=$(( $(ms) - start ))
  [ -z "$best_migrate" ] || [ "$t" -lt "$best_migrate" ] && best_migrate=$t
done
"$cli" --dir "$work/migrated" export --whole "$work/sqlite.ps" 2>/dev/null

import() { # package, directory: prints wall and processor milliseconds of the fastest run
  local best= cpu=
  for i in $(seq "$runs"); do
    rm -rf "$2"
    "$cli" --dir "$2" init --applicants 0 >/dev/null 2>&1
    sync
    local r u s
    read -r r u s < <( { TIMEFORMAT='%R %U %S'; time "$cli" --dir "$2" import --all-records "$1" >/dev/null 2>&1; } 2>&1 )
    local w c
    w=$(awk -v r="$r" 'BEGIN { printf "%d", r * 1000 }')
    c=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%d", (u + s) * 1000 }')
    if [ -z "$best" ] || [ "$w" -lt "$best" ]; then best=$w; cpu=$c; fi
  done
  echo "$best $cpu"
}
read -r jet jet_cpu < <(import "$package" "$work/a")
read -r sqlite sqlite_cpu < <(import "$work/sqlite.ps" "$work/b")

same=$(sqlite3 "$work/a/data/kvam.mdb" "ATTACH '$work/b/data/kvam.mdb' AS b;
  SELECT (SELECT count(*) FROM main.grjbxx00) = $records AND (SELECT count(*) FROM b.grjbxx00) = $records
     AND NOT EXISTS (SELECT * FROM main.grjbxx00 EXCEPT SELECT * FROM b.grjbxx00);")

awk -v n="$records" -v j="$jet" -v s="$sqlite" -v jc="$jet_cpu" -v sc="$sqlite_cpu" -v m="$best_migrate" \
    -v same="$same" -v runs="$runs" 'BEGIN {
  printf "import of office-b.ps (%d applicants, Jet): %.2f s, %.2f s of processor (fastest of %d)\n", n, j / 1000, jc / 1000, runs
  printf "import of the same records from a SQLite package: %.2f s, %.2f s of processor\n", s / 1000, sc / 1000
  printf "same result: %s\n", same == 1 ? "yes" : "NO"
  printf "ratio of times Jet / SQLite: %.2f (target: at most 2); of processor times: %.2f\n", j / s, jc / sc
  printf "migration of office-b'"'"'s database: %.2f s, %.0f applicants/s\n", m / 1000, n * 1000 / m
}'
