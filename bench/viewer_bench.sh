#!/bin/sh
# Viewer benchmark, run on demand (not part of the tests):
#   - dk /V, End, quit on a 1 MiB text file and on a 16 GiB sparse file (the
#     ratio should be near 1: no work grows with the file), and on a 2 GiB
#     text file against `less +G`;
#   - dk /V, F7 search for a string near the end of the 2 GiB file, against
#     `grep -c -F -i` of the same string.
# Each figure is the median wall time of RUNS whole-process runs (start to
# exit, in a pseudo-terminal of 80x25), after one warm-up run.
#
#   bench/viewer_bench.sh [path/to/dk]      (default build/dk)
# Environment: RUNS (default 5), BENCH_DIR (default a new folder in /tmp).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dk=$(cd "$(dirname "${1:-build/dk}")" && pwd)/$(basename "${1:-build/dk}")
runs=${RUNS:-5}
dir=${BENCH_DIR:-$(mktemp -d /tmp/dk_viewer_bench.XXXXXX)}
mkdir -p "$dir/home"
export BENCH_HOME="$dir/home"
trap 'rm -rf "$dir"' EXIT
drive="python3 $here/viewer_drive.py"

# median of RUNS timings of a command (one warm-up first)
median() {
    "$@" > /dev/null
    i=0
    while [ $i -lt "$runs" ]; do "$@"; i=$((i + 1)); done | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

timed() {
    python3 -c 'import subprocess,sys,time; t=time.monotonic(); subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, env={"LC_ALL":"C","PATH":"/usr/bin:/bin"}); print("%.4f" % (time.monotonic()-t))' "$@"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

text_file() { # path MiB: lines of text, a line to search near the end, the end marker
    python3 - "$1" "$2" <<'EOF'
import sys
line = b"the quick brown fox jumps over the lazy dog, 0123456789 abcdefghij\n"
chunk = line * ((1 << 20) // len(line))
with open(sys.argv[1], "wb") as f:
    for _ in range(int(sys.argv[2])):
        f.write(chunk)
    f.write(b"xx NEEDLE_NEAR_END_42 xx\n" + line * 100 + b"#THE_END_MARKER#\n")
EOF
}

text_file "$dir/small.txt" 1
echo "dk /V + End + quit, 1 MiB text:        $(median $drive dk-end "$dk" "$dir/small.txt") s" | tee "$dir/out"
small=$(awk '{print $(NF-1)}' "$dir/out")

free_gb=$(df -Pk "$dir" | awk 'NR==2 {print int($4 / 1048576)}')
if [ "$free_gb" -lt 10 ]; then
    echo "only $free_gb GB free in $dir: the 16 GiB and 2 GiB runs are skipped"
    exit 0
fi

truncate -s 16G "$dir/sparse.bin"
printf '\n#THE_END_MARKER#\n' >> "$dir/sparse.bin"
sparse=$(median $drive dk-end "$dk" "$dir/sparse.bin")
echo "dk /V + End + quit, 16 GiB sparse:     $sparse s  (ratio to 1 MiB: $(ratio "$sparse" "$small"))"

text_file "$dir/big.txt" 2048
big=$(median $drive dk-end "$dk" "$dir/big.txt")
less=$(median $drive less-end "$dir/big.txt")
echo "dk /V + End + quit, 2 GiB text:        $big s"
echo "less +G + quit, 2 GiB text:            $less s  (dk / less: $(ratio "$big" "$less"))"
lessn=$(median $drive less-n-end "$dir/big.txt")
echo "less -n +G + quit, 2 GiB text:         $lessn s  (dk / less -n: $(ratio "$big" "$lessn"))"

search=$(median $drive dk-search "$dk" "$dir/big.txt" needle_near_end_42)
grep=$(median timed grep -c -F -i needle_near_end_42 "$dir/big.txt")
echo "dk /V + search near the end, 2 GiB:    $search s"
echo "grep -c -F -i, 2 GiB:                  $grep s  (dk / grep: $(ratio "$search" "$grep"))"
