#!/usr/bin/env bash
# Builds dk (release) and runs it; arguments go to dk.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDK_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target dk
exec build/dk "$@"
