#!/bin/sh
# Remote and archive figures, on demand (never in CI):
# - MIB MiB in FILES files copied from a loopback sshfs drive (mounted with
#   the options dk gives sshfs) by dk's copy engine, against scp -r and
#   rsync -a over the same loopback sshd (and cp -r from the same drive);
# - an ENTRIES-entry tar.gz listed through dk's archive mount (mount, then
#   every directory read with each entry's record) against tar -tzf.
# Usage: bench/remote_bench.sh [WORKDIR] [MIB] [FILES] [ENTRIES]
# Defaults: /tmp/dk_remote_bench, 200 MiB, 1000 files, 10000 entries.
# Needs sshd, sshfs, scp, rsync, archivemount and FUSE; about 4 x MIB free.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-/tmp/dk_remote_bench}
mib=${2:-200}
files=${3:-1000}
entries=${4:-10000}
root=$here/..
build=$root/build-bench

# The project's library in a release build, and the two drivers linked to it.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDK_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target dkcore >/dev/null
objects=$(find "$build/CMakeFiles/dkcore.dir" -name '*.o')
for b in fileops_bench mount_bench; do
    ${CXX:-c++} -O2 -std=c++20 -I"$root" "$here/$b.cpp" $objects -lpthread -lrt -lutf8proc -o "$build/$b"
done

rm -rf "$work"
mkdir -p "$work/sshd" "$work/mnt" "$work/remote"
sshd_pid=
cleanup() {
    fusermount3 -u "$work/mnt" 2>/dev/null || true
    [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A throwaway sshd on 127.0.0.1 and a client configuration that uses it.
s=$work/sshd
ssh-keygen -q -t ed25519 -N '' -f "$s/hostkey"
ssh-keygen -q -t ed25519 -N '' -f "$s/userkey"
cp "$s/userkey.pub" "$s/authorized_keys"
chmod 600 "$s/authorized_keys"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
[ "$(id -u)" = 0 ] && mkdir -p /run/sshd
cat > "$s/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $s/hostkey
AuthorizedKeysFile $s/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PidFile none
Subsystem sftp internal-sftp
EOF
cat > "$s/ssh_config" <<EOF
Host *
  Port $port
  IdentityFile $s/userkey
  IdentitiesOnly yes
  UserKnownHostsFile $s/known_hosts
  StrictHostKeyChecking accept-new
EOF
/usr/sbin/sshd -D -f "$s/sshd_config" -E "$s/sshd.log" &
sshd_pid=$!
until ssh -F "$s/ssh_config" "$(id -un)@127.0.0.1" true 2>/dev/null; do sleep 0.1; done
host=$(id -un)@127.0.0.1

# The drive as dk mounts it (its default timeouts); ssh reads the bench's configuration.
sshfs "$host:$work/remote" "$work/mnt" \
    -o "reconnect,ServerAliveInterval=5,ServerAliveCountMax=3,ConnectTimeout=15,ssh_command=ssh -F $s/ssh_config"

echo "making $files files of $mib MiB in all"
mkdir -p "$work/remote/tree"
head -c $((mib * 1048576)) /dev/urandom > "$work/remote/big"
(cd "$work/remote/tree" && split -n "$files" -a 5 -d "$work/remote/big" part.)
rm "$work/remote/big"
sync

timeit() { # seconds a command takes
    t0=$(date +%s.%N)
    "$@" >"$work/out" 2>&1
    t1=$(date +%s.%N)
    echo "$t1 - $t0" | bc
}
# Before each copy: the caches emptied where this user may (root; the FUSE
# drive's too), the source read back in on the host side.
settle() {
    sync
    if [ -w /proc/sys/vm/drop_caches ]; then echo 3 > /proc/sys/vm/drop_caches; fi
    cat "$work/remote/tree"/* > /dev/null
}
copy_once() { # tool -> seconds
    settle
    case $1 in
    dk) t=$(timeit "$build/fileops_bench" copy "$work/mnt/tree" "$work/x") ;;
    cp) t=$(timeit cp -r "$work/mnt/tree" "$work/x") ;; # the drive itself, for scale
    scp) t=$(timeit scp -q -r -F "$s/ssh_config" "$host:$work/remote/tree" "$work/x") ;;
    rsync) t=$(timeit rsync -a -e "ssh -F $s/ssh_config" "$host:$work/remote/tree/" "$work/x/") ;;
    esac
    diff -r "$work/remote/tree" "$work/x" >/dev/null || echo "MISMATCH in the $1 copy" >&2
    rm -rf "$work/x"
    echo "$t"
}
rate() { echo "scale=1; $mib / $1" | bc; }
for round in 1 2; do
    if [ $round = 1 ]; then order="dk cp scp rsync"; else order="rsync scp cp dk"; fi
    line="copy $mib MiB in $files files, round $round:"
    for tool in $order; do
        t=$(copy_once $tool)
        line="$line $tool ${t}s ($(rate "$t") MiB/s);"
    done
    echo "$line"
done
fusermount3 -u "$work/mnt"

echo "making a tar.gz of $entries entries"
dirs=$((entries / 100))
mkdir -p "$work/arc"
d=0
while [ $d -lt $dirs ]; do
    mkdir -p "$work/arc/d$d"
    (cd "$work/arc/d$d" && seq -f "f%03g" 1 99 | while read -r f; do echo "$d $f" > "$f"; done)
    d=$((d + 1))
done
(cd "$work/arc" && tar czf "$work/list.tar.gz" .)
echo "entries in it: $(tar -tzf "$work/list.tar.gz" | wc -l)"
for round in 1 2; do
    sync
    t=$(timeit tar -tzf "$work/list.tar.gz")
    echo "list round $round: tar -tzf ${t}s; dk's archive mount: $("$build/mount_bench" archive "$work/list.tar.gz")"
done
