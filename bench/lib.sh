#!/usr/bin/env bash
# The measuring and reporting shared by the benchmarks: each bench-*.sh
# sources this file. A benchmark names one shell function per side, runs
# them, checks that their outputs agree and states its goals; a new benchmark
# joins the table that bench/run.sh prints at the end with a few lines:
#
#   source "$(dirname "$0")/lib.sh"
#   before_ours() { rm -rf "$work/a"; cp -r "$work/clean" "$work/a"; }  # optional, not timed
#   ours() { quiet "$cli" --dir "$work/a" import "$work/p.ps"; }
#   base() { sqlite3 "$work/b.db" < "$work/upsert.sql"; }
#   measure ours "kvam-cli import" base "sqlite3 upsert"
#   same base "same rows" cmp -s "$work/a.tsv" "$work/b.tsv"
#   goal "import of 20,000 records" ours base "time <= 2"
#
# Sourcing sets -euo pipefail and gives: $app (the program directory), $cli
# (kvam-cli), $bin (the bench programs), $work (a folder removed at the end),
# $py (the Debian python3, which has openpyxl and python-docx).
#
# measure FN LABEL [FN LABEL ...]
#   Runs every function $RUNS times (default 3), taking turns, each run in a
#   subshell, after its before_FN when there is one; records the wall time,
#   the processor time (user + system of the processes it started) and their
#   peak resident memory; prints each one's median, range and peak. The
#   samples of FN start afresh. Standard output of a function goes to the
#   terminal: send large outputs to files. A program that times a span of
#   its own appends lines "NAME WALL CPU" (seconds) to the file $BENCH_SPANS;
#   each becomes the sample FN.NAME, with the run's memory.
# same FN TEXT COMMAND...
#   Runs COMMAND and prints "TEXT: yes" or "TEXT: NO"; the goals against FN
#   count as met only when their outputs agreed.
# goal PATH CASE BASE GOAL
#   Prints the goal with its verdict and adds a row to the table. GOAL is
#     "time <= X" or "time < X"  case time / base time;
#     "rate >= X"                base time / case time (the same work's rate);
#     "wall <= X"                the case's median wall time, in seconds;
#     "rss < X"                  the case's peak resident memory, in MB.
#   A time goal is met when the wall and the processor times both meet it.
# tsv
#   A filter: the output of "sqlite3 -ascii" as kvam-cli query writes TSV
#   (tab, line feed and carriage return inside a field as \t, \n, \r).
# commas N
#   N with thousands separators, for the texts of the goals.
# quiet COMMAND...
#   Runs COMMAND with its output kept aside, shown only when it fails.
# applicants DIR N [SEED]
#   A program directory DIR with N synthetic applicants (seed 1 unless
#   given), a copy of one made once per run of bench/run.sh.
# merge_case N M
#   The program directory $work/main with N applicants and the package
#   $work/office.ps of M records, half of them persons already in main.
# pg_cluster
#   Starts a private PostgreSQL cluster (tests/server/pg-cluster.sh), stopped
#   when the benchmark ends; sets its KVAM_TEST_PG* variables and gives
#   pg ARGS... (psql as its admin).
#
# bash bench/lib.sh table RESULTS prints the table of a results file.
set -euo pipefail
shopt -s inherit_errexit
export LC_NUMERIC=C
py=/usr/bin/python3

