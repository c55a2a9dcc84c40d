#!/usr/bin/env bash
# The five summary statistics over N applicants (default 1,000,000) with
# kvam-cli stats --flag psbz, each against the sqlite3 shell running the same
# GROUP BY without the name sub-selects and the total row. Goal: under 2x its
# time. The groups must be the shell's, in its order, with the same counts,
# and the total their sum.
source "$(dirname "$0")/lib.sh"
n=${N:-1000000}
applicants "$work/app" "$n"
db="$work/app/data/kvam.mdb"
aspects=("unit, level" "unit, level, promotion" "unit, level, promotion, kind of unit" "unit, level, series"
         "level, series")
keys=(z_psbz,z_sbdj,z_yijzgbm z_psbz,z_sbdj,z_jsfs,z_yijzgbm z_psbz,z_sbdj,z_jsfs,z_dwxz,z_yijzgbm
      z_psbz,z_sbdj,z_sbxl,z_yijzgbm z_psbz,z_sbdj,z_sbxl)

stats() { "$cli" --dir "$work/app" stats --flag psbz --statistic "$m" > "$work/stats.tsv"; }
plain() { sqlite3 -tabs "$db" "select ${keys[m]}, count(*) from grjbxx00 group by ${keys[m]} order by ${keys[m]}" \
            > "$work/plain.tsv"; }
counts_match() {
  cmp -s <(sed '1d;$d' "$work/stats.tsv" | awk -F'\t' '{ print $NF }') <(awk -F'\t' '{ print $NF }' "$work/plain.tsv") \
    && [ "$(tail -1 "$work/stats.tsv" | cut -f1)" = 合计 ] \
    && [ "$(tail -1 "$work/stats.tsv" | awk -F'\t' '{ print $NF }')" = "$(awk -F'\t' '{ s += $NF } END { print s }' "$work/plain.tsv")" ]
}
for m in 0 1 2 3 4; do
  echo "-- statistic $m: ${aspects[m]}"
  measure stats "kvam-cli stats, statistic $m" plain "sqlite3 shell, GROUP BY without names"
  same plain "the shell's groups and counts, and their total" counts_match
  goal "statistic $m (${aspects[m]}), $(commas "$n") applicants" stats plain "time < 2"
done
