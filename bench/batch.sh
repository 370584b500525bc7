#!/usr/bin/env bash
# Batch runs side by side, in one run of this script: 200 PNGs of 1024x1024 and
# 1000 of 64x64, each through quorvel-batch with its default -j, with -j 1,
# through `mogrify -format dds` and through `xargs -P$(nproc) quorvel-batch`
# (and through an earlier quorvel-batch when BENCH_BASELINE names one). Every
# tool must write every texture; the outputs of -j default, -j 1 and xargs must
# be the same bytes. Prints a Markdown table, also written to bench/batch-results.md.
# BENCH_ROUNDS=N (default 3) rounds, the tools taking turns; medians are shown.
#
# Usage: bench/batch.sh [build-dir]        (default: build/ of the checkout)
# BENCH_LARGE=N, BENCH_SMALL=N override the number of files of each set.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$here/build}")"
large="${BENCH_LARGE:-200}"
small="${BENCH_SMALL:-1000}"
baseline="${BENCH_BASELINE:-}"
"$here/scripts/setup.sh" --tests
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target quorvel-batch -j "${BENCH_JOBS:-2}" >/dev/null
batch="$build/quorvel-batch"
mogrify="$(command -v mogrify-im6.q16 || command -v mogrify)"
cores=$(nproc)
LOAD_AT_START=$(cut -d" " -f1-3 /proc/loadavg)

work="$build/bench-batch"
rm -rf "$work"
mkdir -p "$work/large" "$work/small" "$work/runtime"
chmod 700 "$work/runtime"
# A private lock folder: a window of quorvel on the machine must not hold the batches.
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/runtime/config"

/usr/bin/python3 - "$work" "$large" "$small" <<'PY'
import sys
import numpy as np
from PIL import Image
work, large, small = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = np.random.default_rng(7)
for folder, n, size in (("large", large, 1024), ("small", small, 64)):
    y, x = np.mgrid[0:size, 0:size].astype(np.float32) / (size - 1)
    for i in range(n):
        a, b, c = rng.uniform(0.2, 0.8, 3)
        img = np.stack([a + 0.3 * (x - 0.5), b + 0.3 * (y - 0.5), c + 0.2 * np.sin(6.28 * (x + y))], axis=-1)
        img = img + rng.normal(0.0, 0.02, img.shape)
        Image.fromarray((np.clip(img, 0, 1) * 255).astype(np.uint8), "RGB").save(f"{work}/{folder}/f{i:04d}.png")
PY

# Runs a command; sets took (seconds, from its start to the moment wait returns),
# peak (KiB: the largest single process, from wait4) and total (KiB: the most
# that its processes held at once, sampled every 20 ms beside it).
measure() {
  local start end stats sampler
  stats="$work/time.out"
  start=$(date +%s.%N)
  setsid /usr/bin/time -f '%M' -o "$stats" "$@" &
  local pid=$!
  echo 0 >"$work/total.out"
  (
    most=0
    while kill -0 "$pid" 2>/dev/null; do
      sum=$(ps -o rss= -s "$pid" 2>/dev/null | awk '{ s += $1 } END { print s + 0 }')
      [ "$sum" -gt "$most" ] && most=$sum && echo "$most" >"$work/total.out"
      sleep 0.02
    done
  ) &
  sampler=$!
  wait "$pid"
  end=$(date +%s.%N)
  wait "$sampler"
  took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  peak=$(tail -1 "$stats")
  total=$(cat "$work/total.out")
}

