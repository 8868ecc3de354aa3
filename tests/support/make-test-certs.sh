#!/usr/bin/env bash
# Makes the certificates the TLS tests serve, each in a folder of its own under DIR with
# ca.pem, broker.pem and broker.key:
#   trusted/     for 127.0.0.1, ::1 and localhost, signed by trusted/ca.pem (the CA the tests trust)
#   untrusted/   the same names, signed by an authority of its own that no test trusts
#   wronghost/   signed by the trusted CA, but for broker.example only
#   expired/     signed by the trusted CA for the right names, valid only during 2020
# Run by the build; existing folders are kept.
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 DIR" >&2; exit 2; }
dir=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
make=$root/scripts/make-broker-certs.sh
umask 077
mkdir -p "$dir"

"$make" "$dir/trusted"
"$make" "$dir/untrusted"
if [[ ! -f $dir/wronghost/broker.pem ]]; then
  mkdir -p "$dir/wronghost"
  cp "$dir/trusted/ca.pem" "$dir/trusted/ca.key" "$dir/wronghost/"
  "$make" "$dir/wronghost" broker.example
fi
if [[ ! -f $dir/expired/broker.pem ]]; then
  work=$dir/expired.work
  rm -rf "$work" && mkdir -p "$work"
  : >"$work/index.txt"
  echo 1000 >"$work/serial"
  cat >"$work/ca.cnf" <<CNF
[ca]
default_ca = test
[test]
dir = $work
database = $work/index.txt
serial = $work/serial
new_certs_dir = $work
certificate = $dir/trusted/ca.pem
private_key = $dir/trusted/ca.key
default_md = sha256
policy = anything
x509_extensions = server
[anything]
commonName = supplied
[server]
subjectAltName = IP:127.0.0.1,IP:::1,DNS:localhost
basicConstraints = CA:FALSE
extendedKeyUsage = serverAuth
CNF
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$work/broker.key" -out "$work/broker.csr" -subj "/CN=127.0.0.1" 2>/dev/null
  openssl ca -batch -config "$work/ca.cnf" -in "$work/broker.csr" -out "$work/broker.pem" \
    -startdate 20200101000000Z -enddate 20201231000000Z -notext 2>/dev/null
  mkdir -p "$dir/expired"
  cp "$dir/trusted/ca.pem" "$dir/expired/ca.pem"
  mv "$work/broker.key" "$work/broker.pem" "$dir/expired/"
  rm -rf "$work"
fi
