#!/usr/bin/env bash
# Many small files: quorvel-batch over 1000 64x64 PNGs in one run, against 1000
# starts of quorvel and ImageMagick's mogrify over the same files. One run each,
# side by side; every tool must write all 1000 textures. Prints a Markdown table,
# also written to bench/batch-results.md.
#
# Usage: bench/batch.sh [build-dir]        (default: build/ of the checkout)
# BENCH_FILES=N overrides the number of files.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$here/build}")"
files="${BENCH_FILES:-1000}"
"$here/scripts/setup.sh" --tests
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target quorvel quorvel-batch -j "${BENCH_JOBS:-2}" >/dev/null
quorvel="$build/quorvel"
batch="$build/quorvel-batch"
mogrify="$(command -v mogrify-im6.q16 || command -v mogrify)"

work="$build/bench-batch"
rm -rf "$work"
mkdir -p "$work/img" "$work/runtime" "$work/out/batch" "$work/out/starts" "$work/out/mogrify"
chmod 700 "$work/runtime"
# A private lock folder: another quorvel on the machine must not drop our starts.
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/runtime/config"

/usr/bin/python3 - "$work/img" "$files" <<'PY'
import sys
import numpy as np
from PIL import Image
out, n = sys.argv[1], int(sys.argv[2])
rng = np.random.default_rng(7)
y, x = np.mgrid[0:64, 0:64].astype(np.float32) / 63.0
for i in range(n):
    a, b, c = rng.uniform(0.2, 0.8, 3)
    img = np.stack([a + 0.3 * (x - 0.5), b + 0.3 * (y - 0.5), c + 0.2 * np.sin(6.28 * (x + y))], axis=-1)
    img = img + rng.normal(0.0, 0.02, img.shape)
    Image.fromarray((np.clip(img, 0, 1) * 255).astype(np.uint8), "RGB").save(f"{out}/f{i:04d}.png")
PY

seconds() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(seconds)" 'BEGIN { printf "%.3f", b - a }'; }
declare -A took
cd "$work/img"

start=$(seconds)
"$batch" -q -o "$work/out/batch" ./*.png
took[batch]=$(since "$start")

start=$(seconds)
for f in ./*.png; do "$quorvel" -q -i "$work/img/${f#./}" -o "$work/out/starts"; done
took[starts]=$(since "$start")

start=$(seconds)
"$mogrify" -path "$work/out/mogrify" -format dds -define dds:compression=dxt1 ./*.png
took[mogrify]=$(since "$start")

for t in batch starts mogrify; do
  written=$(find "$work/out/$t" -name '*.dds' | wc -l)
  [ "$written" -eq "$files" ] || { echo "bench: $t wrote $written of $files files" >&2; exit 1; }
done

{
  echo "Machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1);" \
       "load average at start $(cut -d' ' -f1-3 /proc/loadavg). One run each, $files files of 64x64 RGB."
  echo
  echo "| Tool | Time (s) | ms per file | × quorvel-batch |"
  echo "|---|---:|---:|---:|"
  for t in batch starts mogrify; do
    case $t in
      batch) name="quorvel-batch -o out *.png" ;;
      starts) name="$files starts of quorvel -q -i f -o out" ;;
      mogrify) name="mogrify -format dds (DXT1)" ;;
    esac
    awk -v n="$name" -v s="${took[$t]}" -v b="${took[batch]}" -v f="$files" \
      'BEGIN { printf "| %s | %.2f | %.2f | %.2f |\n", n, s, 1000 * s / f, s / b }'
  done
  echo
  awk -v b="${took[batch]}" -v s="${took[starts]}" -v m="${took[mogrify]}" 'BEGIN {
    printf "- quorvel-batch / %s starts = %.3f (target at most 0.2): %s\n", "'"$files"'", b / s, (b <= 0.2 * s ? "met" : "NOT met")
    printf "- quorvel-batch / mogrify = %.3f (target at most 1.0): %s\n", b / m, (b <= m ? "met" : "NOT met") }'
} | tee "$here/bench/batch-results.md"
