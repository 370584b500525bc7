#!/usr/bin/env bash
# Times the window start: from exec to the first window mapped on a private
# Xvfb display, quorvel against a bare Qt Widgets window (menu bar, toolbar,
# list, status bar: bench/minimal_window.cpp), in alternating rounds, and
# prints each median and the ratio.
#
# Usage: bench/window_start.sh [build-dir]      (default: build/ of the checkout)
# BENCH_ROUNDS=N rounds (default 25); BENCH_WM=openbox runs a window manager
# on the display; BENCH_BASELINE=/path/to/quorvel adds another quorvel build
# to every round; BENCH_JOBS=N the build's parallel jobs (default 2).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$here/build}")"
rounds="${BENCH_ROUNDS:-25}"
"$here/scripts/setup.sh" --tests

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target quorvel quorvel_gui quorvel_minimal_window quorvel_map_time -j "${BENCH_JOBS:-2}" >/dev/null

timer="$build/bench/quorvel_map_time"
names=(quorvel minimal)
declare -A program=([quorvel]="$build/quorvel" [minimal]="$build/bench/quorvel_minimal_window")
if [ -n "${BENCH_BASELINE:-}" ]; then
  names+=(baseline)
  program[baseline]="$(realpath "$BENCH_BASELINE")"
fi
for name in "${names[@]}"; do
  [ -x "${program[$name]}" ] || { echo "window_start: missing ${program[$name]}" >&2; exit 1; }
done

# An account of its own: no settings or lock of the user's, the same settings
# file in every round after the first start.
work="$(mktemp -d)"
xvfb_pid="" wm_pid=""
cleanup() {
  [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY SESSION_MANAGER

# A display of its own, numbered by the server.
exec 3>"$work/display"
# -noreset: a server left by its last client resets, refusing whoever connects meanwhile.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "window_start: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
if [ "${BENCH_WM:-}" = openbox ]; then
  openbox >"$work/wm.log" 2>&1 &
  wm_pid=$!
  # Wait for the manager to own the screen.
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done
fi

one() {  # name -> milliseconds on stdout
  "$timer" --limit 30 "${program[$1]}" 2>>"$work/err"
}
for name in "${names[@]}"; do one "$name" >/dev/null; done  # warm-up: caches, the first settings file
declare -A times
for ((r = 0; r < rounds; ++r)); do
  # Alternating order: the one that comes second in a round gets no advantage.
  order=("${names[@]}")
  if ((r % 2)); then order=(); for ((i = ${#names[@]} - 1; i >= 0; --i)); do order+=("${names[$i]}"); done; fi
  for name in "${order[@]}"; do
    ms="$(one "$name")" || {
      kill -0 "$xvfb_pid" 2>/dev/null || echo "window_start: Xvfb ended: $(tail -3 "$work/xvfb.log")" >&2
      echo "window_start: $name gave no window: $(tail -3 "$work/err")" >&2
      exit 1
    }
    times[$name]+="$ms "
  done
done

load="$(cut -d' ' -f1-3 /proc/loadavg)"
args=()
for name in "${names[@]}"; do args+=("$name=${times[$name]}"); done
/usr/bin/python3 - "$rounds" "$load" "${BENCH_WM:-none}" "${args[@]}" <<'PY'
import statistics, sys
rounds, load, wm = sys.argv[1], sys.argv[2], sys.argv[3]
series = {k: [float(x) for x in v.split()] for k, v in (a.split("=", 1) for a in sys.argv[4:])}
ref = series["minimal"]
print(f"Window start, exec to first mapped window: {rounds} alternating rounds, window manager: {wm}, load {load}")
print("| Program | Median (ms) | Min (ms) | Max (ms) | Median / minimal | Paired ratio |")
print("|---|---:|---:|---:|---:|---:|")
for name, t in series.items():
    paired = statistics.median(a / b for a, b in zip(t, ref))
    print(f"| {name} | {statistics.median(t):.1f} | {min(t):.1f} | {max(t):.1f} | "
          f"{statistics.median(t) / statistics.median(ref):.2f} | {paired:.2f} |")
q = statistics.median(series["quorvel"]) / statistics.median(ref)
print(f"quorvel / minimal = {q:.2f} (target at most 1.20): {'met' if q <= 1.2 else 'NOT met'}")
PY
