#!/usr/bin/env bash
# The real binary on a virtual display: "Preferences..." from the menu, "UI Size"
# one step down, OK: the toolbar shows 24-pixel icons at once and config.ini
# holds the new size. Then OK with nothing changed rewrites config.ini byte for
# byte as it was.
# Usage (under xvfb-run with a 1280x1024 screen): preferences_run.sh path/to/quorvel
set -euo pipefail
bin="$1"
title="Tavrolin PNG to DDS 2.5"
. "$(dirname "$0")/common.sh"
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$root"' EXIT
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi

named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
has_window() { [ -n "$(named "$title")" ]; }
has_dialog() { [ -n "$(named 'Preferences\.\.\.')" ]; }
no_dialog() { ! has_dialog; }
windows_shown() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(windows_shown)" -gt "$1" ]; }
stamp() { stat -c '%i %.9Y' "$config" 2>/dev/null || echo none; }
rewritten() { [ "$(stamp)" != "$1" ]; }
ui_size() { tr -d '\r' <"$config" | awk '/^\[/{s=$0} s=="[Interface]" && $1=="UI" && $2=="Size" {print $4}'; }

# Rows of the toolbar band that hold dark icon pixels: the icons' edge in pixels.
icon_rows() {
    local shot="$root/shot.png"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    import -window root "$shot"
    convert "$shot" -crop "${WIDTH}x40+${X}+$((Y + 22))" +repage -colorspace gray -threshold 43% -negate \
        -scale '1x40!' txt:- | awk 'NR > 1 && $0 !~ /gray\(0\)|#000000/ {n++} END {print n + 0}'
}
icon_rows_at_most() { [ "$(icon_rows)" -le "$1" ]; }
icon_rows_at_least() { [ "$(icon_rows)" -ge "$1" ]; }

open_preferences() {
    xdotool windowfocus --sync "$wid"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    # The "Converter" title of the menu bar, then its last item, "Preferences...".
    local shown
    shown="$(windows_shown)"
    xdotool mousemove "$((X + 60))" "$((Y + 10))" click 1
    wait_for 10 more_windows_than "$shown" || fail "the Converter menu did not open"
    xdotool key Up Return
    wait_for 20 has_dialog || fail "the Preferences dialog did not open"
    dialog="$(named 'Preferences\.\.\.')"
    xdotool windowfocus --sync "$dialog"
    # Move the pointer off the window so no button shows a hover frame.
    xdotool mousemove 5 5
}

"$bin" >"$root/out" 2>"$root/err" &
pid=$!
wait_for 20 has_window || fail "no window titled '$title' (stderr: $(head -c 2000 "$root/err"); display: $(display_state))"
wid="$(named "$title")"
# Waits for the first paint: a window not yet painted is one colour, all 40 rows.
icon_rows_default() { local n; n="$(icon_rows)"; [ "$n" -ge 28 ] && [ "$n" -le 32 ]; }
wait_for 10 icon_rows_default || true
before="$(icon_rows)"
[ "$before" -ge 28 ] && [ "$before" -le 32 ] || fail "the default toolbar shows $before-pixel icons, not 32"

# "Interface" page, past "Theme:" to "Icon Size:", one entry up, OK.
open_preferences
old="$(stamp)"
xdotool key Down Tab Tab Up Return
wait_for 20 no_dialog || fail "OK did not close the dialog"
wait_for 20 rewritten "$old" || fail "OK did not save config.ini"
[ "$(ui_size)" = 1 ] || fail "config.ini holds UI Size = $(ui_size), not 1"
wait_for 10 icon_rows_at_most 24 || fail "the toolbar still shows $(icon_rows)-pixel icons"
after="$(icon_rows)"
[ "$after" -ge 20 ] || fail "the toolbar shows $after-pixel icons, not 24"
echo "toolbar icons: $before -> $after pixels; UI Size = 1 saved"

# OK with nothing changed: the file is written again, with the same bytes.
cp "$config" "$root/config.before"
open_preferences
old="$(stamp)"
xdotool key Return
wait_for 20 no_dialog || fail "OK did not close the dialog"
wait_for 20 rewritten "$old" || fail "OK did not save config.ini"
cmp "$root/config.before" "$config" || fail "OK with nothing changed altered config.ini: $(diff <(tr -d '\r' <"$root/config.before") <(tr -d '\r' <"$config") | head -20)"
echo "OK with nothing changed: config.ini identical"

kill -TERM "$pid"
wait_for 20 bash -c "! kill -0 $pid 2>/dev/null" || fail "the window run did not end"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc: $(head -c 3000 "$root/err")"
echo "preferences run: all checks passed"
