#!/usr/bin/env bash
# Builds an optimised program directory in build-bench/ and runs every
# benchmark of this folder (or the ones named); ends with one table of every
# goal: path, figure, baseline, ratio, goal, met or not, peak memory. Sizes
# and the number of runs (RUNS, default 3) come from the environment: see the
# head of each script.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-packages.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"$(nproc)" --target benchmarks
export KVAM_BENCH_APP="$PWD/build-bench/app"
KVAM_BENCH_RESULTS=$(mktemp)
KVAM_BENCH_CACHE=$(mktemp -d)
export KVAM_BENCH_RESULTS KVAM_BENCH_CACHE
trap 'rm -rf "$KVAM_BENCH_RESULTS" "$KVAM_BENCH_CACHE"' EXIT
scripts=("$@")
[ ${#scripts[@]} -gt 0 ] || scripts=(bench/bench-*.sh)
echo "$(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
start=$SECONDS
for s in "${scripts[@]}"; do
  echo "== $s"
  # A benchmark that stops shows as failed in the table.
  bash "$s" || true
done
echo
echo "== every goal ($(( (SECONDS - start) / 60 )) min; load average after: $(cut -d' ' -f1-3 /proc/loadavg))"
bash bench/lib.sh table "$KVAM_BENCH_RESULTS"