# The statistics and the table.
_bench_py() {
  "$py" - "$@" <<'PY'
import os, statistics, sys, unicodedata

def samples(fn):
    path = os.path.join(os.environ["BENCH_STATE"], "samples", fn)
    with open(path) as f:
        return [tuple(float(x) for x in line.split()) for line in f if line.strip()]

def label(fn):
    path = os.path.join(os.environ["BENCH_STATE"], "labels", fn)
    return open(path).read().strip() if os.path.exists(path) else fn

def seconds(x):
    return "%.3f s" % x if x < 10 else "%.1f s" % x

def figures(fn):
    s = samples(fn)
    wall = [x[0] for x in s]
    cpu = [x[1] for x in s]
    return statistics.median(wall), statistics.median(cpu), max(x[2] for x in s), wall, cpu

def summary(fns):
    for fn in fns:
        wall_m, cpu_m, rss, wall, cpu = figures(fn)
        print("  %-46s wall %-9s [%s–%s]  cpu %-9s [%s–%s]  peak %.0f MB  (%d runs)" % (
            label(fn), seconds(wall_m), seconds(min(wall)).split()[0], seconds(max(wall)),
            seconds(cpu_m), seconds(min(cpu)).split()[0], seconds(max(cpu)), rss, len(wall)))

def over(a, b):
    return a / max(b, 1e-6)

def goal(path, case, base, spec):
    kind, op, limit = spec.split()
    limit = float(limit)
    cw, cc, crss = figures(case)[:3]
    bw, bc, brss = figures(base)[:3]
    sign = {"<=": "≤", "<": "<", ">=": "≥"}
    ok = lambda v: v <= limit if op == "<=" else v < limit if op == "<" else v >= limit
    if kind == "rss":
        figure, baseline = "%.0f MB" % crss, "%s: %.0f MB" % (label(base), brss)
        ratio = "%.2f" % over(crss, brss)
        met = ok(crss)
        text = "peak %s %g MB" % (sign[op], limit)
    else:
        figure = "%s (cpu %s)" % (seconds(cw), seconds(cc))
        baseline = "%s: %s (cpu %s)" % (label(base), seconds(bw), seconds(bc))
        if kind == "wall":
            rw, rc = over(cw, bw), over(cc, bc)
            met = ok(cw)
            text = "wall %s %g s" % (sign[op], limit)
        elif kind == "time":
            rw, rc = over(cw, bw), over(cc, bc)
            met = ok(rw) and ok(rc)
            text = "time %s %g× baseline's" % (sign[op], limit)
        elif kind == "rate":
            rw, rc = over(bw, cw), over(bc, cc)
            met = ok(rw) and ok(rc)
            text = "rate %s %g× baseline's" % (sign[op], limit)
        else:
            sys.exit("bench: unknown goal " + spec)
        ratio = "%.2f (cpu %.2f)" % (rw, rc)
    check_file = os.path.join(os.environ["BENCH_STATE"], "checks", base)
    if not os.path.exists(check_file):
        verdict = ("yes" if met else "no") + " (output not compared)"
    elif open(check_file).read().strip() != "yes":
        verdict = "no: output differs"
    else:
        verdict = "yes" if met else "no"
    row = [path, figure, baseline, ratio, text, verdict, "%.0f MB" % crss]
    print("  goal: %s: %s, ratio %s, %s: %s" % (path, figure, ratio, text, verdict.upper()))
    with open(os.environ["KVAM_BENCH_RESULTS"], "a") as f:
        f.write("\t".join(row) + "\n")

def width(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)

def table(results):
    head = ["path", "figure", "baseline", "ratio", "goal", "met", "peak RSS"]
    rows = [line.rstrip("\n").split("\t") for line in open(results) if line.strip()]
    widths = [max(width(r[i]) for r in rows + [head]) for i in range(len(head))]
    line = lambda r: "| " + " | ".join(c + " " * (w - width(c)) for c, w in zip(r, widths)) + " |"
    print(line(head))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    met = sum(1 for r in rows if r[5] == "yes")
    print("\n%d of %d goals met." % (met, len(rows)))

command, args = sys.argv[1], sys.argv[2:]
{"summary": lambda: summary(args), "goal": lambda: goal(*args), "table": lambda: table(*args)}[command]()
PY
}

