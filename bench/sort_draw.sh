#!/usr/bin/env bash
# Sorting and drawing 4096 entries in each sort mode against `ls -l --sort`.
# Needs a timing tool that pairs two commands (hyperfine is used when present).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build-bench}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDK_TESTS=OFF -DDK_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target panel_bench >/dev/null
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for i in $(seq 1 4096); do printf '%*s' $((i % 977)) '' > "$dir/f$(( (i * 7919) % 100000 )).e$((i % 13))"; done
touch -d '2001-01-01' "$dir"/f1*
declare -A lsflag=([0]="" [1]="--sort=extension" [2]="--sort=time" [3]="--sort=size" [4]="--sort=none"
                   [5]="-r" [6]="--sort=extension -r" [7]="--sort=time -r" [8]="--sort=size -r")
for mode in 0 1 2 3 4 5 6 7 8; do
  echo "== mode $mode vs ls -l ${lsflag[$mode]}"
  hyperfine -N --warmup 3 -r 20 "$build/panel_bench $dir $mode" "ls -l ${lsflag[$mode]} $dir" 2>/dev/null \
    | grep -E 'Time|±|faster|slower' || true
done
