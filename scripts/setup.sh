#!/usr/bin/env bash
# Installs the Debian packages a job needs. Idempotent: quiet when all are there.
#
#   scripts/setup.sh           what the build needs (convert-sample.sh, build.sh)
#   scripts/setup.sh --tests   also what the tests, sanitizers, fuzzing,
#                              benchmarks and the packaging check need
set -euo pipefail

BUILD_PACKAGES=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev libgl-dev
  libfreeimage-dev libdevil-dev libsquish-dev
  libpng-dev libjpeg-dev zlib1g-dev libarchive-dev libdeflate-dev
  librsvg2-bin
  dpkg-dev
)
TEST_PACKAGES=(
  libgtest-dev libgmock-dev googletest groff-base
  fonts-liberation fonts-dejavu-core fontconfig
  libnvtt-bin imagemagick python3 python3-pil python3-numpy
  clang libclang-rt-14-dev
  hyperfine time util-linux libisal-dev
  groff-base lintian
  xvfb xauth xdotool desktop-file-utils openbox x11-utils qt6-gtk-platformtheme
  parallel openssh-server openssh-client iproute2
)

packages=("${BUILD_PACKAGES[@]}")
case "${1:-}" in
  --tests) packages+=("${TEST_PACKAGES[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: missing packages ${missing[*]}; run as root or install sudo" >&2; exit 1; }
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
apt_get=("${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900)

# Refresh the package lists only when one of the packages is not in them.
for p in "${missing[@]}"; do
  if ! apt-cache show "$p" >/dev/null 2>&1; then
    echo "setup: updating the package lists"
    "${apt_get[@]}" update </dev/null
    break
  fi
done
echo "setup: installing ${missing[*]}"
# Progress shown: on a fresh machine this takes minutes.
"${apt_get[@]}" install -y --no-install-recommends "${missing[@]}" </dev/null
