#!/usr/bin/env bash
# Listings with no entry cap: a 100,000-entry directory from start to a full
# screen against Midnight Commander and `ls -l`, memory per entry, and Down /
# PgDn in a 1,000,000-entry directory. Needs hyperfine; mc is used when there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build-bench}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDK_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target dk term_bench startup_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_dir() { # DIR COUNT: empty files f0000000 .. in DIR
  mkdir -p "$1"
  (cd "$1" && seq -f 'f%07g' 0 $(($2 - 1)) | xargs -r touch)
}
make_dir "$work/e0" 0
make_dir "$work/e100k" 100000
echo "== 100,000 entries: start to a full screen (5 runs each)"
for run in 1 2 3 4 5; do
  "$build/bench/startup_bench" 25 80 "$work/e100k" f0000000 "$build/dk"
  if command -v mc >/dev/null; then
    "$build/bench/startup_bench" 25 80 "$work/e100k" f0000000 mc --nosubshell --nocolor -u || true
  fi
done
hyperfine -N --warmup 2 -r 10 --style basic "ls -l $work/e100k" 2>/dev/null | grep -E 'Time|±' || true
echo "== memory per entry (resident, empty directory against 100,000 entries)"
a=$("$build/bench/startup_bench" 25 80 "$work/e0" 10Quit "$build/dk" | sed 's/.*resident \([0-9]*\).*/\1/')
b=$("$build/bench/startup_bench" 25 80 "$work/e100k" f0000000 "$build/dk" | sed 's/.*resident \([0-9]*\).*/\1/')
echo "dk: $a KiB empty, $b KiB with 100,000 entries: $(( (b - a) * 1024 / 100000 )) bytes per entry"
echo "== 1,000,000 entries: start, then Down / PgDn bytes and latency"
make_dir "$work/e1m" 1000000
"$build/bench/startup_bench" 25 80 "$work/e1m" f0000000 "$build/dk"
"$build/bench/term_bench" 25 80 "$work/e1m" "$build/dk"
