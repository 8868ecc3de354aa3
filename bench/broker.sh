#!/usr/bin/env bash
# startProcess round trip against a dev broker on loopback (goal: under 5 ms).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTRO_BUILD_DIR:-$root/build}
cmake --build "$build" --target bench_broker kestro-devbroker -j"$(nproc)" >/dev/null
state=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; rm -rf "$state" "$state.out"' EXIT
"$build/tools/devbroker/kestro-devbroker" --listen 127.0.0.1:0 --state "$state" >"$state.out" &
pid=$!
for _ in $(seq 50); do grep -q 'listening on' "$state.out" 2>/dev/null && break; sleep 0.1; done
address=$(sed -n 's/.*listening on \([^ ]*\).*/\1/p' "$state.out" | head -n1)
if [[ -z $address ]]; then
  echo "the dev broker did not start:" >&2
  cat "$state.out" >&2
  exit 1
fi
rm -f "$state.out"
"$build/bench/bench_broker" "$address" "$state" "${1:-500}"
