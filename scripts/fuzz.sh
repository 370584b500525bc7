#!/usr/bin/env bash
# Builds the libFuzzer target with clang and fuzzes ConvertOneFile.
#   scripts/fuzz.sh [seconds]      fuzz for that long (default 1800), then
#   merge what was found into a minimised fuzz/corpus.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVEL_FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${1:-1800}"
"$here/scripts/setup.sh" --tests
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_FUZZ=ON >/dev/null
ninja -C "$build" fuzz_convert >/dev/null
work="$build/fuzz-work"
mkdir -p "$work/corpus" "$work/artifacts"
cp -n "$here"/fuzz/corpus/* "$work/corpus/" 2>/dev/null || true
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions="$here/scripts/lsan.supp"
"$build/fuzz/fuzz_convert" "$work/corpus" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
  -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/" -print_final_stats=1 2>&1 | tail -n 40
# Keep the kept corpus small: only inputs that add coverage.
mkdir -p "$work/min"
rm -f "$work/min"/*
"$build/fuzz/fuzz_convert" -merge=1 "$work/min" "$here/fuzz/corpus" "$work/corpus" >/dev/null 2>&1
rm -f "$here"/fuzz/corpus/*
cp "$work/min"/* "$here/fuzz/corpus/"
echo "fuzz/corpus: $(ls "$here/fuzz/corpus" | wc -l) inputs"
