#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $KESTRO_ASAN_BUILD_DIR) and runs it. Any fault a sanitizer finds fails its test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTRO_ASAN_BUILD_DIR:-$root/build-asan}
"$root/scripts/setup-debian.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRO_SANITIZE=ON \
  -DKESTRO_WERROR=ON -DKESTRO_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0
cd "$build"
ctest --output-on-failure -j"$(nproc)" -LE e2e "$@"
# The end-to-end test drives the whole console from outside under a time limit: alone, so the
# slower sanitized program is not also starved of CPU.
ctest --output-on-failure -L e2e "$@"
