#!/usr/bin/env bash
# dk against Midnight Commander (Debian package mc) on a 4096-entry directory:
# bytes for Down and PgDn and key latency at 80x25 and 132x50; then start-up to a
# full screen against `ls -l` of the directory.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build-bench}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDK_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target dk term_bench panel_bench >/dev/null
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for i in $(seq 1 4096); do : > "$dir/file$i.txt"; done
for size in "25 80" "50 132"; do
  set -- $size
  "$build/bench/term_bench" "$1" "$2" "$dir" "$build/dk"
  if command -v mc >/dev/null; then
    "$build/bench/term_bench" "$1" "$2" "$dir" mc --nosubshell --nocolor -u || true
  fi
done
echo "== start-up to a full screen (4096 entries) vs ls -l"
hyperfine -N --warmup 3 -r 20 "$build/bench/panel_bench $dir 0" "ls -l $dir" 2>/dev/null | grep -E 'Time|±|faster|slower' || true