# Each tool runs BENCH_ROUNDS times (default 3), the tools of a set taking
# turns in every round, so that a change of the machine's load meets them all;
# the table gives the median time and the most memory of the rounds.
rounds="${BENCH_ROUNDS:-3}"
declare -A took_of peak_of total_of times_of
rows=()
run() { # set name command...
  local set=$1 name=$2; shift 2
  local out="$work/out-$set-${name//[^A-Za-z0-9]/_}"
  rm -rf "$out"
  mkdir -p "$out"
  (cd "$work/$set" && measure "${@//@OUT@/$out}" && echo "$took $peak $total" >"$out.stats")
  read -r t p s <"$out.stats"
  local count
  count=$(find "$out" -name '*.dds' | wc -l)
  local want=$([ "$set" = large ] && echo "$large" || echo "$small")
  [ "$count" -eq "$want" ] || { echo "bench: $name wrote $count of $want files" >&2; exit 1; }
  times_of["$set/$name"]="${times_of[$set/$name]:-} $t"
  [ "${peak_of[$set/$name]:-0}" -gt "$p" ] || peak_of["$set/$name"]=$p
  [ "${total_of[$set/$name]:-0}" -gt "$s" ] || total_of["$set/$name"]=$s
  took_of["$set/$name"]=$(tr ' ' '\n' <<<"${times_of[$set/$name]}" | sed '/^$/d' | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
  local row="$set|$name|$out"
  [[ " ${rows[*]} " == *" $row "* ]] || rows+=("$row")
}

round_loads=()
for round in $(seq "$rounds"); do
round_loads+=("$(cut -d' ' -f1 /proc/loadavg)")
for set in large small; do
  n=$([ "$set" = large ] && echo "$large" || echo "$small")
  chunk=$(( (n + cores - 1) / cores ))
  run "$set" "quorvel-batch -j default" sh -c "exec '$batch' -q -o '@OUT@' ./*.png"
  run "$set" "quorvel-batch -j 1" sh -c "exec '$batch' -q -j 1 -o '@OUT@' ./*.png"
  run "$set" "xargs -P$cores quorvel-batch" sh -c "ls ./*.png | xargs -P$cores -n$chunk '$batch' -q -o '@OUT@'"
  run "$set" "mogrify -format dds" sh -c "exec '$mogrify' -path '@OUT@' -format dds -define dds:compression=dxt1 ./*.png"
  if [ -n "$baseline" ]; then
    run "$set" "earlier quorvel-batch" sh -c "exec '$baseline' -q -o '@OUT@' ./*.png"
  fi
done
done

# The bytes of the three quorvel-batch runs of each set must be the same.
for set in large small; do
  ref=""
  for row in "${rows[@]}"; do
    IFS='|' read -r s name out <<<"$row"
    [ "$s" = "$set" ] || continue
    case $name in quorvel-batch*|xargs*) ;; *) continue ;; esac
    if [ -z "$ref" ]; then ref=$out; continue; fi
    diff -rq "$ref" "$out" >/dev/null || { echo "bench: $name wrote other bytes than the first run" >&2; exit 1; }
  done
done

{
  echo "Machine: $cores cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1);" \
       "load average at start $LOAD_AT_START, at the end $(cut -d' ' -f1-3 /proc/loadavg)." \
       "Median of $rounds rounds, the tools taking turns in each; 1-minute load average as each round began: ${round_loads[*]}."
  echo
  echo "| Files | Tool | Time (s) | Rounds (s) | ms per file | × -j 1 | Largest process (MiB) | All processes (MiB) |"
  echo "|---|---|---:|---:|---:|---:|---:|---:|"
  for row in "${rows[@]}"; do
    IFS='|' read -r set name out <<<"$row"
    n=$([ "$set" = large ] && echo "$large x 1024x1024" || echo "$small x 64x64")
    files=$([ "$set" = large ] && echo "$large" || echo "$small")
    awk -v f="$n" -v n="$name" -v s="${took_of[$set/$name]}" -v one="${took_of[$set/quorvel-batch -j 1]}" -v c="$files" \
        -v p="${peak_of[$set/$name]}" -v t="${total_of[$set/$name]}" -v r="${times_of[$set/$name]}" \
      'BEGIN { k = split(r, v, " "); all = ""; for (i = 1; i <= k; ++i) all = all (i > 1 ? ", " : "") sprintf("%.2f", v[i])
               printf "| %s | %s | %.2f | %s | %.2f | %.2f | %.0f | %.0f |\n", f, n, s, all, 1000 * s / c, s / one, p / 1024, t / 1024 }'
  done
  echo
  awk -v d="${took_of[large/quorvel-batch -j default]}" -v one="${took_of[large/quorvel-batch -j 1]}" \
      -v x="${took_of[large/xargs -P$cores quorvel-batch]}" 'BEGIN {
    printf "- %s x 1024x1024, -j default / -j 1 = %.3f (target at most 0.25 on 15 cores): %s\n", "'"$large"'", d / one, (d <= 0.25 * one ? "met" : "NOT met")
    printf "- %s x 1024x1024, xargs -P'"$cores"' / -j 1 = %.3f (target at most 0.3): %s\n", "'"$large"'", x / one, (x <= 0.3 * one ? "met" : "NOT met") }'
  if [ -n "$baseline" ]; then
    awk -v d="${took_of[small/quorvel-batch -j default]}" -v b="${took_of[small/earlier quorvel-batch]}" 'BEGIN {
      printf "- %s x 64x64, -j default / earlier quorvel-batch = %.3f (target at most 0.5): %s\n", "'"$small"'", d / b, (d <= 0.5 * b ? "met" : "NOT met") }'
  fi
} | tee "$here/bench/batch-results.md"
