#!/usr/bin/env bash
# Installs, builds and starts the console on the embedded default: a dev broker with sample
# state and a prepared SQLite user database under demo/ (see scripts/demo-setup.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-debian.sh"
build=${KESTRO_BUILD_DIR:-$root/build}
# Only what the demo runs: the console and its three tools (scripts/test.sh builds the tests).
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target kestro kestro-devbroker kestro-userdb kestro-eventgen
demo=$root/demo
# The dev broker's port: KESTRO_DEMO_PORT, else 7251.
port=${KESTRO_DEMO_PORT:-7251}

# User database, broker state, TLS certificates and settings; prints the demo logins and the
# broker logon.
KESTRO_BUILD_DIR=$build "$root/scripts/demo-setup.sh" "$demo" "$port"

# The broker keeps the clock of the build's location, as the customer's broker does, so that its
# periodic processes run at the times the console's "Next runs" shows.
location=$(sed -n 's/^KESTRO_LOCATION:[A-Z]*=//p' "$build/CMakeCache.txt")
case $location in
  Denmark) zone=Europe/Copenhagen ;;
  Sweden) zone=Europe/Stockholm ;;
  *) zone= ;; # the machine's own
esac

# Over TLS, with the certificate of the demo's own CA (kestro.ini names it as BrokerCaFile).
env ${zone:+TZ=$zone} "$build/tools/devbroker/kestro-devbroker" --listen "127.0.0.1:$port" --state "$demo/broker" \
  --tls-cert "$demo/tls/broker.pem" --tls-key "$demo/tls/broker.key" >"$demo/broker.log" 2>&1 &
broker=$!
cleanup() {
  kill "$broker" 2>/dev/null || true
  if [[ -n ${xvfb:-} ]]; then kill "$xvfb" 2>/dev/null || true; fi
}
trap cleanup EXIT
for _ in $(seq 50); do
  grep -q '^listening on ' "$demo/broker.log" 2>/dev/null && break
  kill -0 "$broker" 2>/dev/null || { echo "the dev broker did not start:" >&2; cat "$demo/broker.log" >&2; exit 1; }
  sleep 0.1
done

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "No display found: starting the console under Xvfb on :99"
  Xvfb :99 -screen 0 1280x1024x24 >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=:99
  sleep 1
fi
# The console reads kestro.ini beside itself: demo-setup.sh linked $build/src/kestro.ini to
# $demo/kestro.ini.
"$build/src/kestro"
