#!/bin/sh
# Copy and delete figures of dk's file engine against cp -a and rm -rf.
# Usage: bench/fileops_bench.sh [WORKDIR] [TREE_MIB] [FILES] [DELETE_FILES]
# Defaults: /tmp/dk_fileops_bench, 2048 MiB in 10000 files (and one file
# of the same size), 100000 files to delete. Needs about 4 x TREE_MIB free.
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

echo "making one file of $mib MiB and a tree of $files files"
head -c $((mib * 1048576)) /dev/urandom > "$work/big"
mkdir -p "$work/tree"
(cd "$work/tree" && split -n "$files" -a 5 -d "$work/big" part.)
i=0
for f in "$work/tree"/part.*; do
    d="$work/tree/d$((i % 100))"
    mkdir -p "$d"
    mv "$f" "$d/"
    i=$((i + 1))
done
cat "$work/big" > /dev/null
find "$work/tree" -type f -exec cat {} + > /dev/null

timeit() { # prints seconds of a command; its output goes to $work/out
    s=$(date +%s.%N)
    "$@" >"$work/out"
    e=$(date +%s.%N)
    echo "$e - $s" | bc
}
rate() { echo "scale=1; $mib / $1" | bc; }

for what in big tree; do
    sync
    tc=$(timeit cp -a "$work/$what" "$work/$what.cp")
    sync
    td=$(timeit "$bench" copy "$work/$what" "$work/$what.dk")
    cat "$work/out"
    cmp -s "$work/big" "$work/big.dk" || [ "$what" = tree ] || echo "MISMATCH in big copy"
    [ "$what" = big ] || diff -r "$work/tree" "$work/tree.dk" >/dev/null || echo "MISMATCH in tree copy"
    echo "$what: cp -a ${tc}s ($(rate "$tc") MiB/s)  dk ${td}s ($(rate "$td") MiB/s)  dk/cp throughput $(echo "scale=3; $tc / $td" | bc)"
    rm -rf "$work/$what.cp" "$work/$what.dk"
    sync
done
rm -rf "$work/big" "$work/tree"

echo "making a tree of $delfiles files to delete"
mkdir -p "$work/del"
n=0
while [ $n -lt $((delfiles / 1000)) ]; do
    mkdir -p "$work/del/d$n"
    (cd "$work/del/d$n" && seq -f "f%04g" 1 1000 | xargs touch)
    n=$((n + 1))
done
cp -a "$work/del" "$work/del.rm"
cp -a "$work/del" "$work/del.dk"
sync
tr=$(timeit rm -rf "$work/del.rm")
sync
td=$(timeit "$bench" delete "$work/del.dk")
cat "$work/out"
[ -e "$work/del.dk" ] && echo "dk left files behind"
echo "delete $delfiles files: rm -rf ${tr}s  dk ${td}s  dk/rm time $(echo "scale=3; $td / $tr" | bc)"
rm -rf "$work"
