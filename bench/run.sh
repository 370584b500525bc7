#!/usr/bin/env bash
# Times quorvel against the bound program (bench/bound.cpp: only the work a
# conversion cannot skip), the floor program (bench/floor.cpp: the bare library
# calls), ImageMagick and NVIDIA Texture Tools on photo-like PNGs, 64 to 8192
# pixels a side, RGB and RGBA, in interleaved rounds. Prints one Markdown table
# (median time, paired ratio to the bound, peak memory, PSNR, whether the DDS
# is the bound's bytes) and the targets' verdicts, and puts them into
# bench/results.md between its run markers.
#
# Usage: bench/run.sh [build-dir]        (default: build/ of the checkout, RelWithDebInfo)
# BENCH_BASELINE=/path/to/quorvel  an earlier build, timed in the same rounds
#                                  (the 64x64 and peak memory targets compare with it)
# BENCH_RUNS=N        rounds of quorvel, the bound and the baseline at 1024 and up
# BENCH_SLOW_RUNS=K   rounds of the floor, ImageMagick and nvcompress (0 leaves them out)
# BENCH_START_ROUNDS=N  rounds at 64x64, where the time is start-up (default 200, every tool)
# BENCH_ONLY=REGEX    only the pictures whose name matches (photo_4096, photo_rgba_1024...);
#                     the table goes to standard output only, results.md is left alone
# BENCH_JOBS=N        the build's parallel jobs (default 6)
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$here/build}")"
"$here/scripts/setup.sh" --tests

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target quorvel quorvel_floor quorvel_bound -j "${BENCH_JOBS:-6}" >/dev/null

build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
case "$build_type" in
  Release|RelWithDebInfo) ;;
  *) echo "bench: warning: $build is a '$build_type' build; its timings say little" >&2 ;;
esac
if grep -Eq '^QUORVEL_(SANITIZE|TSAN):BOOL=ON' "$build/CMakeCache.txt"; then
  echo "bench: warning: $build is built with sanitizers; its timings say little" >&2
fi

quorvel="$build/quorvel"
floor="$build/bench/quorvel_floor"
bound="$build/bench/quorvel_bound"
baseline="${BENCH_BASELINE:-}"
[ -z "$baseline" ] || baseline="$(realpath "$baseline")"
# The real ImageMagick, not whatever wrapper may stand earlier on PATH.
magick="$(command -v convert-im6.q16 || true)"
[ -n "$magick" ] || magick=/usr/bin/convert
nvcompress="$(command -v nvcompress)"
needed=("$quorvel" "$floor" "$bound" "$magick" "$nvcompress")
[ -z "$baseline" ] || needed+=("$baseline")
for tool in "${needed[@]}"; do
  [ -x "$tool" ] || { echo "bench: missing $tool" >&2; exit 1; }
done

work="$build/bench-run"
rm -rf "$work/out" "$work/json" "$work/rss" "$work/notes"
mkdir -p "$work/img" "$work/json" "$work/rss" "$work/notes" "$work/runtime"
chmod 700 "$work/runtime"
# Core tools run every round, the slow ones only the first few at 1024 and up.
# quorvel-first: a start that finds no kept answer of the reader's check, as
# the first after an install or an upgrade of FreeImage does.
core=(quorvel quorvel-first bound)
[ -z "$baseline" ] || core+=(baseline)
slow=(floor imagemagick nvcompress)
for t in "${core[@]}" "${slow[@]}"; do mkdir -p "$work/out/$t"; done

# quorvel's single-instance guard lives in XDG_RUNTIME_DIR: a private one keeps
# another quorvel on the machine from turning our runs into silent no-ops.
export XDG_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$work/runtime/config"
# The reader check's kept answer: ours, written by the first (untimed) run.
export XDG_CACHE_HOME="$work/runtime/cache"
rm -rf "$XDG_CACHE_HOME"
# A file where the cache folder would be: quorvel-first can keep nothing.
: >"$work/no-cache"

echo "bench: making the pictures (once; the 8192 ones take a minute or two)" >&2
/usr/bin/python3 "$here/bench/make_images.py" "$work/img" --8192

start_rounds="${BENCH_START_ROUNDS:-200}"
# case, label, reference for PSNR, core rounds, slow rounds. At 8192 ImageMagick
# (about 40 s a file) and nvcompress (15 s) run twice: memory, then one timed run.
cases=(
  "photo_64|64x64 RGB|photo_64.png|$start_rounds|${BENCH_SLOW_RUNS:-$start_rounds}"
  "photo_rgba_64|64x64 RGBA|photo_rgba_64.png|$start_rounds|${BENCH_SLOW_RUNS:-$start_rounds}"
  "photo_1024|1024x1024 RGB|photo_1024.png|${BENCH_RUNS:-21}|${BENCH_SLOW_RUNS:-7}"
  "photo_rgba_1024|1024x1024 RGBA|photo_rgba_1024.png|${BENCH_RUNS:-21}|${BENCH_SLOW_RUNS:-7}"
  "photo16_2048|2048x2048 RGB16|photo16_2048_ref8.png|${BENCH_RUNS:-5}|${BENCH_SLOW_RUNS:-3}"
  "photo_4096|4096x4096 RGB|photo_4096.png|${BENCH_RUNS:-11}|${BENCH_SLOW_RUNS:-3}"
  "photo_rgba_4096|4096x4096 RGBA|photo_rgba_4096.png|${BENCH_RUNS:-11}|${BENCH_SLOW_RUNS:-3}"
  "photo_8192|8192x8192 RGB|photo_8192.png|${BENCH_RUNS:-7}|${BENCH_SLOW_RUNS:-1}"
  "photo_rgba_8192|8192x8192 RGBA|photo_rgba_8192.png|${BENCH_RUNS:-7}|${BENCH_SLOW_RUNS:-1}"
)

