#!/usr/bin/env bash
# startProcess round trip against dev brokers on loopback: plain TCP (the anchor) and TLS with
# its handshake and certificate verification, in paired alternating runs (goal: TLS under 5 ms);
# then the same conversation by a minimal C/OpenSSL client (bench/broker_client.c) with full and
# resumed handshakes, and the goals as ratios: the console's TLS logon within 1.3x of the
# minimal client's, a resumed handshake at most half of a full one.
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
logon=$(cat "$work/tlsstate/logon")
echo "machine: $(nproc) cores"
# Alternate the two programs in blocks, so that neither always runs on a quieter machine.
blocks=5
per=$(( (runs + blocks - 1) / blocks ))
: >"$work/console.txt"
: >"$work/minimal.txt"
for _ in $(seq "$blocks"); do
  "$build/bench/bench_broker" "$plain" "$work/plain" "$tls" "$work/tlsstate" "$work/tls/ca.pem" "$per" \
    | tee -a "$work/console.txt"
  "$work/broker_client" 127.0.0.1 "${tls##*:}" "$work/tls/ca.pem" "${logon%%:*}" "${logon#*:}" "$per" \
    | tee -a "$work/minimal.txt"
done
# The goals, from the medians of the blocks' medians.
median_of() { grep "$2" "$1" | sed 's/.*median *\([0-9.]*\).*/\1/' | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
console=$(median_of "$work/console.txt" "TLS with handshake")
minimal=$(median_of "$work/minimal.txt" "logon, full handshake")
full=$(median_of "$work/minimal.txt" "handshake, full")
offered=$(median_of "$work/minimal.txt" "handshake, session offered")
resumed=$(grep -o 'resumed by the server: [0-9]*' "$work/minimal.txt" | awk '{s+=$NF} END {print s+0}')
awk -v c="$console" -v m="$minimal" -v f="$full" -v o="$offered" -v r="$resumed" -v n="$((per * blocks))" 'BEGIN {
  printf "console TLS logon / minimal client logon: %.2fx (goal <= 1.3x: %s)\n", c / m, c / m <= 1.3 ? "OK" : "MISSED"
  printf "handshake with the session offered / full: %.2fx, %d of %d resumed (goal <= 0.5x: %s)\n", o / f, r, n, o / f <= 0.5 ? "OK" : "MISSED"
}'

