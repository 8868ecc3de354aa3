#!/usr/bin/env bash
# Builds the two Debian packages into dist/ (or $KESTRO_DIST_DIR): kestro (the console and
# kestro-userdb) and kestro-devtools (the development broker and the event generator), from a
# build of their own in build-package/ (or $KESTRO_PACKAGE_BUILD_DIR) installed under /usr.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-debian.sh"
build=${KESTRO_PACKAGE_BUILD_DIR:-$root/build-package}
dist=${KESTRO_DIST_DIR:-$root/dist}
# Debian's hardening flags (stack protector, fortified functions, full RELRO and BIND_NOW).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DKESTRO_BUILD_TESTS=OFF -DKESTRO_WERROR=ON >/dev/null
cmake --build "$build" -j"${KESTRO_JOBS:-$(nproc)}"
mkdir -p "$dist"
rm -f "$dist"/kestro_*.deb "$dist"/kestro-devtools_*.deb
(cd "$build" && cpack -G DEB -B "$build/cpack" >/dev/null)
cp "$build"/cpack/kestro_*.deb "$build"/cpack/kestro-devtools_*.deb "$dist/"
ls "$dist"/kestro_*.deb "$dist"/kestro-devtools_*.deb
