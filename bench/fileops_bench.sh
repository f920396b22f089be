#!/bin/sh
# Copy and delete figures of dk's file engine against cp -a and rm -rf.
# Usage: bench/fileops_bench.sh [WORKDIR] [TREE_MIB] [FILES] [DELETE_FILES]
# Defaults: /tmp/dk_fileops_bench, 2048 MiB in 10000 files (and one file
# of the same size), 100000 files to delete. Needs about 2 x TREE_MIB free.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-/tmp/dk_fileops_bench}
mib=${2:-2048}
files=${3:-10000}
delfiles=${4:-100000}
root=$here/..
build=$root/build-bench

# The project's library in a release build, and the benchmark linked to it.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDK_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target dkcore >/dev/null
bench=$build/fileops_bench
${CXX:-c++} -O2 -std=c++20 -I"$root" "$here/fileops_bench.cpp" \
    $(find "$build/CMakeFiles/dkcore.dir" -name '*.o') -lpthread -lrt -o "$bench"

rm -rf "$work"
mkdir -p "$work"
df -h "$work" | tail -1

timeit() { # seconds of a command, and of the command with the sync after it
    s=$(date +%s.%N)
    "$@" >"$work/out"
    e=$(date +%s.%N)
    sync
    f=$(date +%s.%N)
    echo "$(echo "$e - $s" | bc) $(echo "$f - $s" | bc)"
}
rate() { echo "scale=1; $mib / $1" | bc; }

# Times cp -a (tool cp) or dk (tool dk) copying what, checks dk's copy, then
# removes the copy and syncs, so that every copy starts with the same files
# on the disk and in the page cache. (On a host whose page cache is kept
# small, the copy that runs while another copy's pages are still cached
# pays for their reclaim.)
# Before each copy: the disk synced, the page cache emptied where this user
# may (root), and the source read back in, so that neither program pays for
# pages the other one left.
settle() { # what
    sync
    if [ -w /proc/sys/vm/drop_caches ]; then echo 3 > /proc/sys/vm/drop_caches; fi
    find "$work/$1" -type f -exec cat {} + > /dev/null
}

copy_once() { # tool what -> "seconds seconds-with-sync"
    settle "$2"
    if [ "$1" = cp ]; then
        set -- $(timeit cp -a "$work/$2" "$work/$2.x") "$2"
    else
        set -- $(timeit "$bench" copy "$work/$2" "$work/$2.x") "$2"
        sed 's/^/    /' "$work/out" >&2
        if [ "$3" = big ]; then
            cmp -s "$work/big" "$work/big.x" || echo "MISMATCH in big copy" >&2
        else
            diff -r "$work/tree" "$work/tree.x" >/dev/null || echo "MISMATCH in tree copy" >&2
        fi
    fi
    rm -rf "$work/$3.x"
    sync
    echo "$1 $2"
}

# Two rounds, cp first in the first and dk first in the second, each from a
# synced disk; times without and with the final sync (the data on the disk).
copy_rounds() { # what
    what=$1
    for round in 1 2; do
        sync
        if [ $round = 1 ]; then
            set -- $(copy_once cp $what) $(copy_once dk $what)
            tc=$1 tcs=$2 td=$3 tds=$4
        else
            set -- $(copy_once dk $what) $(copy_once cp $what)
            td=$1 tds=$2 tc=$3 tcs=$4
        fi
        echo "$what round $round: cp -a ${tc}s ($(rate "$tc") MiB/s), +sync ${tcs}s;" \
             "dk ${td}s ($(rate "$td") MiB/s), +sync ${tds}s;" \
             "dk/cp throughput $(echo "scale=3; $tc / $td" | bc), with sync $(echo "scale=3; $tcs / $tds" | bc)"
    done
}

# Only one data set at a time, so that the source and one copy fit in the cache.
echo "making one file of $mib MiB"
head -c $((mib * 1048576)) /dev/urandom > "$work/big"
sync
cat "$work/big" > /dev/null
copy_rounds big

echo "making a tree of $files files from it"
mkdir -p "$work/tree"
(cd "$work/tree" && split -n "$files" -a 5 -d "$work/big" part.)
rm "$work/big"
i=0
for f in "$work/tree"/part.*; do
    d="$work/tree/d$((i % 100))"
    mkdir -p "$d"
    mv "$f" "$d/"
    i=$((i + 1))
done
sync
find "$work/tree" -type f -exec cat {} + > /dev/null
copy_rounds tree
rm -rf "$work/tree"

echo "making a tree of $delfiles files to delete"
mkdir -p "$work/del"
n=0
while [ $n -lt $((delfiles / 1000)) ]; do
    mkdir -p "$work/del/d$n"
    (cd "$work/del/d$n" && seq -f "f%04g" 1 1000 | xargs touch)
    n=$((n + 1))
done
for round in 1 2; do
    cp -a "$work/del" "$work/del.rm"
    cp -a "$work/del" "$work/del.dk"
    sync
    # rm first in the first round, dk first in the second.
    if [ $round = 1 ]; then
        set -- $(timeit rm -rf "$work/del.rm")
        tr=$1 trs=$2
        set -- $(timeit "$bench" delete "$work/del.dk")
        td=$1 tds=$2
        sed 's/^/    /' "$work/out"
    else
        set -- $(timeit "$bench" delete "$work/del.dk")
        td=$1 tds=$2
        sed 's/^/    /' "$work/out"
        set -- $(timeit rm -rf "$work/del.rm")
        tr=$1 trs=$2
    fi
    [ -e "$work/del.dk" ] && echo "dk left files behind"
    echo "delete $delfiles files round $round: rm -rf ${tr}s, +sync ${trs}s; dk ${td}s, +sync ${tds}s;" \
         "dk/rm time $(echo "scale=3; $td / $tr" | bc), with sync $(echo "scale=3; $tds / $trs" | bc)"
done
rm -rf "$work"
