#!/usr/bin/env bash
# The Debian packages on a fresh Debian 12 system: builds them (scripts/package.sh), checks them
# with lintian, installs them with apt on a minimal debootstrap system (made once and kept in
# /var/tmp/kestro-package/base, copied anew for each run; downloaded packages are kept in
# /var/tmp/kestro-package/archives), checks the installed menu entry and AppStream data, makes
# the user database with kestro-userdb at the configured path, starts kestro as an operator
# under Xvfb, waits for its login window and logs in, then purges both packages and looks for anything
# of them left behind. Works as root only (chroot, mounts), also inside such a chroot itself.
#   KESTRO_PACKAGE_SHOTS=DIR  also keeps screenshots of the installed program in DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ $(id -u) -ne 0 ]]; then
  echo "SKIPPED: the package test needs root (debootstrap, chroot, mount)"
  exit 0
fi
"$root/scripts/package.sh" >/dev/null
dist=${KESTRO_DIST_DIR:-$root/dist}
debs=("$dist"/kestro_*.deb "$dist"/kestro-devtools_*.deb)
fail() { echo "test-package: $*" >&2; exit 1; }

echo "== lintian"
# Kept warnings (see packaging/lintian-notes.md) are shown; an error fails the test.
lintian --fail-on error --tag-display-limit 0 "${debs[@]}" || fail "lintian found errors"

