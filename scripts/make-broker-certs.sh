#!/usr/bin/env bash
# Makes a local certificate authority and a broker certificate signed by it, for a dev broker
# served over TLS on this machine:
#
#   DIR/ca.pem                   the authority's certificate: name it as BrokerCaFile in kestro.ini
#   DIR/ca.key                   its key (mode 0600), kept only to sign more certificates
#   DIR/broker.pem, broker.key   the broker's certificate and key (--tls-cert, --tls-key)
#
# The broker certificate names 127.0.0.1, ::1 and localhost (or the names given after DIR, each
# a DNS name or an IP address). Existing files are left alone, so running it again changes
# nothing. EC keys (P-256): quick to make and to use.
#
# Usage: scripts/make-broker-certs.sh DIR [NAME...]
set -euo pipefail
[[ $# -ge 1 ]] || { echo "usage: $0 DIR [NAME...]" >&2; exit 2; }
dir=$1
shift
names=("$@")
[[ ${#names[@]} -gt 0 ]] || names=(127.0.0.1 ::1 localhost)
mkdir -p "$dir"
umask 077

san=""
for name in "${names[@]}"; do
  if [[ $name =~ ^[0-9.]+$ || $name == *:* ]]; then san+="${san:+,}IP:$name"; else san+="${san:+,}DNS:$name"; fi
done

if [[ ! -f $dir/ca.pem || ! -f $dir/ca.key ]]; then
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
    -keyout "$dir/ca.key" -out "$dir/ca.pem" -days 3650 -subj "/CN=Kestro local broker CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    2>/dev/null
fi
if [[ ! -f $dir/broker.pem || ! -f $dir/broker.key ]]; then
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$dir/broker.key" -out "$dir/broker.csr" -subj "/CN=${names[0]}" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" \
    >"$dir/broker.ext"
  openssl x509 -req -in "$dir/broker.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
    -CAcreateserial -days 825 -sha256 -extfile "$dir/broker.ext" -out "$dir/broker.pem" 2>/dev/null
  rm -f "$dir/broker.csr" "$dir/broker.ext" "$dir/ca.srl"
fi
chmod 644 "$dir/ca.pem" "$dir/broker.pem"
