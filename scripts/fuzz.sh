#!/usr/bin/env bash
# Builds a libFuzzer target with clang and fuzzes it.
#   scripts/fuzz.sh [seconds] [target]    fuzz for that long (default 1800), then
#   merge what was found into the target's minimised corpus. Targets:
#     convert  ConvertOneFile on the bytes as an input file (fuzz/corpus, the default)
#     dds      our DDS encoder against DevIL's writer (fuzz/corpus-dds)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVEL_FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${1:-1800}"
target="${2:-convert}"
case "$target" in
  convert) corpus="$here/fuzz/corpus" ;;
  dds) corpus="$here/fuzz/corpus-dds" ;;
  *) echo "fuzz: unknown target $target (convert or dds)" >&2; exit 2 ;;
esac
"$here/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_FUZZ=ON >/dev/null
ninja -C "$build" "fuzz_$target" >/dev/null
work="$build/fuzz-work-$target"
mkdir -p "$work/corpus" "$work/artifacts"
cp -n "$corpus"/* "$work/corpus/" 2>/dev/null || true
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions="$here/scripts/lsan.supp"
"$build/fuzz/fuzz_$target" "$work/corpus" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
  -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/" -print_final_stats=1 2>&1 | tail -n 40
# Keep the kept corpus small: only inputs that add coverage.
mkdir -p "$work/min"
rm -f "$work/min"/*
"$build/fuzz/fuzz_$target" -merge=1 "$work/min" "$corpus" "$work/corpus" >/dev/null 2>&1
rm -f "$corpus"/*
cp "$work/min"/* "$corpus/"
echo "${corpus#$here/}: $(ls "$corpus" | wc -l) inputs"
