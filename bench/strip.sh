#!/usr/bin/env bash
# Day strip benchmark: page 1 of the Fidaware upload view drawn with and without the strip's
# grouped count beside it, on a large SQLite database (tools/eventgen), in a real window (Xvfb).
#
#   bench/strip.sh [BUILD_DIR]   ROWS=5000000 RUNS=7 DB=/tmp/kestro-strip/uploads-ROWS.db
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
rows="${ROWS:-5000000}"
runs="${RUNS:-7}"
db="${DB:-/tmp/kestro-strip/uploads-$rows.db}"
mkdir -p "$(dirname "$db")"
cmake --build "$build" -j4 --target kestro-eventgen bench_strip >/dev/null
if [[ ! -f "$db" ]]; then
  "$build/tools/eventgen/kestro-eventgen" --rows "$rows" --kinds uploads --xml --days 30 \
    --end 2026-12-17 "sqlite:$db" >/dev/null
fi
echo "machine: $(nproc) cores; $rows upload records ($(du -h "$db" | cut -f1))"
xvfb-run -a -s "-screen 0 1600x1000x24" env QT_QPA_PLATFORM=xcb \
  "$build/bench/bench_strip" "sqlite:$db" "$runs" 2>/dev/null
