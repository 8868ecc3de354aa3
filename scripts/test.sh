#!/usr/bin/env bash
# Installs what the tests need, checks the layers of the includes, builds with warnings as
# errors, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-debian.sh"
"$root/scripts/check-layers.sh"
"$root/scripts/build.sh" -DKESTRO_WERROR=ON -DKESTRO_BUILD_TESTS=ON
build=${KESTRO_BUILD_DIR:-$root/build}
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
