#!/usr/bin/env bash
# The real binary under Xvfb with two installed themes, plus a 1 GiB zip bomb:
#  1. "UI Theme" names no archive: the window shows the theme found last
#     (every icon of that theme is magenta) and that name is saved at exit;
#  2. "handdrawn" chosen: no magenta on screen;
#  3. the bomb chosen: the window still opens; time to its title and peak
#     memory are printed (a measurement, not a limit).
#   themes_run.sh <quorvel binary> <make_theme> [bomb MiB]
set -euo pipefail
bin="$1"; make_theme="$2"; bomb_mib="${3:-1024}"
build="$(dirname "$bin")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# A program folder of our own: the executable, its modules and gfx/.
app="$tmp/app"
mkdir -p "$app/gfx"
cp "$bin" "$app/"
cp "$build"/*.so "$app/" 2>/dev/null || true
cp "$build/gfx/handdrawn.zip" "$app/gfx/"
"$make_theme" "$app/gfx/zeta.zip" solid ff00ff "Zeta Test"
"$make_theme" "$app/gfx/bomb.zip" bomb "$bomb_mib"

export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_CACHE_HOME="$tmp/home/.cache" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_CONFIG_HOME/Tavrolin/quorvel" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
ini="$XDG_CONFIG_HOME/Tavrolin/quorvel/config.ini"
title="Tavrolin PNG to DDS [0-9.]+"

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the window with a given "UI Theme"; leaves a screenshot in $tmp/shot.png
# and prints "<ms to title> <peak KiB>".
run_window() {
    printf '[Interface]\r\nUI Theme = %s\r\nUI Size = 4\r\n' "$1" > "$ini"
    # -noreset: see XVFB_SCREEN in tests/CMakeLists.txt.
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -s "$app/quorvel" "$title" "$tmp/shot.png" <<'INNER'
set -euo pipefail
exe="$1"; title="$2"; shot="$3"
for _ in $(seq 1 400); do  # the server answers a client of its own, for up to 20 s
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.05
done
start=$(date +%s%N)
"$exe" &
pid=$!
wid=""
for _ in $(seq 1 1000); do  # polls for up to 20 s
    wid=$(xdotool search --name "^$title\$" 2>/dev/null | head -1 || true)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.02
done
[ -n "$wid" ] || { echo "no window; display: $(xdotool getdisplaygeometry 2>&1 || echo "$DISPLAY does not answer")" >&2; kill "$pid" 2>/dev/null; exit 1; }
ms=$(( ($(date +%s%N) - start) / 1000000 ))
peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
# Wait until the window has been painted: the screenshot is no longer all one colour.
for _ in $(seq 1 100); do
    import -window root "$shot"
    [ "$(convert "$shot" -format '%k' info:)" -gt 1 ] && break
    sleep 0.1
done
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || { echo "exit code $rc" >&2; exit 1; }
echo "$ms $peak"
INNER
}

magenta() { convert "$tmp/shot.png" -fill black +opaque '#ff00ff' -fill white -opaque '#ff00ff' -format '%[fx:int(mean*w*h+0.5)]' info:; }

read -r ms peak < <(run_window missing) || fail "window with a missing theme did not open"
grep -q $'^UI Theme = zeta\r$' "$ini" || fail "fallback theme not saved: $(grep 'UI Theme' "$ini")"
m=$(magenta)
[ "$m" -gt 200 ] || fail "the fallback theme's icons are not on screen ($m magenta pixels)"
echo "fallback: theme zeta saved, $m magenta pixels on screen"

read -r ms peak < <(run_window handdrawn) || fail "window with handdrawn did not open"
m=$(magenta)
[ "$m" -eq 0 ] || fail "handdrawn shows $m magenta pixels"
grep -q $'^UI Theme = handdrawn\r$' "$ini" || fail "handdrawn not kept"
echo "handdrawn: no magenta; window after $ms ms, peak $peak KiB"

read -r ms peak < <(run_window bomb) || fail "window with the bomb did not open"
grep -q $'^UI Theme = bomb\r$' "$ini" || fail "bomb theme not kept"
echo "bomb of $bomb_mib MiB ($(stat -c %s "$app/gfx/bomb.zip") bytes): window after $ms ms, peak $peak KiB"
