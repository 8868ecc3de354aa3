#!/usr/bin/env bash
# Event viewer benchmark: what the operator waits for on large event databases of upload records
# with about 1 KB of XML each. For every size: open the Fidaware upload view, Next from page 1 and
# from the middle, Previous from the middle, Last, a search for one day and Next inside it (see
# bench_events.cpp), each timed from the click until drawn in a real window (Xvfb, xcb), as the
# database step alone, and as the same statements in the sqlite3 shell (.timer on) or psql
# (\timing). Medians of paired alternating runs with min-max, the goals beside them; at the end,
# each step drawn at the largest SQLite size against the smallest. On PostgreSQL the day's search's
# page 1, Next from its middle and Last are also paired in psql with their fenced form (the day's
# index walked in a subquery kept apart by offset 0), with the plans of both.
#
#   bench/events.sh [BUILD_DIR]
#     SIZES="100000 1000000 5000000"  PG_SIZE=1000000 (0: no PostgreSQL)  RUNS=7
#     DIR=/tmp/kestro-bench (the generated databases are kept there for the next run)
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/private-postgres.sh
source "$here/bench/private-postgres.sh"
build="${1:-$here/build}"
sizes="${SIZES:-100000 1000000 5000000}"
pg_size="${PG_SIZE:-1000000}"
runs="${RUNS:-7}"
dir="${DIR:-/tmp/kestro-bench}"
end_day="2026-12-17"
search_day="2026-12-10"
mkdir -p "$dir"

for tool in sqlite3 xvfb-run; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup-debian.sh)" >&2; exit 2; }
done
cmake --build "$build" -j4 --target kestro-eventgen bench_events >/dev/null
eventgen="$build/tools/eventgen/kestro-eventgen"
bench="$build/bench/bench_events"

# A real window: Xvfb with the xcb platform.
run_bench() {
  xvfb-run -a -s "-screen 0 1600x1000x24" env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$dir" \
    "$bench" --day "$search_day" --runs "$runs" "$@" 2>/dev/null
}

generate() { # connection rows
  local start end
  start=$(date +%s.%N)
  "$eventgen" --rows "$2" --kinds uploads --xml --days 30 --end "$end_day" "$1" >/dev/null
  end=$(date +%s.%N)
  printf 'generating %s upload records took %.0f s\n' "$2" "$(echo "$end - $start" | bc)"
}

echo "machine: $(nproc) cores; $runs paired runs a step"
results="$dir/results.txt"
: >"$results"
for n in $sizes; do
  db="$dir/uploads-$n.db"
  have=0
  [[ -f "$db" ]] && have="$(sqlite3 "$db" 'select count(*) from UPLOAD_TABLE' 2>/dev/null || echo 0)"
  if [[ "$have" != "$n" ]]; then
    rm -f "$db"
    generate "sqlite:$db" "$n"
  fi
  echo
  echo "== SQLite, $n upload records ($(du -h "$db" | cut -f1)) =="
  run_bench --connection "sqlite:$db" --sqlite3 "$db" | tee "$dir/out-$n.txt" | grep -v '^  SQL\|^RESULT\|^PEAK'
  sed -n "s/^RESULT /$n /p" "$dir/out-$n.txt" >>"$results"
done

if [[ "$pg_size" != 0 ]]; then
  start_private_postgres
  generate "$libpq" "$pg_size"
  psql -X -q -h 127.0.0.1 -p "$port" -U kestro -d events -c "vacuum analyze" >/dev/null
  echo
  echo "== PostgreSQL, $pg_size upload records (libpq) =="
  run_bench --connection "$libpq" --psql "127.0.0.1 $port kestro events" | tee "$dir/out-pg.txt" |
    grep -v '^  SQL\|^RESULT\|^PEAK'
fi

# Page 1 and every page turn drawn at the largest size against the smallest (goal: <= 1.5x);
# the day's search and its page turns as the database step (goal: <= 2x).
small="$(echo "$sizes" | awk '{print $1}')"
large="$(echo "$sizes" | awk '{print $NF}')"
if [[ "$small" != "$large" ]]; then
  echo
  echo "== drawn at $large against $small records (goal: at most 1.5x) =="
  awk -v s="$small" -v l="$large" '
    { split($3, d, "="); drawn[$1 " " $2] = d[2]; split($4, q, "="); db[$1 " " $2] = q[2]
      if ($1 == s) steps[++n] = $2 }
    END {
      for (i = 1; i <= n; i++) {
        st = steps[i]; a = drawn[s " " st]; b = drawn[l " " st]
        printf "%-16s drawn %9.2f ms %9.2f ms  %5.2fx  %s\n", st, a, b, b / a, (b / a <= 1.5 ? "ok" : "MISSED")
        if (st ~ /^search/) {
          a = db[s " " st]; b = db[l " " st]
          printf "%-16s db    %9.2f ms %9.2f ms  %5.2fx  %s (goal <= 2x)\n", st, a, b, b / a, (b / a <= 2 ? "ok" : "MISSED")
        }
      }
    }' "$results"
fi
