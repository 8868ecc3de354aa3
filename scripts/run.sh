#!/usr/bin/env bash
# Installs, builds and starts the console on the embedded default: a dev broker with sample
# state and prepared SQLite databases under demo/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-debian.sh"
"$root/scripts/build.sh"
build=${KESTRO_BUILD_DIR:-$root/build}
demo=$root/demo
mkdir -p "$demo/broker"

"$build/tools/devbroker/kestro-devbroker" --listen 127.0.0.1:7251 --state "$demo/broker" &
broker=$!
trap 'kill $broker 2>/dev/null || true' EXIT
sleep 0.5

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "No display found: starting the console under Xvfb on :99"
  Xvfb :99 -screen 0 1280x1024x24 >/dev/null 2>&1 &
  trap 'kill $broker 2>/dev/null || true; kill $! 2>/dev/null || true' EXIT
  export DISPLAY=:99
  sleep 1
fi
"$build/src/kestro"