{
  quota="$(cat /sys/fs/cgroup/cpu.max 2>/dev/null || true)"
  case "$quota" in
    max*|"") quota="" ;;
    *) quota=" (CPU quota $(awk '{printf "%.1f", $1 / $2}' <<<"$quota") cores)" ;;
  esac
  echo "Machine: $(nproc) cores$quota, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1);" \
       "load average at start $(cut -d' ' -f1-3 /proc/loadavg). Build: $build_type."
  echo "Tools: quorvel $("$quorvel" -v 2>/dev/null | tail -1), $("$magick" -version | head -1 | cut -d' ' -f2-3)," \
       "$("$nvcompress" 2>&1 | head -1 | cut -d' ' -f1-4)${baseline:+; baseline $baseline}."
} >"$work/machine.txt"
: >"$work/cases.tsv"

env_for() {  # tool: its environment words, if any
  [ "$1" != quorvel-first ] || echo "XDG_CACHE_HOME='$work/no-cache'"
}
command_for() {  # tool, source, output dds
  case "$1" in
    quorvel|quorvel-first) echo "'$quorvel' -q -i '$2' -o '$(dirname "$3")'" ;;
    baseline) echo "'$baseline' -q -i '$2' -o '$(dirname "$3")'" ;;
    bound) echo "'$bound' '$2' '$3'" ;;
    floor) echo "'$floor' '$2' '$3'" ;;
    imagemagick) echo "'$magick' '$2' -define dds:compression=dxt1 '$3'" ;;
    nvcompress) echo "'$nvcompress' -fast -bc1 '$2' '$3'" ;;
  esac
}

for entry in "${cases[@]}"; do
  IFS='|' read -r case label reference rounds few <<<"$entry"
  if [ -n "${BENCH_ONLY:-}" ] && ! [[ "$case" =~ $BENCH_ONLY ]]; then continue; fi
  src="$work/img/$case.png"
  printf '%s\t%s\t%s\t%s\t%s\n' "$case" "$label" "$src" "$work/img/$reference" "$few" >>"$work/cases.tsv"
  tools=("${core[@]}")
  [ "$few" -eq 0 ] || tools+=("${slow[@]}")
  opts=(--warmup 0)
  cmds=()
  for t in "${tools[@]}"; do
    out="$work/out/$t/$case.dds"
    cmd="$(command_for "$t" "$src" "$out")"
    # Runs outside the timing (they are its warm-up too): peak memory, the
    # median of three for the tools compared by it, and proof that the tool
    # wrote its file.
    memory_runs=1
    case "$t" in quorvel|quorvel-first|baseline|bound) memory_runs=3 ;; esac
    for _ in $(seq "$memory_runs"); do
      rm -f "$out"
      eval "$(env_for "$t") /usr/bin/time -f %M -a -o '$work/rss/$case.$t' $cmd" >/dev/null 2>"$work/notes/$case.$t" || true
    done
    if [ ! -s "$out" ]; then
      echo "bench: $t wrote no $out ($(grep -v '^Command exited' "$work/notes/$case.$t" | head -1)); left out" >&2
      continue
    fi
    if [ "$t" = bound ]; then nvddsinfo "$out" >"$work/notes/$case.nvddsinfo" 2>&1 || true; fi
    case "$t" in floor|imagemagick|nvcompress) opts+=(--few "$t=$few") ;; esac
    cmds+=("$t=$(env_for "$t") $cmd")
  done
  # The bound declines what its reader does not take (16-bit, say): then the
  # rounds are paired with quorvel.
  reference_tool=bound
  [ -s "$work/out/bound/$case.dds" ] || reference_tool=quorvel
  echo "bench: timing $label, $rounds rounds (load average $(cut -d' ' -f1-3 /proc/loadavg))" >&2
  /usr/bin/python3 "$here/bench/interleaved.py" "${opts[@]}" "$rounds" "$work/json/$case.json" "$reference_tool" "${cmds[@]}"
done
echo "Load average at the end $(cut -d' ' -f1-3 /proc/loadavg)." >>"$work/machine.txt"

results="$here/bench/results.md"
[ -z "${BENCH_ONLY:-}" ] || results="$work/results-only.md"
/usr/bin/python3 "$here/bench/report.py" "$work" "$results"