store=/var/tmp/kestro-package
base=$store/base
mkdir -p "$store/archives/partial"
if [[ ! -f $base/.ready ]]; then
  rm -rf "$base"
  if [[ -f /var/tmp/kestro-fresh/base/.ready ]]; then
    cp -a /var/tmp/kestro-fresh/base "$base" # the fresh system of ../shared/tools/fresh-check
  else
    mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
    mirror=${mirror:-http://deb.debian.org/debian}
    echo "making a fresh Debian 12 system (about a minute, once)..."
    mkdir -p "$base"
    debootstrap --variant=minbase bookworm "$base" "$mirror" >"$store/debootstrap.log" 2>&1 ||
      fail "debootstrap failed: see $store/debootstrap.log"
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
      cp /etc/apt/sources.list.d/debian.sources "$base/etc/apt/sources.list.d/"
      rm -f "$base/etc/apt/sources.list"
    fi
  fi
  touch "$base/.ready"
fi
# Packages this machine has downloaded already save the fresh system downloading them again.
cp -ln /var/cache/apt/archives/*.deb "$store/archives/" 2>/dev/null || true

run=$(mktemp -d "$store/run-XXXXXX")
sys=$run/root
xvfb=""
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  # End what is left running inside, then unmount; never remove through a mount.
  for p in /proc/[0-9]*; do
    [[ $(readlink "$p/root" 2>/dev/null) == "$sys" ]] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  for m in var/cache/apt/archives dev/pts proc dev; do
    umount "$sys/$m" 2>/dev/null || umount -l "$sys/$m" 2>/dev/null
  done
  if grep -q " $run" /proc/mounts; then echo "left $run in place: still mounted"; else rm -rf --one-file-system "$run"; fi
}
trap cleanup EXIT
cp -a "$base" "$sys"
mount --bind /proc "$sys/proc"
mount --bind /dev "$sys/dev"
mount --bind /dev/pts "$sys/dev/pts"
mount --bind "$store/archives" "$sys/var/cache/apt/archives"
cp /etc/resolv.conf "$sys/etc/resolv.conf" 2>/dev/null || true
mkdir -p "$sys/root/debs"
cp "${debs[@]}" "$sys/root/debs/"
inside() { chroot "$sys" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }

echo "== install on a fresh system"
inside apt-get update -qq >"$run/apt.log" 2>&1 || { cat "$run/apt.log"; fail "apt-get update failed"; }
inside sh -c 'find / -xdev -path /proc -prune -o -print | sort' >"$run/before.txt"
inside sh -c 'cd /root/debs && apt-get install -y -q ./kestro_*.deb' >>"$run/apt.log" 2>&1 ||
  { tail -n 30 "$run/apt.log"; fail "apt-get install ./kestro_*.deb failed"; }
[[ ! -e $sys/usr/bin/kestro-devbroker ]] || fail "the operator's package holds the development broker"
inside sh -c 'cd /root/debs && apt-get install -y -q ./kestro-devtools_*.deb' >>"$run/apt.log" 2>&1 ||
  { tail -n 30 "$run/apt.log"; fail "apt-get install ./kestro-devtools_*.deb failed"; }
inside kestro-devbroker --help >/dev/null || fail "kestro-devbroker does not run"
inside dpkg -L kestro kestro-devtools | sort -u >"$run/files.txt"

echo "== installed menu entry, AppStream data, settings and shared folder"
desktop-file-validate "$sys/usr/share/applications/com.corvane.Kestro.desktop" ||
  fail "desktop-file-validate found faults"
appstreamcli validate --no-net "$sys/usr/share/metainfo/com.corvane.Kestro.metainfo.xml" ||
  fail "appstreamcli found faults"
[[ -f $sys/usr/share/icons/hicolor/48x48/apps/com.corvane.Kestro.png ]] || fail "no 48 px icon"
[[ -f $sys/usr/share/kestro/schemas/sqlite.sql ]] || fail "no event-database schema"
grep -qx /etc/kestro/kestro.ini "$sys/var/lib/dpkg/info/kestro.conffiles" || fail "kestro.ini is no conffile"
[[ $(inside stat -c '%U:%G %a' /var/lib/kestro) == "root:kestro 2770" ]] ||
  fail "/var/lib/kestro is $(inside stat -c '%U:%G %a' /var/lib/kestro), not root:kestro 2770"

echo "== the user database at the configured path"
dbpath=$(sed -n 's/^UserDatabase=//p' "$sys/etc/kestro/kestro.ini")
[[ $dbpath == /var/lib/kestro/CRVDB.db ]] || fail "kestro.ini names \"$dbpath\""
inside kestro-userdb create "$dbpath" >/dev/null
inside kestro-userdb add-interface "$dbpath" fidaware Sweden >/dev/null
printf 'op-pass-1\n' | inside kestro-userdb add-user "$dbpath" alice >/dev/null
inside kestro-userdb grant "$dbpath" alice fidaware Sweden --server 127.0.0.1 --port 7251 >/dev/null
[[ $(inside stat -c '%U:%G %a' "$dbpath") == "root:kestro 660" ]] ||
  fail "the user database is $(inside stat -c '%U:%G %a' "$dbpath"), not root:kestro 660"
inside useradd --create-home --groups kestro alice

echo "== kestro under Xvfb, as the operator alice"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$run/display" >"$run/xvfb.log" 2>&1 &
xvfb=$!
display=""
for _ in $(seq 50); do
  display=$(tr -dc 0-9 <"$run/display")
  [[ -n $display ]] && break
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start: $(cat "$run/xvfb.log")"
  sleep 0.1
done
[[ -n $display ]] || fail "Xvfb did not say its display"
export DISPLAY=:$display
# The X server's socket is an abstract one, which a chroot reaches as well.
inside runuser -u alice -- env HOME=/home/alice DISPLAY=":$display" kestro >"$run/kestro.log" 2>&1 &
login=""
for _ in $(seq 100); do
  login=$(xwininfo -root -tree 2>/dev/null | grep -E '"Login": \("kestro" "kestro"\)' || true)
  [[ -n $login ]] && break
  sleep 0.2
done
[[ -n $login ]] || { cat "$run/kestro.log"; xwininfo -root -tree | head -n 30; fail "no login window of kestro"; }
echo "login window: ${login# *}"
# The operator logs in: the user database at the configured path serves a member of the group.
xdotool windowfocus --sync "$(awk '{print $1}' <<<"$login")" && sleep 0.3
xdotool type --delay 20 alice && xdotool key Tab && xdotool type --delay 20 op-pass-1
xdotool key Tab Return
main=""
for _ in $(seq 150); do
  main=$(xwininfo -root -tree 2>/dev/null | grep -E '"Kestro \(Sweden\)": \("kestro" "kestro"\)' || true)
  [[ -n $main ]] && break
  sleep 0.2
done
[[ -n $main ]] || { cat "$run/kestro.log"; xwininfo -root -tree | head -n 30; fail "alice could not log in"; }
echo "logged in: ${main# *}"
for p in /proc/[0-9]*; do
  [[ $(readlink "$p/root" 2>/dev/null) == "$sys" && $(cat "$p/comm" 2>/dev/null) == kestro ]] &&
    kill "${p#/proc/}" 2>/dev/null
done
kill "$xvfb" 2>/dev/null; xvfb=""

echo "== purge"
inside apt-get purge -y -q kestro kestro-devtools >>"$run/apt.log" 2>&1 || fail "apt-get purge failed"
left=()
while read -r path; do
  [[ -e $sys$path && ! -d $sys$path ]] && left+=("$path")
done <"$run/files.txt"
# Anything new named after the program, outside the operator's home (an operator's own files
# stay, as Debian keeps every user's data) and the packages copied in for the test.
while read -r path; do
  left+=("$path")
done < <(inside sh -c 'find / -xdev -path /proc -prune -o -print | sort' |
  comm -13 "$run/before.txt" - | grep -i kestro | grep -v -e '^/home/' -e '^/root/debs')
[[ ${#left[@]} -eq 0 ]] || fail "left behind after purge: ${left[*]}"
echo "test-package: installed, ran, purged; nothing left behind"
