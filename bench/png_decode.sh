#!/usr/bin/env bash
# The PNG decoding benchmark: the decode stage, our reader against FreeImage's
# (build/bench/quorvel_png_decode), and whole conversions by quorvel against a
# baseline build and the bound program (bench/bound.cpp), interleaved, with
# peak memory and a byte comparison of the DDS files.
#   bench/png_decode.sh [build-dir] [baseline quorvel]
# Rounds: PNG_BENCH_ROUNDS (7). Pictures: 64, 1024, 4096 and 8192 RGB and RGBA.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
baseline="${2:-}"
rounds="${PNG_BENCH_ROUNDS:-7}"
work="$build/bench-png"
mkdir -p "$work/runtime" "$work/out/new" "$work/out/base" "$work/out/bound"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/runtime/config"
/usr/bin/python3 "$here/bench/make_png_cases.py" "$work"
files=()
for size in 1024 4096 8192; do files+=("$work/rgb_$size.png" "$work/rgba_$size.png"); done

echo "Load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Decode stage, medians of $rounds alternating rounds:"
"$build/bench/quorvel_png_decode" -n "$rounds" "${files[@]}"
[ -n "$baseline" ] || exit 0
files=("$work/rgb_64.png" "$work/rgba_64.png" "${files[@]}")  # 64 x 64: start-up

echo
echo "Whole conversions (quorvel -q -i file -o folder), medians of $rounds interleaved rounds:"
printf '%-12s %9s %9s %9s %8s %8s %9s %9s %9s  %s\n' file "base ms" "new ms" "bound ms" "new/base" "new/bnd" \
  "base MiB" "new MiB" "bnd MiB" "same DDS"
for f in "${files[@]}"; do
  name="$(basename "$f" .png)"
  /usr/bin/time -f %M -o "$work/rss.base" "$baseline" -q -i "$f" -o "$work/out/base" >/dev/null
  /usr/bin/time -f %M -o "$work/rss.new" "$build/quorvel" -q -i "$f" -o "$work/out/new" >/dev/null
  /usr/bin/time -f %M -o "$work/rss.bound" "$build/bench/quorvel_bound" "$f" "$work/out/bound/$name.dds" >/dev/null
  same=no
  cmp -s "$work/out/base/$name.dds" "$work/out/new/$name.dds" && cmp -s "$work/out/new/$name.dds" "$work/out/bound/$name.dds" &&
    same=yes
  /usr/bin/python3 "$here/bench/interleaved.py" "$rounds" "$work/$name.json" base \
    "base=$baseline -q -i $f -o $work/out/base" "new=$build/quorvel -q -i $f -o $work/out/new" \
    "bound=$build/bench/quorvel_bound $f $work/out/bound/$name.dds"
  /usr/bin/python3 - "$work/$name.json" "$name" "$(cat "$work/rss.base")" "$(cat "$work/rss.new")" \
    "$(cat "$work/rss.bound")" "$same" <<'PY'
import json, statistics, sys
r = json.load(open(sys.argv[1]))["tools"]
new_bound = statistics.median(a / b for a, b in zip(r["new"]["times_ms"], r["bound"]["times_ms"]))
print(f"{sys.argv[2]:<12} {r['base']['median_ms']:9.1f} {r['new']['median_ms']:9.1f} {r['bound']['median_ms']:9.1f} "
      f"{r['new']['paired_ratio']:8.3f} {new_bound:8.3f} {int(sys.argv[3]) / 1024:9.1f} {int(sys.argv[4]) / 1024:9.1f} "
      f"{int(sys.argv[5]) / 1024:9.1f}  {sys.argv[6]}")
PY
done
