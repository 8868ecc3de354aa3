#!/usr/bin/env bash
# Builds the two Debian packages into dist/ (or $KESTRO_DIST_DIR): kestro (the console and
# kestro-userdb) and kestro-devtools (the development broker and the event generator). They are
# made from the usual build in build/ (or $KESTRO_BUILD_DIR), set to install under /usr, so
# after scripts/test.sh only the few files that know the install folders are compiled again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-debian.sh"
build=${KESTRO_BUILD_DIR:-$root/build}
dist=${KESTRO_DIST_DIR:-$root/dist}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DKESTRO_WERROR=ON >/dev/null
cmake --build "$build" -j"${KESTRO_JOBS:-$(nproc)}" --target kestro kestro-userdb \
  kestro-devbroker kestro-eventgen kestro_icons kestro_docs
mkdir -p "$dist"
rm -f "$dist"/kestro_*.deb "$dist"/kestro-devtools_*.deb
(cd "$build" && cpack -G DEB -B "$build/cpack" >/dev/null)
cp "$build"/cpack/kestro_*.deb "$build"/cpack/kestro-devtools_*.deb "$dist/"
ls "$dist"/kestro_*.deb "$dist"/kestro-devtools_*.deb
