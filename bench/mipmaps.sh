#!/usr/bin/env bash
# The time of building a mipmap chain at 1024x1024 and 4096x4096, on the
# bench's photo-like pictures:
#   - DevIL's iluBuildMipmaps and our chain with each filter in linear light,
#     in one process on the same pixels (build/bench/quorvel_bench_mipmaps);
#   - ImageMagick's and nvcompress's chains, as the time a full chain adds to
#     an uncompressed DDS without one (hyperfine medians; their filters run on
#     one core here, and the extra levels' 1/3 more output is in their figure);
#   - peak memory (/usr/bin/time %M) of a quorvel conversion with DevIL's chain
#     and with each of ours, and the size of one level-0 copy.
# Usage: bench/mipmaps.sh [build-dir]     BENCH_RUNS=N (default 7), BENCH_SIZES="1024 4096"
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$here/build}")"
runs="${BENCH_RUNS:-7}"
cmake --build "$build" --target quorvel quorvel_bench_mipmaps -j "${BENCH_JOBS:-2}" >/dev/null
magick="$(command -v convert-im6.q16 || true)"
[ -n "$magick" ] || magick="$(command -v convert)"
nvcompress="$(command -v nvcompress)"

work="$build/bench-mipmaps"
rm -rf "$work/out" "$work/json"
mkdir -p "$work/img" "$work/out" "$work/json" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/runtime/config"
/usr/bin/python3 "$here/bench/make_images.py" "$work/img" >/dev/null

median() {  # hyperfine JSON -> median in ms
  /usr/bin/python3 -c 'import json,sys; print("%.1f" % (1000 * json.load(open(sys.argv[1]))["results"][0]["median"]))' "$1"
}
timed() {  # name command...
  local name="$1"; shift
  hyperfine -N --runs "$runs" --warmup 1 --export-json "$work/json/$name.json" -- "$*" >/dev/null 2>&1
  median "$work/json/$name.json"
}

echo "Machine: $(nproc) cores; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in ${BENCH_SIZES:-1024 4096}; do
  src="$work/img/photo_$size.png"
  echo
  echo "## ${size}x${size}"
  "$build/bench/quorvel_bench_mipmaps" time "$src" "$runs"
  im0=$(timed "im-none-$size" "$magick" "$src" -define dds:compression=none -define dds:mipmaps=0 "$work/out/im0.dds")
  im1=$(timed "im-full-$size" "$magick" "$src" -define dds:compression=none "$work/out/im1.dds")
  nv0=$(timed "nv-none-$size" "$nvcompress" -rgb -nomips "$src" "$work/out/nv0.dds")
  nv1=$(timed "nv-full-$size" "$nvcompress" -rgb "$src" "$work/out/nv1.dds")
  awk -v a="$im0" -v b="$im1" 'BEGIN { printf "imagemagick chain %.1f ms  (uncompressed DDS %.1f ms with the chain, %.1f ms without)\n", b - a, b, a }'
  awk -v a="$nv0" -v b="$nv1" 'BEGIN { printf "nvcompress chain  %.1f ms  (uncompressed DDS %.1f ms with the chain, %.1f ms without)\n", b - a, b, a }'
  echo "level-0 copy: $((size * size * 4 / 1024)) KiB"
  for filter in devil box triangle kaiser; do
    kib=$(/usr/bin/time -f %M "$build/quorvel" -q -i "$src" -o "$work/out" --mipmap-filter=$filter 2>&1 >/dev/null | tail -n 1)
    echo "quorvel --mipmap-filter=$filter: peak RSS $kib KiB"
  done
done
