#!/usr/bin/env bash
# Builds kestro_core and kestro from a copy of this checkout that lies below a folder named
# "gui", the name that marks window folders inside src: what builds where must not depend on
# where the checkout stands. The copy is removed afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
place=$(mktemp -d /tmp/kestro-path.XXXXXX)
trap 'rm -rf "$place"' EXIT
copy="$place/gui/kestro"
mkdir -p "$copy"
# The files git knows of, committed or not, as they stand in the working tree.
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -xf - -C "$copy"
# ccache, where present, sees the same relative paths on every run and reuses its objects.
export CCACHE_BASEDIR="$copy" CCACHE_NOHASHDIR=1
cmake -S "$copy" -B "$copy/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRO_WERROR=ON \
    -DKESTRO_BUILD_TESTS=OFF >/dev/null
cmake --build "$copy/build" -j"$(nproc)" --target kestro_core kestro >/dev/null
echo "check-checkout-path: kestro_core and kestro build from $copy"
