# Sourced by the benchmarks: start_private_postgres starts a private PostgreSQL 15 on loopback,
# as the tests start it, with an empty database "events", and stops it and removes its files
# when the script exits. It sets port, PGPASSWORD and libpq (a connection string for "events",
# as the console is given one).
start_private_postgres() {
  bin=/usr/lib/postgresql/15/bin
  pgdir="$(mktemp -d)"
  asuser=env
  trap '$asuser "$bin/pg_ctl" -D "$pgdir/data" -m fast stop >/dev/null 2>&1 || true; rm -rf "$pgdir"' EXIT
  if [[ $(id -u) == 0 ]]; then chown postgres "$pgdir"; asuser="runuser -u postgres --"; fi
  port=$(( 20000 + RANDOM % 20000 ))
  local password
  password="$(head -c 12 /dev/urandom | base64 | tr -dc A-Za-z0-9)"
  echo "$password" >"$pgdir/pw"
  [[ $(id -u) == 0 ]] && chown postgres "$pgdir/pw"
  $asuser "$bin/initdb" -D "$pgdir/data" -U kestro --pwfile="$pgdir/pw" -A scram-sha-256 -E UTF8 \
    --locale=C >/dev/null
  rm -f "$pgdir/pw"
  $asuser "$bin/pg_ctl" -D "$pgdir/data" -l "$pgdir/log" -w \
    -o "-p $port -k $pgdir -c listen_addresses=127.0.0.1 -c shared_buffers=512MB" start >/dev/null
  export PGPASSWORD="$password"
  psql -X -q -h 127.0.0.1 -p "$port" -U kestro -d postgres -c "create database events" >/dev/null
  # Through libpq (Qt's QPSQL driver), as a PostgreSQL connection string opens it.
  libpq="host=127.0.0.1 port=$port dbname=events user=kestro password='$password'"
}
