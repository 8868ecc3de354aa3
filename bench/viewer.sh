#!/usr/bin/env bash
# Opening a 10 MB record in the record viewer: longest stall of the user-interface thread and time
# until shown, against formatting on the user-interface thread (goal: no stall above 300 ms).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTRO_BUILD_DIR:-$root/build}
cmake --build "$build" --target bench_viewer -j"$(nproc)" >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/bench_viewer" "${1:-5}"
