#!/usr/bin/env bash
# The editor against vim -u NONE, both in an 80x25 pseudo-terminal:
#  1. load a 1,000,000-line (about 60 MB) file, go to its end, quit
#     (dk /E: Ctrl-PgDn, F10; vim: G, :q!) - wall time from start to exit;
#  2. the bytes sent to the terminal for one character typed inside a long line.
# RUNS (default 5) runs of each, alternating; medians are printed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build-bench}
runs=${RUNS:-5}

if ! command -v vim >/dev/null; then
  apt-get install -y vim >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y vim >/dev/null; }
fi
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDK_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target dk >/dev/null
g++ -O2 -std=c++20 -o "$build/editor_pty_bench" "$here/bench/editor_pty_bench.cpp" -lutil

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/home"
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" DK_DRIVES=""
unset DISPLAY WAYLAND_DISPLAY TMUX

big="$dir/big.txt"
awk 'BEGIN { for (i = 1; i < 1000000; i++)
               printf "line %07d: the quick brown fox jumps over the lazy dogs.\n", i
             print "LAST-LINE-MARKER" }' > "$big"
echo "file: $(wc -l < "$big") lines, $(stat -c %s "$big") bytes"

drive=$(tr / '\\' <<< "$big")
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

bench="$build/editor_pty_bench"
: > "$dir/dk.times"
: > "$dir/vim.times"
for i in $(seq 1 "$runs"); do
  "$bench" 'wait=line 0000001' 'quiet=100' 'send=\e[6;5~' 'wait=LAST-LINE-MARKER' 'send=\e[21~' exit \
    -- "$build/dk" /E "C:$drive" | sed -n 's/time_ms=//p' >> "$dir/dk.times"
  "$bench" 'wait=line 0000001' 'quiet=100' 'send=G' 'wait=LAST-LINE-MARKER' 'send=:q!\r' exit \
    -- vim -u NONE -N "$big" | sed -n 's/time_ms=//p' >> "$dir/vim.times"
done
echo "== open 1,000,000 lines, go to the end, quit ($runs runs, median ms; includes 100 ms of quiet before the key)"
echo "dk /E:       $(median < "$dir/dk.times")   [$(tr '\n' ' ' < "$dir/dk.times")]"
echo "vim -u NONE: $(median < "$dir/vim.times")   [$(tr '\n' ' ' < "$dir/vim.times")]"

long="$dir/long.txt"
awk 'BEGIN { for (i = 0; i < 40; i++) { s = ""; for (k = 0; k < 150; k++) s = s sprintf("%c", 97 + (i + k) % 26); print s } }' > "$long"
ldrive=$(tr / '\\' <<< "$long")
right=$(printf '\\e[C%.0s' $(seq 1 40))
echo "== bytes sent for one character typed at column 41 of a 150-character line"
"$bench" 'wait=abcdefghij' 'quiet=300' 'send=\e[B\e[B' "send=$right" 'quiet=300' mark 'send=X' 'quiet=300' \
  count=dk_bytes 'send=\e[21~' 'wait=unsaved' 'send=d' exit -- "$build/dk" /E "C:$ldrive" | grep bytes
"$bench" 'wait=abcdefghij' 'quiet=300' 'send=2j40|i' 'quiet=300' mark 'send=X' 'quiet=300' \
  count=vim_bytes 'send=\e:q!\r' exit -- vim -u NONE -N "$long" | grep bytes
