#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian: any error or warning
# fails. Prints where the package is.
#   scripts/package-check.sh [build-dir]     (default build/ of the checkout, or
#                                             $QUORVEL_BUILD_DIR, as the tests use)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-${QUORVEL_BUILD_DIR:-$here/build}}")"
"$here/scripts/setup.sh" --tests
mkdir -p "$build"
log="$build/package.log"
if ! { cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       ninja -C "$build" -j"$(nproc)" &&
       (cd "$build" && rm -f ./*.deb && cpack -G DEB); } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "package-check: the package did not build; the whole log is $log" >&2
  exit 1
fi
deb="$(ls "$build"/*.deb)"
echo "package-check: $deb"
# The libraries the engine loads by name are in no binary's NEEDED entries;
# the package must still depend on them.
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libfreeimage3 libsquish0; do
  [[ "$depends" == *"$package"* ]] || { echo "package-check: Depends lacks $package: $depends" >&2; exit 1; }
done
# Errors and warnings fail (lintian's default --fail-on); info tags are shown too.
lintian --info --display-info --fail-on error,warning "$deb"
echo "package-check: lintian found no errors or warnings"
