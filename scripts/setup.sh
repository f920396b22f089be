#!/usr/bin/env bash
# Installs, by package name, whatever the build and the tests need and is missing.
set -euo pipefail
pkgs=(cmake g++ make pkg-config dpkg-dev file libgtest-dev libvterm-dev libutf8proc-dev tmux libx11-dev xvfb xclip desktop-file-utils e2fsprogs util-linux archivemount fuse3 sshfs openssh-server openssh-client rsync zip xz-utils zstd p7zip-full xorriso clang clang-format libclang-rt-dev zsh)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq || true
  $SUDO apt-get install -y -qq "${missing[@]}"
fi
