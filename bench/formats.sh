#!/usr/bin/env bash
# Our DDS block formats side by side with nvcompress, ImageMagick and DevIL's
# DXT1 in one run, on the bench's photo-like RGB and RGBA pictures: median
# time (hyperfine), peak memory (/usr/bin/time %M), PSNR of the top level's
# colour (the channels the format keeps) and of its alpha. Prints one
# Markdown table and puts it into bench/results.md between its format markers.
#
# Usage: bench/formats.sh [build-dir]          (default: build/ of the checkout)
# BENCH_RUNS=N timed runs per command (default 5 at 1024, 3 at 4096);
# BENCH_SIZES="1024 4096" the picture sizes (default both); BENCH_WARMUP=N untimed runs first (default 1);
# BENCH_SKIP=REGEX leaves out the tools whose names match at 4096 (the slowest take minutes there).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$here/build}")"
"$here/scripts/setup.sh" --tests
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target quorvel -j "${BENCH_JOBS:-2}" >/dev/null

quorvel="$build/quorvel"
magick="$(command -v convert-im6.q16 || true)"
[ -n "$magick" ] || magick=/usr/bin/convert
nvcompress="$(command -v nvcompress)"

work="$build/bench-formats"
# BENCH_KEEP=1 adds to the previous run's results (a second run for other sizes).
[ -n "${BENCH_KEEP:-}" ] || rm -rf "$work/out" "$work/json" "$work/rss" "$work/cases.tsv"
mkdir -p "$work/img" "$work/out" "$work/json" "$work/rss" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$work/runtime/config"
/usr/bin/python3 "$here/bench/make_images.py" "$work/img"

# name|command with SRC and OUT|pictures it applies to (rgb, rgba or both).
# ImageMagick runs with its default fit: its cluster fit (dds:cluster-fit=true)
# took over 13 CPU minutes for one 1024x1024 DXT1 here, too slow to time.
q() { echo "'$quorvel' -q -i SRC -o '$work/out' --filename-mask=OUTNAME $*"; }
tools=(
  "devil-dxt1|$(q)|both"
  "ours-bc1-fast|$(q --dds-format=bc1 --dds-quality=fast)|both"
  "ours-bc1-normal|$(q --dds-format=bc1)|both"
  "ours-bc1-best|$(q --dds-format=bc1 --dds-quality=best)|both"
  "ours-bc3-normal|$(q --dds-format=bc3)|rgba"
  "ours-bc4-normal|$(q --dds-format=bc4)|rgb"
  "ours-bc5-normal|$(q --dds-format=bc5)|rgb"
  "ours-bc7-fast|$(q --dds-format=bc7 --dds-quality=fast)|both"
  "ours-bc7-normal|$(q --dds-format=bc7)|both"
  "ours-bc7-best|$(q --dds-format=bc7 --dds-quality=best)|both"
  "nvcompress-fast-bc1|'$nvcompress' -fast -bc1 SRC OUT|both"
  "nvcompress-fast-bc3|'$nvcompress' -fast -bc3 SRC OUT|rgba"
  "nvcompress-bc3|'$nvcompress' -bc3 SRC OUT|rgba"
  "nvcompress-bc4|'$nvcompress' -bc4 SRC OUT|rgb"
  "nvcompress-bc5|'$nvcompress' -bc5 SRC OUT|rgb"
  "imagemagick-dxt1|'$magick' SRC -define dds:compression=dxt1 OUT|both"
  "imagemagick-dxt5|'$magick' SRC -define dds:compression=dxt5 OUT|rgba"
)

[ -n "${BENCH_KEEP:-}" ] || : >"$work/machine.txt"
{
  echo "Run of sizes ${BENCH_SIZES:-1024 4096}: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1);" \
       "load average at start $(cut -d' ' -f1-3 /proc/loadavg)."
} >>"$work/machine.txt"
touch "$work/cases.tsv"
for size in ${BENCH_SIZES:-1024 4096}; do
  runs="${BENCH_RUNS:-$([ "$size" -ge 4096 ] && echo 3 || echo 5)}"
  for kind in rgb rgba; do
    case="${kind}_$size"
    src="$work/img/photo_$size.png"
    [ "$kind" = rgba ] && src="$work/img/photo_rgba_$size.png"
    args=()
    for entry in "${tools[@]}"; do
      IFS='|' read -r name cmd applies <<<"$entry"
      [ "$applies" = both ] || [ "$applies" = "$kind" ] || continue
      if [ "$size" -ge 4096 ] && [ -n "${BENCH_SKIP:-}" ] && [[ "$name" =~ $BENCH_SKIP ]]; then continue; fi
      out="$work/out/$case.$name.dds"
      cmd="${cmd//OUTNAME/$case.$name.%ext%}"
      cmd="${cmd//SRC/$src}"
      cmd="${cmd//OUT/$out}"
      rm -f "$out"
      eval "/usr/bin/time -f %M -o '$work/rss/$case.$name' $cmd" >/dev/null 2>&1 || true
      if [ ! -s "$out" ]; then
        echo "bench: $name wrote no $out; left out" >&2
        continue
      fi
      printf '%s\t%s\t%s\t%s\n' "$case" "$name" "$src" "$out" >>"$work/cases.tsv"
      args+=(-n "$name" "$cmd")
    done
    echo "bench: timing $case" >&2
    hyperfine -N --style basic --warmup "${BENCH_WARMUP:-1}" --runs "$runs" --export-json "$work/json/$case.json" "${args[@]}" >&2
  done
done
echo "Load average at its end $(cut -d' ' -f1-3 /proc/loadavg)." >>"$work/machine.txt"
/usr/bin/python3 "$here/bench/formats_report.py" "$work" "$here/bench/results.md"
