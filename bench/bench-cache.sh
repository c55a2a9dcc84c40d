#!/usr/bin/env bash
# The code cache as the program loads it at start-up (the data module's
# creation), with a work-unit table of UNITS rows (default 20,000) in a
# database of N applicants (default 1,000,000), against the sqlite3 shell
# reading the same rows of the same 14 code tables. Goal: the load under
# 0.3 s. The cache must hold the rows the shell reads, trimmed. A million
# code and a million name look-ups are timed beside it.
source "$(dirname "$0")/lib.sh"
n=${N:-1000000}
units=${UNITS:-20000}
applicants "$work/app" "$n"
db="$work/app/data/kvam.mdb"
sqlite3 "$db" "
  WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < $units)
  INSERT OR IGNORE INTO T_DM_GRJBXX00_GZDW
  SELECT printf('3%03d%04d00000000', i / 1000 % 1000, i % 10000 + 1), '单位' || i, 'DW' || i,
         '1101000000000000', 2, 1 FROM k;"
count=$(sqlite3 "$db" "select count(*) from T_DM_GRJBXX00_GZDW")

# The cache's queries, its trimming and its empty levels as 0.
for t in ZYJSZG ZYJSXL SBJB CSZY JSFS ZCCJ MZ ZZMM ZJLX XL XW SXZY GZDW DWXZ; do
  case $t in
    MZ | ZZMM | ZJLX | XL | XW | DWXZ) rest="'', 0" ;;
    *) rest="trim(z_sjbm), coalesce(nullif(trim(z_dj), ''), 0)" ;;
  esac
  where=""
  [ "$t" = ZYJSXL ] && where="where z_dj=1"
  echo "select '$t', trim(z_bm), trim(z_pym), trim(z_mc), $rest from T_DM_GRJBXX00_$t $where order by z_bm;"
done > "$work/codes.sql"

cache() { "$bin/bench-data" "$work/app" cache > "$work/cache.tsv"; }
shell() { sqlite3 -tabs "$db" < "$work/codes.sql" > "$work/shell.tsv"; }
measure cache "data module creation" shell "sqlite3 shell, the 14 code queries"
same shell "the cache holds the rows the shell reads" cmp -s "$work/cache.tsv" "$work/shell.tsv"
goal "code cache load, $(commas "$count") work units" cache.load shell "wall < 0.3"
