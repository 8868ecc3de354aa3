#!/usr/bin/env bash
# Prepares the demo state of the console in DEMO_DIR for a dev broker on 127.0.0.1:BROKER_PORT:
#
#   DEMO_DIR/CRVDB.db     user database with demo operators (random passwords), their rights at
#                         this build's location and 127.0.0.1 / BROKER_PORT as broker defaults
#   DEMO_DIR/broker/      dev broker state folder, seeded here (its logon is made at seeding),
#                         with events.db, the event database its configuration names
#   DEMO_DIR/tls/         a local CA (ca.pem) and the dev broker's certificate for 127.0.0.1 and
#                         localhost (broker.pem, broker.key), made with openssl
#   DEMO_DIR/kestro.ini   installation settings naming the user database and the CA (BrokerCaFile)
#   DEMO_DIR/USERS        the demo user ids and their interfaces (no passwords)
#
# and links DEMO_DIR/kestro.ini beside the built console (BUILD/src/kestro.ini), where the
# console looks for its settings. The first run prints the logins with their passwords, once; they
# are stored nowhere but as hashes. Later runs leave the state as it is, point the rights at
# BROKER_PORT again and list the user ids (remove DEMO_DIR to get new passwords).
#
# Usage: scripts/demo-setup.sh DEMO_DIR BROKER_PORT     (build folder: $KESTRO_BUILD_DIR or build/)
set -euo pipefail

