#!/usr/bin/env bash
# The main job: builds quorvel and converts the bundled sample PNG into a DDS,
# then says what happened. Exit status 0 only when out/sample.dds was written.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVEL_BUILD_DIR:-$here/build}"
"$here/scripts/build.sh" quorvel
out="$here/out"
target="$out/sample.dds"
mkdir -p "$out"
# quorvel's own exit status is always 0: what it wrote and printed tell.
before="$(mktemp)"
trap 'rm -f "$before" "$before.out"' EXIT
"$build/quorvel" -i "$here/assets/sample.png" -o "$out" | tee "$before.out"
if [ -f "$target" ] && [ -n "$(find "$target" -newer "$before" 2>/dev/null)" ]; then
  echo "Wrote $target"
elif [ ! -s "$before.out" ]; then
  echo "Nothing written: another copy of quorvel is running (one copy runs at a time); try again when it ends." >&2
  exit 1
else
  echo "Nothing written to $target: see the lines above." >&2
  exit 1
fi
