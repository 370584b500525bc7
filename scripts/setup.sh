#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: does nothing (quietly) when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build
  libgtest-dev libgmock-dev googletest
  qt6-base-dev libgl-dev
  libfreeimage-dev libdevil-dev
  libpng-dev libjpeg-dev zlib1g-dev libarchive-dev
  librsvg2-bin
  fonts-liberation fonts-dejavu-core fontconfig
  libnvtt-bin imagemagick python3 python3-pil python3-numpy
  clang libclang-rt-14-dev
  hyperfine time
  dpkg-dev groff-base
  xvfb xauth xdotool desktop-file-utils openbox
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
