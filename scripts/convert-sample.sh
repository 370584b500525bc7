#!/usr/bin/env bash
# The main job: builds quorvel and converts the bundled sample PNG into a DDS.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVEL_BUILD_DIR:-$here/build}"
"$here/scripts/build.sh"
out="$here/out"
mkdir -p "$out"
"$build/quorvel" -i "$here/assets/sample.png" -o "$out"
echo "Wrote $out/sample.dds"
