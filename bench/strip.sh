#!/usr/bin/env bash
# Day strip benchmark: the strip's own time until its bars are drawn, beside page 1 of the view
# drawn with and without the strip's grouped count running next to it, for the Fidaware upload
# view (a bar per day) and a search of one day of it (a bar per hour), on SQLite databases of
# upload records with about 1 KB of XML each (tools/eventgen) and on PostgreSQL, in a real
# window (Xvfb). Medians with min-max of paired runs; the machine's cores.
#
#   bench/strip.sh [BUILD_DIR]
#     SIZES="100000 1000000 5000000"  PG_SIZE=1000000 (0: no PostgreSQL)  RUNS=7
#     DIR=/tmp/kestro-strip (the generated databases are kept there for the next run)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/private-postgres.sh
source "$here/bench/private-postgres.sh"
build="${1:-$here/build}"
sizes="${SIZES:-100000 1000000 5000000}"
pg_size="${PG_SIZE:-1000000}"
runs="${RUNS:-7}"
dir="${DIR:-/tmp/kestro-strip}"
end_day="2026-12-17"
search_day="2026-12-10"
mkdir -p "$dir"
for tool in sqlite3 xvfb-run; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup-debian.sh)" >&2; exit 2; }
done
cmake --build "$build" -j4 --target kestro-eventgen bench_strip >/dev/null
eventgen="$build/tools/eventgen/kestro-eventgen"

run_bench() { # connection [day]
  echo "-- $( [[ $# -gt 1 ]] && echo "search of $2, a bar per hour" || echo "whole view, a bar per day")"
  xvfb-run -a -s "-screen 0 1600x1000x24" env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$dir" \
    "$build/bench/bench_strip" "$1" "$runs" fidaware ${2:+"" "$2"} 2>/dev/null | grep -v '^RESULT'
}

echo "machine: $(nproc) cores; $runs paired runs a figure"
for n in $sizes; do
  db="$dir/uploads-$n.db"
  have=0
  [[ -f "$db" ]] && have="$(sqlite3 "$db" 'select count(*) from UPLOAD_TABLE' 2>/dev/null || echo 0)"
  if [[ "$have" != "$n" ]]; then
    rm -f "$db"
    "$eventgen" --rows "$n" --kinds uploads --xml --days 30 --end "$end_day" "sqlite:$db" >/dev/null
  fi
  # A database made by an older generator gets the indexes of the shipped schema.
  sqlite3 "$db" <"$here/src/monitor/schema/sqlite.sql"
  echo
  echo "== SQLite, $n upload records ($(du -h "$db" | cut -f1)) =="
  run_bench "sqlite:$db"
  run_bench "sqlite:$db" "$search_day"
done

if [[ "$pg_size" != 0 ]]; then
  start_private_postgres
  "$eventgen" --rows "$pg_size" --kinds uploads --xml --days 30 --end "$end_day" "$libpq" >/dev/null
  # As a broker's database is kept: vacuumed, so that an index answers without the table.
  psql -X -q -h 127.0.0.1 -p "$port" -U kestro -d events -c "vacuum analyze" >/dev/null
  echo "index sizes:"
  psql -X -q -A -t -F ' ' -h 127.0.0.1 -p "$port" -U kestro -d events -c \
    "select indexrelname, pg_size_pretty(pg_relation_size(indexrelid)) from pg_stat_user_indexes
     where relname = 'upload_table' order by 1"
  echo
  echo "== PostgreSQL, $pg_size upload records (libpq) =="
  run_bench "$libpq"
  run_bench "$libpq" "$search_day"
fi
