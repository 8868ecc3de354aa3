#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Kestro need.
# Idempotent: apt runs only when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake ccache pkg-config git ca-certificates
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-odbc libqt6sql6-psql libgl-dev
  libsqlite3-dev libpq-dev
  libssl-dev openssl libcurl4-openssl-dev
  libqscintilla2-qt6-dev libdtl-dev
  unixodbc unixodbc-dev tdsodbc odbc-postgresql
  sqlite3 libsqlite3-dev
  postgresql
  python3 python3-aiosmtpd python3-dbusmock time bc
  xvfb xauth
  python3-pyatspi at-spi2-core dbus-x11
  fonts-dejavu-core
  qt6-svg-dev qtkeychain-qt6-dev gnome-keyring libsecret-tools
  file appstream desktop-file-utils lintian debootstrap x11-utils xdotool
  trayer
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
