#!/usr/bin/env bash
# Tries the .deb on a clean Debian 12 as a new user would: debootstrap a fresh
# system into a temporary folder, `apt-get install ./kyr-console_*.deb` there,
# read `man kyr-console`, ask every program for --version and --help, let an
# ordinary user press Apply and Save in the console (on a virtual X display,
# driven by xdotool) and check that it is saved in ~/.config and is still there
# after a restart, then `apt-get remove` the package and check that no file is
# left outside the user's home.
#
# Needs root (debootstrap, chroot, mounts) and Debian's package mirror. Took
# 46 s here (debootstrap about 20 s, the Qt and X packages about 15 s, the
# checks the rest). Usage: scripts/chroot-check.sh [path/to/kyr-console_*.deb]
# (default: the one scripts/package-check.sh built).
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(realpath "${1:-$(echo build/package/kyr-console_*_amd64.deb)}")
[ -f "$deb" ] || { echo "no package at $deb: run scripts/package-check.sh first"; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "chroot-check needs root"; exit 1; }
scripts/setup.sh debootstrap

root=$(mktemp -d "${TMPDIR:-/tmp}/kyr-chroot.XXXXXX")
chmod 755 "$root" # the new system's /, which every user must be able to enter
log=$root.log
console_pid=
xvfb_pid=
cleanup() {
  for pid in $console_pid $xvfb_pid; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  # KYR_KEEP_CHROOT=1 keeps the system (mounts and all) to look into a failure.
  if [ -n "${KYR_KEEP_CHROOT:-}" ]; then echo "kept: $root"; return; fi
  for mount in dev/shm dev/pts proc; do umount "$root/$mount" 2>/dev/null || true; done
  rm -f "$log"
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
as_user() { in_root setpriv --reuid=ann --regid=ann --init-groups env HOME=/home/ann USER=ann "$@"; }
step() { echo "== $*"; }

step "debootstrap bookworm into $root"
# Quiet commands: their output goes to a log, shown when they fail.
quiet() { "$@" >"$log" 2>&1 || { tail -n 30 "$log"; return 1; }; }
quiet debootstrap --variant=minbase bookworm "$root"
mount -t proc proc "$root/proc"
mkdir -p "$root/dev/shm" "$root/dev/pts"
mount -t tmpfs shm "$root/dev/shm"
mount -t devpts devpts "$root/dev/pts"
cp "$deb" "$root/tmp/"
package=/tmp/$(basename "$deb")

step "apt-get install ./$(basename "$deb") (and man-db, Xvfb and xdotool for the checks)"
apt() { quiet in_root env DEBIAN_FRONTEND=noninteractive apt-get -y "$@"; }
apt update
apt install --no-install-recommends man-db xvfb xdotool
apt install "$package"
# Everything the package needs stays; only the package comes and goes from here on.
apt remove kyr-console
listing() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./tmp -o -path ./run \
    -o -path ./home/ann -o -path ./var/lib/dpkg -o -path ./var/lib/apt -o -path ./var/cache \
    -o -path ./var/log \) -prune -o -print | sort)
}
in_root useradd --create-home --shell /bin/bash ann
before=$(listing)
apt install "$package"

step "man kyr-console, --version and --help of every program"
in_root man -P cat kyr-console | grep -q "XDG_CONFIG_HOME/kyr-console/TestApp.ini"
echo "man kyr-console: $(in_root man -P cat kyr-console | sed -n 4p | xargs)"
for program in $(in_root dpkg -L kyr-console | grep '^/usr/bin/'); do
  as_user "$program" --version
  as_user "$program" --help >/dev/null
done

step "an ordinary user's Apply and Save, and a restart"
settings=$root/home/ann/.config/kyr-console/TestApp.ini
# A display number of Xvfb's choosing: X's sockets are shared with the host.
# Started as plain commands, not through the helper functions, so that $! is
# the program itself (chroot, env and setpriv each exec the next).
chroot "$root" env -i PATH=/usr/bin:/bin Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp \
  3>"$root/tmp/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$root/tmp/display" ] && break; sleep 0.1; done
display=:$(cat "$root/tmp/display")
# Points inside the window's client area: the first service's name box and
# the Apply and Save button (the window is fixed-size, its controls placed).
name_box="584 156"
apply_button="852 197"
console() {
  chroot "$root" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 setpriv --reuid=ann --regid=ann \
    --init-groups env HOME=/home/ann USER=ann DISPLAY="$display" kyr-console \
    >"$root/tmp/console.log" 2>&1 &
  console_pid=$!
}
xdo() { as_user env DISPLAY=$display xdotool "$@"; }
window() {
  local id
  id=$(xdo search --sync --onlyvisible --name "KYR" | head -n 1)
  xdo windowfocus --sync "$id"
  echo "$id"
}
click() { xdo mousemove --window "$1" $2 click 1; }
wait_for() {
  for _ in $(seq 100); do eval "$1" && return 0; sleep 0.2; done
  echo "timed out: $1"
  cat "$root/tmp/console.log"
  return 1
}
stop_console() {
  kill "$console_pid" && wait "$console_pid" || true
  console_pid=
}

console
id=$(window)
click "$id" "$name_box"
xdo key ctrl+a type "Studio A"
click "$id" "$apply_button"
wait_for '[ -f "$settings" ] && grep -q "^Service_Name=Studio A" "$settings"'
first=$(stat -c %i "$settings")
echo "saved: $(grep -c '^\[Service_' "$settings") services in ~/.config/kyr-console/TestApp.ini," \
  "owned by $(in_root stat -c %U /home/ann/.config/kyr-console/TestApp.ini)"
stop_console
console
id=$(window)
click "$id" "$apply_button"
# Saving replaces the file: a new inode with the name loaded at the restart.
wait_for '[ "$(stat -c %i "$settings")" != "$first" ]'
grep -q "^Service_Name=Studio A" "$settings"
echo "after a restart, Apply and Save wrote back: $(grep -m 1 '^Service_Name=' "$settings")"
stop_console
kill "$xvfb_pid" && wait "$xvfb_pid" || true
xvfb_pid=

step "apt-get remove kyr-console"
apt remove kyr-console
after=$(listing)
left=$(comm -13 <(echo "$before") <(echo "$after"))
if [ -n "$left" ]; then
  echo "left behind outside the user's home:"
  echo "$left"
  exit 1
fi
echo "nothing left outside /home/ann; the user's own file stays: ${settings#"$root"}"
echo "chroot-check: passed"
