#!/usr/bin/env bash
# The logs' GBK conversion of a name of N characters GBK lacks, against a
# name of N Chinese characters: emoji (beyond the Basic Multilingual Plane)
# and Thai letters (within it, each refused by iconv), and 4N Thai letters.
# Targets: N emoji at most 3x the time of N Chinese characters; 4N Thai
# letters at most 5x the time of N (linear growth).
set -euo pipefail
app=${KVAM_BENCH_APP:?run through bench/run.sh}
n=${N:-1280000}
"$app/../bench/bench-gbk" "$n" | awk -v n="$n" '
  { t[NR] = $2 }
  END {
    printf "GBK of %d Chinese characters: %.3f s\n", n, t[1]
    printf "GBK of %d emoji: %.3f s\n", n, t[2]
    printf "GBK of %d Thai letters: %.3f s\n", n, t[3]
    printf "GBK of %d Thai letters: %.3f s\n", 4 * n, t[4]
    printf "ratio emoji / Chinese: %.2f (target: at most 3)\n", t[2] / t[1]
    printf "ratio %d / %d Thai letters: %.2f (target: at most 5)\n", 4 * n, n, t[4] / t[3]
  }'
