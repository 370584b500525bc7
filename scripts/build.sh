#!/usr/bin/env bash
# Configures and builds into build/ (or $QUORVEL_BUILD_DIR).
#   scripts/build.sh [target...]      every target when none is named
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVEL_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"
mkdir -p "$build"
log="$build/build.log"
if ! { cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       ninja -C "$build" -j"$(nproc)" "$@"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "build: failed; the whole log is $log" >&2
  exit 1
fi
