#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and fuzzes them.
#   scripts/fuzz.sh [seconds] [targets]   fuzz each target for that long
#   (default 1800; targets default to "convert profile", "all" names every
#   one), then merge what was found into its minimised corpus:
#     convert  ConvertOneFile on bytes as the input file   fuzz/corpus
#     profile  the profile reader on bytes as a profile     fuzz/corpus-profile
#     dds      our DDS encoder against DevIL's writer       fuzz/corpus-dds
#     reply    the update reply reader on bytes as a reply   fuzz/corpus-reply
#     cmdline  RunCommandLine on NUL-separated arguments     fuzz/corpus-cmdline
#     theme    a theme archive on bytes as a zip file       fuzz/corpus-theme
#     settings config.ini read, saved and read back        fuzz/corpus-settings
#     formats  every encoder of our DDS road                fuzz/corpus-formats
#     png      our PNG reader against FreeImage's loader     fuzz/corpus-png
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVEL_FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${1:-1800}"
targets="${2:-convert profile}"
[ "$targets" = all ] && targets="convert profile dds reply cmdline theme settings formats png"
"$here/scripts/setup.sh" --tests
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_FUZZ=ON >/dev/null
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions="$here/scripts/lsan.supp"
for target in $targets; do
  case "$target" in
    convert) corpus="$here/fuzz/corpus"; max_len=65536 ;;
    profile) corpus="$here/fuzz/corpus-profile"; max_len=16384 ;;
    dds) corpus="$here/fuzz/corpus-dds"; max_len=65536 ;;
    reply) corpus="$here/fuzz/corpus-reply"; max_len=4096 ;;
    cmdline) corpus="$here/fuzz/corpus-cmdline"; max_len=1024 ;;
    theme) corpus="$here/fuzz/corpus-theme"; max_len=65536 ;;
    settings) corpus="$here/fuzz/corpus-settings"; max_len=65536 ;;
    formats) corpus="$here/fuzz/corpus-formats"; max_len=65536 ;;
    png) corpus="$here/fuzz/corpus-png"; max_len=65536 ;;
    *) echo "fuzz: unknown target $target" >&2; exit 1 ;;
  esac
  ninja -C "$build" "fuzz_$target" >/dev/null
  work="$build/fuzz-work/$target"
  mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp" "$corpus"
  # The command-line target may write only in its own folder and here.
  export QUORVEL_FUZZ_WRITABLE="$work" TMPDIR="$work/tmp"
  cp -n "$corpus"/* "$work/corpus/" 2>/dev/null || true
  "$build/fuzz/fuzz_$target" "$work/corpus" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 \
    -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/" -print_final_stats=1 2>&1 | tail -n 40
  # Keep the kept corpus small: only inputs that add coverage.
  mkdir -p "$work/min"
  rm -f "$work/min"/*
  "$build/fuzz/fuzz_$target" -merge=1 "$work/min" "$corpus" "$work/corpus" >/dev/null 2>&1
  rm -f "$corpus"/*
  cp "$work/min"/* "$corpus/"
  echo "$(realpath --relative-to="$here" "$corpus"): $(ls "$corpus" | wc -l) inputs"
done
