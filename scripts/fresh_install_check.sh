#!/usr/bin/env bash
# On demand (root): installs the Debian package on a fresh minimal Debian made
# with debootstrap and runs the installed dk there in a terminal: its panels,
# its help (from /usr/share/dk) and a clean exit. Not part of CI (it downloads
# a base system). Usage: scripts/fresh_install_check.sh [ROOT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-/tmp/dk-fresh-root}
deb=$(ls build-package/dk_*.deb 2>/dev/null | tail -1 || true)
[ -n "$deb" ] || { scripts/package.sh; deb=$(ls build-package/dk_*.deb | tail -1); }
if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
fi
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
[ -x "$root/usr/bin/apt-get" ] || debootstrap --variant=minbase "$suite" "$root" http://deb.debian.org/debian >/dev/null
cp "$deb" "$root/tmp/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
unshare -m bash -s "$root" "$(basename "$deb")" <<'INNER'
set -euo pipefail
root=$1 deb=$2
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
chroot "$root" /bin/bash -s "$deb" <<'CHROOT'
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive PATH=/usr/sbin:/usr/bin:/sbin:/bin
apt-get update -qq
apt-get install -y -qq "./tmp/$1" >/dev/null
apt-get install -y -qq tmux >/dev/null  # only to drive the terminal here
dpkg -s dk | grep -E '^(Status|Version|Depends|Recommends):'
dk --version
mkdir -p /tmp/home /tmp/work && echo hello > /tmp/work/greeting.txt
cd /tmp/work
tmux -L fresh new-session -d -x 80 -y 25 "env HOME=/tmp/home LANG=C.UTF-8 TERM=xterm-256color dk /tmp/work; echo exit=\$? > /tmp/dk.exit"
# Waits for a text on the screen (or for dk to have ended).
wait_for() { for i in $(seq 100); do [ -f /tmp/dk.exit ] && return 0; tmux -L fresh capture-pane -p | grep -q "$1" && return 0; sleep 0.1; done; echo "not shown: $1"; tmux -L fresh capture-pane -p; exit 1; }
wait_for "greeting.txt"
wait_for "10Quit"
tmux -L fresh send-keys F1
wait_for "Help"
tmux -L fresh capture-pane -p | head -12
tmux -L fresh send-keys Escape
for i in $(seq 100); do tmux -L fresh capture-pane -p | grep -q "Esc to Exit" || break; sleep 0.1; done
tmux -L fresh send-keys F10
wait_for "exit"
tmux -L fresh send-keys Enter
for i in $(seq 50); do [ -f /tmp/dk.exit ] && break; sleep 0.1; done
cat /tmp/dk.exit
grep -q "exit=0" /tmp/dk.exit
echo "fresh install: dk ran, showed its help and ended"
CHROOT
INNER
