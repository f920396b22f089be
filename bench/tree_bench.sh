#!/usr/bin/env bash
# Tree scan of 20,020 directories holding 200,000 files against `find DIR -type d`,
# and the file finder's search against `find DIR -iname PATTERN`, in the same run.
# The fixture is made in memory (/dev/shm) when the host has it; BENCH_DIR overrides.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build-bench}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDK_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target dkcore >/dev/null
g++ -std=c++20 -O2 -I"$here" -o "$build/tree_bench" "$here/bench/tree_bench.cpp" \
    $(find "$build/CMakeFiles/dkcore.dir" -name '*.o') -lpthread -lrt
parent=${BENCH_DIR:-$( [ -w /dev/shm ] && echo /dev/shm || echo /tmp )}
dir=$(mktemp -d "$parent/dktreebench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
"$build/tree_bench" make "$dir/t"
echo "directories: $(find "$dir/t" -type d | wc -l)  files: $(find "$dir/t" -type f | wc -l)"
pattern='*9999.dat'
hyperfine -N --warmup 2 -r 10 "$build/tree_bench scan $dir/t" "find $dir/t -type d"
hyperfine -N --warmup 2 -r 10 "$build/tree_bench find $dir/t $pattern" "find $dir/t -iname $pattern"