# Run by the subshell of a sample as its last act: the processes the
# subshell waited for are its children, whose usage survives the exec.
_bench_rusage='import resource, sys
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.6f %.6f %.1f" % (float(sys.argv[2]) - float(sys.argv[1]), r.ru_utime + r.ru_stime, r.ru_maxrss / 1024))'

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  [ "${1:-}" = table ] && [ $# -eq 2 ] || { echo "usage: bash bench/lib.sh table RESULTS" >&2; exit 2; }
  BENCH_STATE=/ _bench_py table "$2"
  exit
fi

app=${KVAM_BENCH_APP:?run through bench/run.sh}
cli="$app/kvam-cli"
bin="$app/../bench"
RUNS=${RUNS:-3}
work=$(mktemp -d)
export BENCH_STATE="$work/.bench"
mkdir -p "$BENCH_STATE/samples" "$BENCH_STATE/labels" "$BENCH_STATE/checks"
if [ -z "${KVAM_BENCH_RESULTS:-}" ]; then
  # Run on its own: its goals are printed as a table at the end.
  export KVAM_BENCH_RESULTS="$BENCH_STATE/results"
  _bench_own_table=1
fi

_bench_exit() {
  local status=$?
  if [ "$status" -ne 0 ]; then
    echo "bench: $(basename "$0") stopped (exit $status)" >&2
    printf '%s\t-\t-\t-\t-\tfailed: the benchmark stopped\t-\n' "$(basename "$0")" >> "$KVAM_BENCH_RESULTS"
  fi
  if [ -n "${_bench_own_table:-}" ] && [ -s "$KVAM_BENCH_RESULTS" ]; then
    echo
    _bench_py table "$KVAM_BENCH_RESULTS"
  fi
  rm -rf "$work"
}
trap _bench_exit EXIT

# One timed run of a function, added to its samples; its wall time is left
# in _bench_wall.
_bench_sample() {
  local fn=$1 spans="$BENCH_STATE/spans" figures name wall cpu
  if declare -F "before_$fn" >/dev/null; then "before_$fn"; fi
  : > "$spans"
  { figures=$(
      export BENCH_SPANS="$spans"
      start=$EPOCHREALTIME
      "$fn" >&3
      end=$EPOCHREALTIME
      exec "$py" -c "$_bench_rusage" "$start" "$end"
    ); } 3>&1
  echo "$figures" >> "$BENCH_STATE/samples/$fn"
  while read -r name wall cpu; do
    echo "$wall $cpu ${figures##* }" >> "$BENCH_STATE/samples/$fn.$name"
    echo "$(cat "$BENCH_STATE/labels/$fn"): $name" > "$BENCH_STATE/labels/$fn.$name"
  done < "$spans"
  _bench_wall=$(printf '%.2f s' "${figures%% *}")
}

measure() {
  [ $(( $# % 2 )) -eq 0 ] || { echo "usage: measure FN LABEL [FN LABEL ...]" >&2; return 2; }
  local fns=() fn round line shown=()
  while [ $# -gt 0 ]; do
    fns+=("$1")
    rm -f "$BENCH_STATE/samples/$1" "$BENCH_STATE/samples/$1".* "$BENCH_STATE/checks/$1"
    echo "$2" > "$BENCH_STATE/labels/$1"
    shift 2
  done
  for ((round = 1; round <= RUNS; round++)); do
    line="  run $round:"
    for fn in "${fns[@]}"; do
      _bench_sample "$fn"
      line+=" $fn $_bench_wall,"
    done
    echo "${line%,}"
  done
  for fn in "${fns[@]}"; do
    shown+=("$fn")
    for name in "$BENCH_STATE/samples/$fn".*; do
      [ -e "$name" ] && shown+=("${name##*/}")
    done
  done
  _bench_py summary "${shown[@]}"
}

same() {
  local fn=$1 text=$2 check="$BENCH_STATE/checks/$1"
  shift 2
  if "$@"; then
    echo "  $text: yes"
    [ -e "$check" ] || echo yes > "$check"
  else
    echo "  $text: NO"
    echo no > "$check"
  fi
}

goal() {
  _bench_py goal "$@"
}

tsv() {
  awk -v RS=$'\x1e' -v FS=$'\x1f' -v OFS='\t' \
    '{ for (i = 1; i <= NF; i++) { gsub(/\t/, "\\t", $i); gsub(/\n/, "\\n", $i); gsub(/\r/, "\\r", $i) } $1 = $1; print }'
}

commas() {
  sed -E ':a; s/([0-9])([0-9]{3})($|,)/\1,\2\3/; ta' <<< "$1"
}

quiet() {
  local log="$BENCH_STATE/quiet.log" status
  "$@" > "$log" 2>&1 || {
    status=$?
    cat "$log" >&2
    return "$status"
  }
}

applicants() {
  local dir=$1 n=$2 seed=${3:-1} made
  made=${KVAM_BENCH_CACHE:-$BENCH_STATE}/applicants-$n-$seed
  if [ ! -f "$made/data/kvam.mdb" ]; then
    rm -rf "$made.new"
    quiet "$cli" --dir "$made.new" init --applicants "$n" --seed "$seed"
    mv "$made.new" "$made"
  fi
  mkdir -p "$dir"
  cp -r "$made/." "$dir/"
}

merge_case() {
  local n=$1 m=$2
  applicants "$work/main" "$n"
  applicants "$work/office" "$m" 7
  # Half of the package's records take the numbers of people already there.
  sqlite3 "$work/office/data/kvam.mdb" <<SQL
ATTACH '$work/main/data/kvam.mdb' AS m;
UPDATE OR IGNORE main.grjbxx00
   SET z_zjhm = (SELECT x.z_zjhm FROM m.grjbxx00 AS x WHERE x.rowid = main.grjbxx00.rowid)
 WHERE rowid <= $m / 2;
SQL
  quiet "$cli" --dir "$work/office" export --whole "$work/office.ps"
}

pg_cluster() {
  _bench_cluster="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/server/pg-cluster.sh"
  eval "$("$_bench_cluster" start)"
  trap 'status=$?; "$_bench_cluster" stop "$KVAM_TEST_PGDIR"; (exit $status); _bench_exit' EXIT
}
pg() { psql -X -q -v ON_ERROR_STOP=1 -h "$KVAM_TEST_PGHOST" -p "$KVAM_TEST_PGPORT" -U "$KVAM_TEST_PGUSER" "$@"; }
