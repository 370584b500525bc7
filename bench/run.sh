#!/usr/bin/env bash
# Times quorvel against ImageMagick, NVIDIA Texture Tools and our floor program
# (the bare library calls of a conversion) on photo-like PNGs, and prints one
# Markdown table: time, ratios, peak memory and PSNR. Also written to
# bench/results.md.
#
# Usage: bench/run.sh [build-dir]        (default: build/ of the checkout)
# BENCH_RUNS=N overrides the number of timed runs per command;
# BENCH_START_ROUNDS=N the rounds of the interleaved 64x64 start-up timing (default 200);
# BENCH_BASELINE=/path/to/quorvel adds another quorvel build (say, the previous
# one) to that timing; BENCH_JOBS=N the build's parallel jobs (default 2).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$here/build}")"
"$here/scripts/setup.sh" --tests

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target quorvel quorvel_floor -j "${BENCH_JOBS:-2}" >/dev/null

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
# The real ImageMagick, not whatever wrapper may stand earlier on PATH.
magick="$(command -v convert-im6.q16 || true)"
[ -n "$magick" ] || magick=/usr/bin/convert
nvcompress="$(command -v nvcompress)"
for tool in "$quorvel" "$floor" "$magick" "$nvcompress"; do
  [ -x "$tool" ] || { echo "bench: missing $tool" >&2; exit 1; }
done

work="$build/bench-run"
rm -rf "$work/out" "$work/json" "$work/rss"
mkdir -p "$work/img" "$work/json" "$work/rss" "$work/runtime"
chmod 700 "$work/runtime"
tools=(quorvel imagemagick nvcompress floor)
for t in "${tools[@]}"; do mkdir -p "$work/out/$t"; done

# quorvel's single-instance guard lives in XDG_RUNTIME_DIR: a private one keeps
# another quorvel on the machine from turning our runs into silent no-ops.
export XDG_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$work/runtime/config"

/usr/bin/python3 "$here/bench/make_images.py" "$work/img"

# case, label, source, reference for PSNR, timed runs
cases=(
  "photo_64|64x64 RGB8|photo_64.png|photo_64.png|20"
  "photo_1024|1024x1024 RGB8|photo_1024.png|photo_1024.png|5"
  "photo16_2048|2048x2048 RGB16|photo16_2048.png|photo16_2048_ref8.png|3"
  "photo_4096|4096x4096 RGB8|photo_4096.png|photo_4096.png|3"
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
       "$("$nvcompress" 2>&1 | head -1 | cut -d' ' -f1-4), hyperfine $(hyperfine --version | cut -d' ' -f2)."
} >"$work/machine.txt"
: >"$work/cases.tsv"

command_for() {  # tool, source, output dds
  case "$1" in
    quorvel) echo "'$quorvel' -q -i '$2' -o '$(dirname "$3")'" ;;
    imagemagick) echo "'$magick' '$2' -define dds:compression=dxt1 '$3'" ;;
    nvcompress) echo "'$nvcompress' -fast -bc1 '$2' '$3'" ;;
    floor) echo "'$floor' '$2' '$3'" ;;
  esac
}

for entry in "${cases[@]}"; do
  IFS='|' read -r case label source reference runs <<<"$entry"
  src="$work/img/$source"
  printf '%s\t%s\t%s\t%s\n' "$case" "$label" "$src" "$work/img/$reference" >>"$work/cases.tsv"
  args=()
  for t in "${tools[@]}"; do
    out="$work/out/$t/$case.dds"
    cmd="$(command_for "$t" "$src" "$out")"
    # One run outside the timing: peak memory, and proof that the tool wrote its file.
    rm -f "$out"
    eval "/usr/bin/time -f %M -o '$work/rss/$case.$t' $cmd" >/dev/null 2>&1 || true
    if [ ! -s "$out" ]; then
      echo "bench: $t wrote no $out; left out of the timing" >&2
      continue
    fi
    args+=(-n "$t" "$cmd")
  done
  echo "bench: timing $label" >&2
  hyperfine -N --style basic --warmup 1 --runs "${BENCH_RUNS:-$runs}" \
    --export-json "$work/json/$case.json" "${args[@]}" >&2
done

# Start-up: hyperfine's means at 64x64 move with the machine's load; runs
# interleaved round by round, paired with ImageMagick's, do not.
start_cmds=()
for t in quorvel imagemagick floor; do
  start_cmds+=("$t=$(command_for "$t" "$work/img/photo_64.png" "$work/out/$t/start_64.dds")")
done
if [ -n "${BENCH_BASELINE:-}" ]; then
  mkdir -p "$work/out/baseline"
  start_cmds+=("baseline='$BENCH_BASELINE' -q -i '$work/img/photo_64.png' -o '$work/out/baseline'")
fi
echo "bench: timing 64x64 start-up, interleaved" >&2
/usr/bin/python3 "$here/bench/interleaved.py" "${BENCH_START_ROUNDS:-200}" "$work/startup.json" imagemagick "${start_cmds[@]}"

/usr/bin/python3 "$here/bench/report.py" "$work" "$here/bench/results.md"
