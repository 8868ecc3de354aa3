#!/bin/sh
# Runs a command with a home of its own, in a D-Bus session of its own where a
# gnome-keyring-daemon serves the Secret Service with an unlocked login keyring, and ends
# both with the command. KESTRO_TEST_HOME names the home to the command.
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/kestro-keyring-XXXXXX")
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -m 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/.local/share" \
  XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" KESTRO_TEST_HOME="$home"
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
# The keyring's own password (not a secret of the test); the daemon makes the login keyring
# with it and keeps it unlocked. It leaves the session when the bus goes.
exec dbus-run-session -- sh -c '
  printf "kestro-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null ||
    { echo "gnome-keyring-daemon did not start" >&2; exit 1; }
  exec "$@"' sh "$@"
