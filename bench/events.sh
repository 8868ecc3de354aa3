#!/usr/bin/env bash
# Event viewer benchmark on a generated SQLite event database of 1,000,000 upload records with
# about 1 KB of XML each: open the view and show page 1, the last page, a search for one day.
# Each step is compared with the sqlite3 shell running the same count and page statements
# (goal: at most twice its time); the console's peak memory should stay below 150 MB.
#
#   bench/events.sh [BUILD_DIR]      ROWS=1000000 DB=/tmp/kestro-bench-events.db RUNS=3
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
rows="${ROWS:-1000000}"
db="${DB:-/tmp/kestro-bench-events.db}"
runs="${RUNS:-3}"
end_day="2026-12-17"
search_day="2026-12-10"

command -v sqlite3 >/dev/null || { echo "sqlite3 is needed (apt-get install sqlite3)" >&2; exit 2; }
cmake --build "$build" -j2 --target kestro-eventgen bench_events >/dev/null

have=0
if [[ -f "$db" ]]; then
  have="$(sqlite3 "$db" 'select count(*) from UPLOAD_TABLE' 2>/dev/null || echo 0)"
fi
if [[ "$have" != "$rows" ]]; then
  rm -f "$db"
  echo "generating $rows upload records into $db"
  start=$(date +%s.%N)
  "$build/tools/eventgen/kestro-eventgen" --rows "$rows" --kinds uploads --xml --days 30 \
    --end "$end_day" "sqlite:$db"
  echo "generation took $(echo "$(date +%s.%N) - $start" | bc) s"
fi
echo "database: $(du -h "$db" | cut -f1)"

out="$(mktemp)"
trap 'rm -f "$out" "$out".*' EXIT
/usr/bin/time -v -o "$out.time" env QT_QPA_PLATFORM=offscreen \
  "$build/bench/bench_events" "$db" "$search_day" "$runs" >"$out"
grep -E '^(records|search records)' "$out"

# Best of $runs for the sqlite3 shell on one step's statements.
shell_ms() {
  local step="$1" best="" t0 t1 ms
  grep "^SQL $step " "$out" | cut -d' ' -f3- >"$out.$step.sql"
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s%N)
    sqlite3 "$db" <"$out.$step.sql" >/dev/null
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000 ))
    if [[ -z "$best" || "$ms" -lt "$best" ]]; then best="$ms"; fi
  done
  echo "scale=1; $best / 1000" | bc
}

printf '%-8s %12s %12s %7s %6s\n' step console_ms sqlite3_ms ratio rows
while read -r _ step ms rows_shown; do
  ref="$(shell_ms "$step")"
  ratio="$(echo "scale=2; $ms / $ref" | bc)"
  printf '%-8s %12s %12s %7s %6s\n' "$step" "$ms" "$ref" "$ratio" "${rows_shown#rows=}"
done < <(grep '^STEP ' "$out")

peak_kb="$(grep '^PEAK_RSS_KB' "$out" | cut -d' ' -f2)"
time_kb="$(grep 'Maximum resident set size' "$out.time" | awk '{print $NF}')"
echo "console peak memory: $((peak_kb / 1024)) MB (getrusage), $((time_kb / 1024)) MB (/usr/bin/time)"
