#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ (or $KESTRO_FUZZ_BUILD_DIR),
# replays every saved finding in fuzz/regressions/<target>/, then runs all targets at once, each
# for FUZZ_SECONDS (default 45) on a copy of its seed corpus fuzz/corpus/<target>/. A crash, a
# failed check, a leak or a time-out fails the run; its input lands in build-fuzz/findings/.
# Usage: scripts/fuzz.sh [TARGET...]      (default: every target)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTRO_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-45}
"$root/scripts/setup-debian.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKESTRO_FUZZ=ON -DKESTRO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target kestro_fuzz -j"$(nproc)"

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
findings=$build/findings
mkdir -p "$findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=0
for target in "${targets[@]}"; do
  regressions=$root/fuzz/regressions/$target
  if [[ -d $regressions ]] && compgen -G "$regressions/*" >/dev/null; then
    if ! "$build/fuzz/fuzz_$target" "$regressions"/* >"$findings/$target.regressions.log" 2>&1; then
      echo "fuzz $target: a saved finding fails again (see $findings/$target.regressions.log)" >&2
      failed=1
    fi
  fi
done

pids=()
for target in "${targets[@]}"; do
  work=$build/corpus/$target
  mkdir -p "$work"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
    "$work" "$root/fuzz/corpus/$target" >"$findings/$target.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$findings/${targets[$i]}.log")
    echo "fuzz ${targets[$i]}: ${runs:-?} inputs in ${seconds} s, no finding"
  else
    echo "fuzz ${targets[$i]}: FINDING (see $findings/${targets[$i]}.log)" >&2
    failed=1
  fi
done
exit $failed
