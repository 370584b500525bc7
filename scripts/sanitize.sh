#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the worker, its progress record and the stop request, the work pool,
# the DDS encoder and the block format encoders (libsquish rows and our BC7)
# on every core under ThreadSanitizer.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh" --tests
jobs="${QUORVEL_JOBS:-$(nproc)}"

asan="$here/build-asan"
cmake -S "$here" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON >/dev/null
ninja -C "$asan" -j"$jobs" >/dev/null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:suppressions="$here/scripts/asan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions="$here/scripts/lsan.supp"
(cd "$asan" && ctest --output-on-failure -j"$jobs")

tsan="$here/build-tsan"
cmake -S "$here" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_TSAN=ON >/dev/null
ninja -C "$tsan" -j"$jobs" test_engine >/dev/null
# One process per test, as ctest runs every suite.
(cd "$tsan" && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --output-on-failure -R '^(Worker|WorkPool|DdsFormatsOnPool)\.|^DdsEncoder\.LargePictures|^DdsPipeline\.LargeAndOddSizes|^Bc7Encode\.ManyThreads|^MipmapChain\.(LargeLevelsOnThePool|AlphaCoverageKeeps)')
