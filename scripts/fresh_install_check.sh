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
rm -rf /tmp/home /tmp/work /tmp/dk.exit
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

# A tarball and a host over SSH through the engines the package recommends
# (apt installed them with it); the sshd is this root's own, on 127.0.0.1.
dpkg -s fuse3 archivemount sshfs | grep -E '^(Package|Status):'
apt-get install -y -qq openssh-server openssh-client >/dev/null
rm -rf /tmp/pack /srv/remote /tmp/hostkey* /tmp/userkey* /tmp/known_hosts /tmp/work/*.txt /tmp/work/pack.tar.gz
echo hello > /tmp/work/greeting.txt
mkdir -p /tmp/pack/inner /srv/remote /run/sshd
echo packed > /tmp/pack/inner/in-archive.txt
tar -czf /tmp/work/pack.tar.gz -C /tmp/pack inner
echo far > /srv/remote/far.txt
ssh-keygen -q -t ed25519 -N '' -f /tmp/hostkey
ssh-keygen -q -t ed25519 -N '' -f /tmp/userkey
printf '%s\n' 'ListenAddress 127.0.0.1' 'Port 2299' 'HostKey /tmp/hostkey' \
  'AuthorizedKeysFile /tmp/userkey.pub' 'PermitRootLogin prohibit-password' \
  'PasswordAuthentication no' 'StrictModes no' 'PidFile /tmp/sshd.pid' \
  'Subsystem sftp internal-sftp' > /tmp/sshd_config
/usr/sbin/sshd -f /tmp/sshd_config
mkdir -p /root/.ssh
printf '%s\n' 'Host far' '  HostName 127.0.0.1' '  Port 2299' '  User root' \
  '  IdentityFile /tmp/userkey' '  StrictHostKeyChecking accept-new' \
  '  UserKnownHostsFile /tmp/known_hosts' > /root/.ssh/config
rm -f /tmp/dk.exit
tmux -L fresh new-session -d -x 80 -y 25 "env HOME=/tmp/home LANG=C.UTF-8 TERM=xterm-256color dk /tmp/work; echo exit=\$? > /tmp/dk.exit"
wait_for "pack.tar.gz"
tmux -L fresh send-keys End Enter          # the tarball opens as a directory
wait_for "inner"
tmux -L fresh send-keys End Enter
wait_for "in-archive"
tmux -L fresh send-keys End F5
wait_for "F10-Tree"
tmux -L fresh send-keys Enter             # copied out to the other panel's /tmp/work
for i in $(seq 50); do [ -f /tmp/work/in-archive.txt ] && break; sleep 0.1; done
cmp /tmp/pack/inner/in-archive.txt /tmp/work/in-archive.txt
tmux -L fresh send-keys C-PageUp
tmux -L fresh send-keys C-PageUp
wait_for "greeting.txt"
tmux -L fresh send-keys "connect far:/srv/remote" Enter
wait_for "far.txt"
tmux -L fresh send-keys End F5
wait_for "F10-Tree"
tmux -L fresh send-keys Enter             # from the host to /tmp/work
for i in $(seq 50); do [ -f /tmp/work/far.txt ] && break; sleep 0.1; done
cmp /srv/remote/far.txt /tmp/work/far.txt
tmux -L fresh send-keys Tab Home Down Down F5   # greeting.txt to the host
wait_for "F10-Tree"
tmux -L fresh send-keys Enter
for i in $(seq 50); do [ -f /srv/remote/greeting.txt ] && break; sleep 0.1; done
cmp /tmp/work/greeting.txt /srv/remote/greeting.txt
tmux -L fresh send-keys Tab "disconnect" Enter
for i in $(seq 50); do grep -q fuse.sshfs /proc/mounts || break; sleep 0.1; done
for i in $(seq 50); do tmux -L fresh capture-pane -p | grep -q "far:/srv" || break; sleep 0.1; done
tmux -L fresh capture-pane -p | head -1
tmux -L fresh send-keys F10
wait_for "exit"
tmux -L fresh send-keys Enter
for i in $(seq 50); do [ -f /tmp/dk.exit ] && break; sleep 0.1; done
grep -q "exit=0" /tmp/dk.exit
if grep -E "fuse\.(sshfs|archivemount)" /proc/mounts; then echo "left mounted"; exit 1; fi
kill "$(cat /tmp/sshd.pid)"
echo "fresh install: a tarball opened and copied out of, a host connected, copied from and to, disconnected"
CHROOT
INNER
