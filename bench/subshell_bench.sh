#!/usr/bin/env bash
# Enter to the first output line of a typed command, in an 80x25 pseudo-terminal:
# dk with the living shell (subshell=on, SHELL=bash) against each command in
# its own `sh -c` (subshell=off). The command is `echo $((6*7))y`, whose
# output "42y" cannot be confused with the echo of the line typed. For the
# living shell the first command (which starts the shell) is timed apart.
# RUNS (default 10) runs of each, alternating; medians are printed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build-bench}
runs=${RUNS:-10}

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDK_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target dk >/dev/null
g++ -O2 -std=c++20 -o "$build/editor_pty_bench" "$here/bench/editor_pty_bench.cpp" -lutil

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/home"
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" DK_DRIVES="" SHELL=/bin/bash
unset DISPLAY WAYLAND_DISPLAY TMUX
echo "subshell=on" > "$dir/on.ini"
echo "subshell=off" > "$dir/off.ini"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
one() { # ini, then the laps of three commands in a row
  "$build/editor_pty_bench" 'wait=Quit' 'quiet=200' \
    'send=echo $((6*7))y' 'quiet=100' clock 'send=\r' 'wait=42y' lap=first 'wait=\e[?1049h' 'quiet=200' \
    'send=echo $((6*7))y' 'quiet=100' clock 'send=\r' 'wait=42y' lap=second 'wait=\e[?1049h' 'quiet=200' \
    'send=echo $((6*7))y' 'quiet=100' clock 'send=\r' 'wait=42y' lap=third 'wait=\e[?1049h' 'quiet=200' \
    'send=\e[21~' 'quiet=200' 'send=\r' exit -- "$build/dk" "$1"
}
for i in $(seq 1 "$runs"); do
  for mode in on off; do
    one "$dir/$mode.ini" > "$dir/$mode.$i"
  done
done
for mode in on off; do
  for lap in first second third; do
    printf '%-4s %-7s %s ms\n' "$mode" "$lap" "$(cat "$dir"/$mode.* | sed -n "s/^$lap=//p" | median)"
  done
done
