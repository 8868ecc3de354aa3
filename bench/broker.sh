#!/usr/bin/env bash
# startProcess round trip against dev brokers on loopback: plain TCP (the anchor) and TLS with
# its handshake and certificate verification, in paired alternating runs (goal: TLS under 5 ms).
# Usage: bench/broker.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTRO_BUILD_DIR:-$root/build}
cmake --build "$build" --target bench_broker kestro-devbroker -j"$(nproc)" >/dev/null
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
"$root/scripts/make-broker-certs.sh" "$work/tls"

# Starts a dev broker on a free port with its own state; prints its address.
start_broker() {
  local name=$1
  shift
  "$build/tools/devbroker/kestro-devbroker" --listen 127.0.0.1:0 --state "$work/$name" "$@" \
    >"$work/$name.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q 'listening on' "$work/$name.out" 2>/dev/null && break; sleep 0.1; done
  local address
  address=$(sed -n 's/.*listening on \([^ ]*\).*/\1/p' "$work/$name.out" | head -n1)
  if [[ -z $address ]]; then
    echo "the dev broker did not start:" >&2
    cat "$work/$name.out" >&2
    exit 1
  fi
  echo "$address"
}
plain=$(start_broker plain)
tls=$(start_broker tlsstate --tls-cert "$work/tls/broker.pem" --tls-key "$work/tls/broker.key")
"$build/bench/bench_broker" "$plain" "$work/plain" "$tls" "$work/tlsstate" "$work/tls/ca.pem" "${1:-500}"
