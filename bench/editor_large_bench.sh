#!/usr/bin/env bash
# A large log in the editor against vim -u NONE, both in an 80x25 pseudo-terminal:
# open a SIZE_MB (default 500) megabyte log, go to its last line, quit
# (dk /E: Ctrl-PgDn, F10; vim: G, :q!). Wall time from start to exit and the
# peak resident memory of the editor (GNU time's maximum resident set size),
# RUNS (default 3) runs of each, alternating; medians are printed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build-bench}
runs=${RUNS:-3}
size_mb=${SIZE_MB:-500}

for tool in vim:vim time:/usr/bin/time; do
  if ! command -v "${tool#*:}" >/dev/null; then
    apt-get install -y "${tool%%:*}" >/dev/null 2>&1 ||
      { apt-get update >/dev/null && apt-get install -y "${tool%%:*}" >/dev/null; }
  fi
done
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDK_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target dk >/dev/null
g++ -O2 -std=c++20 -o "$build/editor_pty_bench" "$here/bench/editor_pty_bench.cpp" -lutil

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/home"
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" DK_DRIVES=""
unset DISPLAY WAYLAND_DISPLAY TMUX

log="$dir/big.log"
awk -v bytes=$((size_mb * 1000000)) 'BEGIN {
  n = 0
  while (n < bytes) {
    line = sprintf("2026-12-13T%02d:%02d:%02d.%03d INFO [worker-%d] request %09d served in %d ms from 10.0.%d.%d",
                   (NR / 3600000) % 24, (NR / 60000) % 60, (NR / 1000) % 60, NR % 1000,
                   NR % 16, NR, NR % 997, NR % 256, NR % 251)
    print line; n += length(line) + 1; NR++
  }
  print "LAST-LINE-MARKER"
}' > "$log"
echo "file: $(wc -l < "$log") lines, $(stat -c %s "$log") bytes"

drive=$(tr / '\\' <<< "$log")
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
bench="$build/editor_pty_bench"
# One run: prints "<ms> <peak KB>".
run() {
  /usr/bin/time -f 'peak_kb=%M' -o "$dir/time.out" "$bench" "$@" > "$dir/run.out"
  echo "$(sed -n 's/time_ms=//p' "$dir/run.out") $(sed -n 's/peak_kb=//p' "$dir/time.out")"
}
: > "$dir/dk"
: > "$dir/vim"
for i in $(seq 1 "$runs"); do
  run 'wait=request 000000001' 'send=\e[6;5~' 'wait=LAST-LINE-MARKER' 'send=\e[21~' exit \
    -- "$build/dk" /E "C:$drive" >> "$dir/dk"
  run 'wait=request 000000001' 'send=G' 'wait=LAST-LINE-MARKER' 'send=:q!\r' exit \
    -- vim -u NONE -N -n "$log" >> "$dir/vim"
done
bytes=$(stat -c %s "$log")
echo "== open a ${size_mb} MB log, go to its last line, quit ($runs runs, median)"
for who in dk vim; do
  ms=$(cut -d' ' -f1 < "$dir/$who" | median)
  kb=$(cut -d' ' -f2 < "$dir/$who" | median)
  printf '%-4s %8s ms  peak %8s KB  (%.2f x the file)   runs: %s\n' "$who" "$ms" "$kb" \
    "$(echo "$kb * 1024 / $bytes" | bc -l)" "$(tr '\n' ';' < "$dir/$who")"
done