usage() { echo "usage: $0 DEMO_DIR BROKER_PORT" >&2; exit 2; }
[[ $# -eq 2 ]] || usage
port=$2
if ! [[ $port =~ ^[0-9]{1,5}$ ]] || ((10#$port < 1 || 10#$port > 65535)); then
  echo "$0: not a port: $port" >&2
  exit 2
fi
port=$((10#$port))
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTRO_BUILD_DIR:-$root/build}
userdb=$build/tools/userdb/kestro-userdb
devbroker=$build/tools/devbroker/kestro-devbroker
eventgen=$build/tools/eventgen/kestro-eventgen
console_dir=$build/src
for tool in "$userdb" "$devbroker" "$eventgen"; do
  [[ -x $tool ]] || { echo "$0: $tool is missing: build the project first (scripts/build.sh)" >&2; exit 1; }
done
mkdir -p "$1"
demo=$(cd "$1" && pwd)
db=$demo/CRVDB.db
users=$demo/USERS
server=127.0.0.1

# The build's location decides which rights the console reads (Sweden unless built otherwise).
location=$(sed -n 's/^KESTRO_LOCATION:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
location=${location:-Sweden}

# Interfaces as the login lists them, and where they apply: the finance systems at their own
# location, the others at this build's (not "both", which the user administration leaves out).
interfaces=(
  "Fidaware $location" "ESCON $location" "ProduktGuiden $location" "Alcoa $location"
  "EDIMAN $location" "Resax Sweden" "Lon Sweden" "Twin Sweden" "EPOS Denmark"
  "Finance $location" "All $location" "Admin $location"
)
# Demo operators: user id, then the interfaces he may choose.
operators=(
  "admin Admin"
  "all All"
  "fidaware Fidaware"
  "finance Finance Resax Lon Twin EPOS"
  "escon ESCON"
  "produktguiden ProduktGuiden"
  "alcoa Alcoa"
  "ediman EDIMAN"
  "operator Fidaware ESCON EDIMAN Alcoa"
)

# The interfaces of an operator's line that exist at this location.
rights_here() {
  local iface
  for iface in "$@"; do
    if [[ $iface == EPOS && ${location,,} != denmark ]] || [[ $iface =~ ^(Resax|Lon|Twin)$ && ${location,,} != sweden ]]; then
      continue
    fi
    printf '%s ' "$iface"
  done
}

# Gives every operator his rights at this location with the broker defaults; a right that is
# there already only gets the server and port again.
grant_rights() {
  local line user rest iface
  for line in "${operators[@]}"; do
    read -r user rest <<<"$line"
    # shellcheck disable=SC2086 # the names are single words
    for iface in $(rights_here $rest); do
      "$userdb" grant "$1" "$user" "$iface" "$location" --server "$server" --port "$port" >/dev/null
    done
  done
}

link_ini() {
  local target=$console_dir/kestro.ini
  mkdir -p "$console_dir"
  if [[ -e $target && ! -L $target ]]; then
    echo "$0: $target exists and is not the demo's link: left alone" >&2
    return
  fi
  ln -sfn "$demo/kestro.ini" "$target"
}

# The broker is served over TLS; the console trusts the demo's own CA for it.
"$root/scripts/make-broker-certs.sh" "$demo/tls"
ca_line="BrokerCaFile=$demo/tls/ca.pem"

if [[ -f $users && -f $db ]]; then
  grant_rights "$db"
  # A demo made before the broker spoke TLS gets the CA line too.
  grep -q '^BrokerCaFile=' "$demo/kestro.ini" 2>/dev/null || echo "$ca_line" >>"$demo/kestro.ini"
  link_ini
  cat "$users"
  echo "The passwords were printed when the demo was set up; remove $demo to make new ones."
  echo "The broker logon is in $demo/broker/logon."
  echo "Broker server $server, port $port."
  exit 0
fi
if [[ -e $db ]]; then
  echo "$0: $db exists without $users: remove it (or the whole $demo) to set the demo up anew" >&2
  exit 1
fi

umask 077
work=$(mktemp -d "$demo/.setup.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The broker's state is seeded once; its logon is made then.
broker_state=$demo/broker
if [[ ! -f $broker_state/logon ]]; then
  "$devbroker" --listen 127.0.0.1:0 --state "$broker_state" >"$work/broker.out" 2>&1 &
  seeding=$!
  for _ in $(seq 100); do
    grep -q '^listening on ' "$work/broker.out" && break
    kill -0 "$seeding" 2>/dev/null || break
    sleep 0.1
  done
  kill "$seeding" 2>/dev/null || true
  wait "$seeding" 2>/dev/null || true
  [[ -f $broker_state/logon ]] || { echo "$0: the dev broker did not seed $broker_state:" >&2; cat "$work/broker.out" >&2; exit 1; }
fi
broker_logon=$(head -n 1 "$broker_state/logon")

# The event database the seeded configuration names (DSN sqlite:DIR/broker/events.db): a few
# hundred sample records of every kind over the last two days (over a hundred warehouse uploads a
# day, so paging shows); the broker adds more as it works.
if [[ ! -f $broker_state/events.db ]]; then
  "$eventgen" --rows 600 --xml --days 2 "sqlite:$broker_state/events.db" >/dev/null
fi

new_password() { /usr/bin/python3 -c 'import secrets; print(secrets.token_urlsafe(9))'; }

"$userdb" create "$work/CRVDB.db" >/dev/null
for line in "${interfaces[@]}"; do
  read -r iface where <<<"$line"
  "$userdb" add-interface "$work/CRVDB.db" "$iface" "$where" >/dev/null
done
# The passwords are shown once, on the terminal; only the user ids are kept in USERS.
logins=$work/logins
{
  echo "Kestro demo logins (location $location):"
  printf '  %-14s %-14s %s\n' "User Id" "Password" "Interfaces"
} >"$logins"
{
  echo "Kestro demo users (location $location):"
  printf '  %-14s %s\n' "User Id" "Interfaces"
} >"$work/USERS"
for line in "${operators[@]}"; do
  read -r user rest <<<"$line"
  password=$(new_password)
  printf '%s\n' "$password" | "$userdb" add-user "$work/CRVDB.db" "$user" >/dev/null
  # shellcheck disable=SC2086
  here=$(rights_here $rest)
  printf '  %-14s %-14s %s\n' "$user" "$password" "${here% }" >>"$logins"
  printf '  %-14s %s\n' "$user" "${here% }" >>"$work/USERS"
done
grant_rights "$work/CRVDB.db"
{
  echo "Broker logon (Options > Broker Connection, asked at the first broker command):"
  echo "  User Id ${broker_logon%%:*}   Password ${broker_logon#*:}"
} >>"$logins"

cat >"$work/kestro.ini" <<EOF
; Kestro demo installation settings, made by scripts/demo-setup.sh
UserDatabase=$db
$ca_line
EOF

# The users file goes last: its presence says the setup is complete.
mv "$work/kestro.ini" "$demo/kestro.ini"
mv "$work/CRVDB.db" "$db"
mv "$work/USERS" "$users"
link_ini
cat "$logins"
echo "Broker server $server, port $port."
