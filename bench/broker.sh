#!/usr/bin/env bash
# The console's startProcess against dev brokers on loopback beside the same conversation by a
# minimal C/OpenSSL client (bench/broker_client.c), taking turns step by step in one run
# (bench/bench_broker.cpp): first logons with a full handshake, second logons offering the
# session of the first, and the console's plain TCP logon as the anchor of the TLS cost. Goals,
# as ratios in the same run: the console's second logon within 1.3x of the minimal client's, a
# resumed handshake at most half of a full one.
# Usage: bench/broker.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTRO_BUILD_DIR:-$root/build}
cmake --build "$build" --target bench_broker kestro-devbroker -j4 >/dev/null
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
"$root/scripts/make-broker-certs.sh" "$work/tls"

# Starts a dev broker on a free port with its own state; sets address to where it listens. Not
# in a subshell, so that the trap above knows its process.
start_broker() {
  local name=$1
  shift
  "$build/tools/devbroker/kestro-devbroker" --listen 127.0.0.1:0 --state "$work/$name" "$@" \
    >"$work/$name.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q 'listening on' "$work/$name.out" 2>/dev/null && break; sleep 0.1; done
  address=$(sed -n 's/.*listening on \([^ ]*\).*/\1/p' "$work/$name.out" | head -n1)
  if [[ -z $address ]]; then
    echo "the dev broker did not start:" >&2
    cat "$work/$name.out" >&2
    exit 1
  fi
}
start_broker plain
plain=$address
start_broker tlsstate --tls-cert "$work/tls/broker.pem" --tls-key "$work/tls/broker.key"
tls=$address
runs=${1:-500}
cc -O2 -o "$work/broker_client" "$root/bench/broker_client.c" -lssl -lcrypto
"$build/bench/bench_broker" "$plain" "$work/plain" "$tls" "$work/tlsstate" "$work/tls/ca.pem" \
  "$runs" "$work/broker_client"
