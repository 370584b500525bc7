#!/usr/bin/env bash
# The PNG decoding benchmark: the decode stage, our reader against FreeImage's
# (build/bench/quorvel_png_decode), and whole conversions by quorvel against a
# baseline build and the bound program (bench/bound.cpp), interleaved, with
# peak memory and a byte comparison of the DDS files.
#   bench/png_decode.sh [build-dir] [baseline quorvel]
# Rounds: PNG_BENCH_ROUNDS (7). Pictures: 64, 1024, 4096 and 8192 RGB and RGBA,
# and the same at 1024 and 4096 interlaced (Adam7, written by ImageMagick).
# PNG_BENCH_SIZES picks sizes ("1024 4096"), PNG_BENCH_KINDS "plain", "adam7" or both.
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
sizes="${PNG_BENCH_SIZES:-1024 4096 8192}"
kinds="${PNG_BENCH_KINDS:-plain adam7}"
for size in 64 1024 4096; do
  [ -e "$work/rgb_adam7_$size.png" ] || /usr/bin/convert "$work/rgb_$size.png" -interlace PNG "PNG24:$work/rgb_adam7_$size.png"
  [ -e "$work/rgba_adam7_$size.png" ] || /usr/bin/convert "$work/rgba_$size.png" -interlace PNG "PNG32:$work/rgba_adam7_$size.png"
done
# $1: the sizes; the pictures of every kind asked for.
pictures() {
  for size in $1; do
    case " $kinds " in *" plain "*) echo "$work/rgb_$size.png" "$work/rgba_$size.png" ;; esac
    case " $kinds " in *" adam7 "*) [ -e "$work/rgb_adam7_$size.png" ] && echo "$work/rgb_adam7_$size.png" "$work/rgba_adam7_$size.png" ;; esac
  done
  return 0
}
read -r -a files <<<"$(pictures "$sizes" | tr '\n' ' ')"

echo "Load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Decode stage, medians of $rounds alternating rounds:"
"$build/bench/quorvel_png_decode" -n "$rounds" "${files[@]}"
[ -n "$baseline" ] || exit 0
read -r -a files <<<"$(pictures "64 $sizes" | tr '\n' ' ')"  # 64 x 64: start-up

echo
echo "Whole conversions (quorvel -q -i file -o folder), medians of $rounds interleaved rounds:"
printf '%-18s %9s %9s %9s %8s %8s %9s %9s %9s  %s\n' file "base ms" "new ms" "bound ms" "new/base" "new/bnd" \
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
print(f"{sys.argv[2]:<18} {r['base']['median_ms']:9.1f} {r['new']['median_ms']:9.1f} {r['bound']['median_ms']:9.1f} "
      f"{r['new']['paired_ratio']:8.3f} {new_bound:8.3f} {int(sys.argv[3]) / 1024:9.1f} {int(sys.argv[4]) / 1024:9.1f} "
      f"{int(sys.argv[5]) / 1024:9.1f}  {sys.argv[6]}")
PY
done
