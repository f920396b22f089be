#!/usr/bin/env bash
# Builds the Debian package of dk (release build) in build-package/: dk_*.deb,
# installable with `apt install ./build-package/dk_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DDK_TESTS=OFF >/dev/null
cmake --build build-package -j"$(nproc)"
(cd build-package && cpack -G DEB)
ls build-package/dk_*.deb
