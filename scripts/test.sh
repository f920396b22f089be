#!/usr/bin/env bash
# Builds everything with warnings as errors under ASan + UBSan and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The sources stay as .clang-format lays them out (scripts/format.sh formats them).
scripts/format.sh --check
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DDK_WERROR=ON -DDK_SANITIZE=ON >/dev/null
cmake --build build-test -j"$(nproc)"
# Leaks are reported; the suppressions name only what lives as long as the process.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-test && ctest --output-on-failure -j"$(nproc)" --timeout 300)
# Every fuzz target for a short while from its seeds (scripts/fuzz.sh SECONDS for longer runs).
DK_FUZZ_SEED=${DK_FUZZ_SEED:-1} scripts/fuzz.sh "${DK_FUZZ_SECONDS:-20}"
