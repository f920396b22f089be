#!/usr/bin/env bash
# Builds the fuzz targets with clang (build-fuzz/) and runs each from its seed
# corpus in fuzz/corpus/<target>/ for a fixed time, as many at once as there
# are cores. Stops with status 1 when any target finds an input that faults,
# printing the input.
#   scripts/fuzz.sh [seconds per target, default 20] [target ...]
# DK_FUZZ_SEED fixes libFuzzer's seed (the CI run uses one, so that a run can
# be repeated); without it every run explores from a new seed.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-20}
[ $# -gt 0 ] && shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do
    t=${f#fuzz/fuzz_}
    targets+=("${t%.cpp}")
  done
fi
cmake -S . -B build-fuzz -DDK_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g" -DDK_WERROR=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

out=build-fuzz/runs
rm -rf "$out"
mkdir -p "$out"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target: new inputs go to a scratch corpus, the seeds stay as they are.
run_one() {
  local t=$1
  mkdir -p "$out/$t.corpus"
  local seed=()
  [ -n "${DK_FUZZ_SEED:-}" ] && seed=(-seed="$DK_FUZZ_SEED")
  if build-fuzz/fuzz_"$t" "${seed[@]}" -max_total_time="$secs" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$out/$t-" "$out/$t.corpus" "fuzz/corpus/$t" >"$out/$t.log" 2>&1; then
    echo "$t: $(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$t.log") executions in ${secs} s"
  else
    touch "$out/$t.failed"
    echo "$t: FAILED"
    tail -n 60 "$out/$t.log"
    for a in "$out/$t"-*; do
      [ -f "$a" ] || continue
      echo "input $a (base64):"
      base64 "$a"
    done
    return 1
  fi
}

jobs_max=$(nproc)
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do sleep 1; done
  run_one "$t" >"$out/$t.report" 2>&1 &
done
wait
for t in "${targets[@]}"; do cat "$out/$t.report"; done
if compgen -G "$out/*.failed" >/dev/null; then exit 1; fi
