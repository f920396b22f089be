#!/usr/bin/env bash
# Installs a built tree into a staging prefix and runs the installed dk end
# to end. Usage: scripts/install_test.sh BUILD_DIR E2E_BINARY
set -euo pipefail
build=$1
e2e=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/usr" >/dev/null
DK_STAGED_PREFIX="$stage/usr" "$e2e" --gtest_filter='Installed.*'
