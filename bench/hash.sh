#!/bin/sh
# Compares the console's password hashing with OpenSSL's own PBKDF2 on this machine:
# hashPassword at 1,200,000 iterations against `openssl kdf` with the same digest, key length,
# salt length and cost. Both are measured in CPU time (user + system) of the work, since on a
# shared machine the wall clock mostly measures the neighbours; the two alternate run by run and
# the best run of each counts. The openssl figure includes its start-up (a few milliseconds),
# which favours the console slightly. Goal: ratio (console / openssl) at most 1.1.
#
#   bench/hash.sh [BUILD_DIR]      (default: build; builds bench_hash if needed; RUNS=5)
set -eu

build=${1:-build}
iterations=1200000
runs=${RUNS:-5}

cmake --build "$build" --target bench_hash -j2 >/dev/null
bench="$build/bench/bench_hash"

best() { # best so far, new value -> the smaller
    if [ -z "$1" ]; then echo "$2"; else echo "$1 $2" | awk '{ print ($2 < $1) ? $2 : $1 }'; fi
}

echo "$iterations iterations, $runs runs each; $(openssl version)" >&2
ours=""
theirs=""
i=0
while [ "$i" -lt "$runs" ]; do
    mine=$("$bench" "$iterations" 1 2>/dev/null | tail -n 1)
    if [ -x /usr/bin/time ]; then
        other=$( { /usr/bin/time -f "%U %S" openssl kdf -keylen 32 -kdfopt digest:SHA256 \
            -kdfopt pass:bench-password -kdfopt salt:0123456789abcdef -kdfopt iter:$iterations \
            PBKDF2 >/dev/null; } 2>&1 | tail -n 1 | awk '{ printf "%.6f", $1 + $2 }')
    else # no GNU time (Debian package "time"): wall time, fair only on an idle machine
        start=$(date +%s.%N)
        openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt pass:bench-password \
            -kdfopt salt:0123456789abcdef -kdfopt iter:$iterations PBKDF2 >/dev/null
        end=$(date +%s.%N)
        other=$(echo "$start $end" | awk '{ printf "%.6f", $2 - $1 }')
    fi
    echo "run $((i + 1)): console $mine s, openssl $other s" >&2
    ours=$(best "$ours" "$mine")
    theirs=$(best "$theirs" "$other")
    i=$((i + 1))
done

ratio=$(echo "$ours $theirs" | awk '{ printf "%.3f", $1 / $2 }')
echo "console ${ours} s, openssl ${theirs} s, ratio ${ratio} (goal <= 1.1)"
echo "$ratio" | awk '{ exit !($1 <= 1.1) }'
