#!/usr/bin/env bash
# CSV export benchmark: the export of the Fidaware upload view (about 1 KB of XML a record)
# paired with the sqlite3 shell writing the same rows with -csv to a file, at each size; then
# the peak memory of exporting 20 records of 50 MB. See bench_export.cpp.
#
#   bench/export.sh [BUILD_DIR]
#     SIZES="100000 1000000" (records generated; about 85 % belong to the view)  RUNS=5
#     DIR=/tmp/kestro-bench (the generated databases are kept there for the next run)
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
sizes="${SIZES:-100000 1000000}"
runs="${RUNS:-5}"
dir="${DIR:-/tmp/kestro-bench}"
mkdir -p "$dir"
command -v sqlite3 >/dev/null || { echo "sqlite3 is needed (scripts/setup-debian.sh)" >&2; exit 2; }
cmake --build "$build" -j4 --target kestro-eventgen bench_export >/dev/null
eventgen="$build/tools/eventgen/kestro-eventgen"
bench="$build/bench/bench_export"

echo "CSV export against sqlite3 -csv ($(nproc) cores)"
for size in $sizes; do
  db="$dir/export-$size.db"
  if [[ ! -f $db ]]; then
    "$eventgen" --rows "$size" --kinds uploads --xml --end 2026-12-17 "sqlite:$db" >/dev/null
  fi
  echo "$size records generated:"
  "$bench" --db "$db" --runs "$runs" --out "$dir"
done

big="$dir/export-big.db"
if [[ ! -f $big ]]; then
  sqlite3 "$big" < "$here/src/monitor/schema/sqlite.sql"
  sqlite3 "$big" "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20)
    insert into UPLOAD_TABLE (Upload_Id, Interface_name, Object_Name, Data_received, Status, Data)
    select i, 'FIDAWARE', 'Receipts', '2026-12-17 10:00:00', 'p',
           '<Doc>' || printf('%.*c', 52428800, 'x') || '</Doc>' from n"
fi
echo "20 records of 50 MB:"
"$bench" --peak --db "$big" --out "$dir"
