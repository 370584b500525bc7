#!/usr/bin/env bash
# The real binary on a real (virtual) display: a fresh start opens centred,
# Alt+X quits with exit code 0 and stores the geometry, the next start opens
# where the window was, a second start while it is open ends with 0, and a
# stored rectangle off every screen is centred again.
# Usage (under xvfb-run with a 1280x1024 screen): window_run.sh path/to/quorvel
set -euo pipefail
bin="$1"
title="Tavrolin PNG to DDS 2.5"
. "$(dirname "$0")/common.sh"
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$root"' EXIT

window_id() { xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -1; }
has_window() { [ -n "$(window_id)" ]; }
# "x y width height" of the window on the screen.
geometry() {
    xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=/{x=$2}/^Y=/{y=$2}/^WIDTH=/{w=$2}/^HEIGHT=/{h=$2}END{print x, y, w, h}'
}
geometry_is() { [ "$(geometry "$1")" = "$2" ]; }
start() {
    "$bin" >"$root/out" 2>"$root/err" &
    pid=$!
    wait_for 60 has_window || fail "no window titled '$title' ($(ended && echo "the run had ended" || echo "still running"); stderr: $(head -c 2000 "$root/err"); display: $(display_state))"
    wid="$(window_id)"
}
finish() {
    wait_for 20 ended || fail "the window run did not end"
    local rc=0
    wait "$pid" || rc=$?
    [ "$rc" -eq 0 ] || fail "exit code $rc: $(head -c 3000 "$root/err")"
    [ ! -s "$root/out" ] || fail "printed: $(cat "$root/out")"
}
window_value() { tr -d '\r' <"$config" | awk -v k="$1" '/^\[/{s=$0} s=="[Window]" && $1==k {print $3}'; }

# A fresh account: 510x260, centred on the 1280x1024 screen.
start
geometry_is "$wid" "385 382 510 260" || fail "fresh window at $(geometry "$wid")"

# While it is open, every further start ends with 0: a window start prints
# nothing (it brings this window to the front), a console start says in one
# line on standard error that another copy runs.
second="$("$bin" 2>&1)" || fail "second window start failed"
[ -z "$second" ] || fail "second window start printed: $second"
for args in "-v" "-h"; do
    # shellcheck disable=SC2086
    second="$("$bin" $args 2>"$root/err2")" || fail "second start '$args' failed"
    [ -z "$second" ] || fail "second start '$args' printed: $second"
    [ "$(cat "$root/err2")" = "quorvel: Another copy of Tavrolin PNG to DDS is running." ] ||
        fail "second start '$args' said: $(cat "$root/err2")"
done

# Moved and widened by the user, then Alt+X.
xdotool windowmove "$wid" 200 150
xdotool windowsize "$wid" 700 260
wait_for 10 geometry_is "$wid" "200 150 700 260" || fail "window did not move: $(geometry "$wid")"
xdotool windowfocus --sync "$wid"
xdotool key --clearmodifiers alt+x
finish

[ -f "$config" ] || fail "no config.ini"
[ "$(head -c 5 "$config" | od -An -tx1 | tr -d ' \n')" = "efbbbf0d0a" ] || fail "config.ini does not start with BOM and CR LF"
[ "$(tr -cd '\n' <"$config" | wc -c)" -eq "$(grep -c $'\r$' "$config")" ] || fail "a line of config.ini lacks CR LF"
for pair in "IsMaximized 0" "X 200" "Y 150" "Width 700" "Height 260"; do
    set -- $pair
    [ "$(window_value "$1")" = "$2" ] || fail "$1 = $(window_value "$1"), expected $2"
done

# Started again, it opens where it was; a termination signal closes it like the close box.
start
geometry_is "$wid" "200 150 700 260" || fail "reopened at $(geometry "$wid")"
kill -TERM "$pid"
finish
[ "$(window_value X)" = 200 ] && [ "$(window_value Width)" = 700 ] || fail "geometry lost on SIGTERM"

# A stored place that no screen shows any more: centred again.
sed -i -e 's/^X = .*\r$/X = 9000\r/' -e 's/^Y = .*\r$/Y = 9000\r/' "$config"
start
geometry_is "$wid" "290 382 700 260" || fail "off-screen rectangle opened at $(geometry "$wid")"
kill -TERM "$pid"
finish
# The conversion path on a fresh account: F5 with nothing typed warns; a typed
# PNG path, a folder from the requester and F5 write the DDS; closing the
# progress dialog mid-run asks (No the default), and Yes stops the file in
# hand: nothing is written; the folder is remembered.
rm -f "$config"
mkdir -p "$root/converted"
python3 - "$root/big.png" <<'PY'
import random, struct, sys, zlib
size = 8192  # large enough that a stop request meets the file still in hand
row = bytes(random.Random(1).getrandbits(8) for _ in range(size * 3))
raw = b"".join(b"\0" + row[y % 97:] + row[:y % 97] for y in range(size))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))
PY
named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
has_named() { [ -n "$(named "$1")" ]; }
gone() { ! has_named "$1"; }
# Keys sent while a closing dialog hands the focus back can be lost; a click
# into the input field (x 100, y 95 in the window) settles the focus first.
focus_input() { xdotool mousemove --window "$wid" 100 95 click 1; }
# On a loaded machine a key can still go astray while the focus moves: send it
# again (at most three times) until what it should bring is there.
press_until() {
    local key=$1 limit=$2; shift 2
    local attempt
    for attempt in 1 2 3; do
        xdotool key "$key"
        wait_for "$limit" "$@" && return 0
    done
    return 1
}
# Types a path into the input field, again from empty if a character was lost
# (the warning of a missing file says so), then F5 until the conversion shows.
convert_path() {
    local attempt
    for attempt in 1 2 3; do
        focus_input
        xdotool key ctrl+a
        xdotool type --delay 5 "$1"
        if press_until F5 10 has_named "$2"; then return 0; fi
        if has_named '^Warning$'; then
            xdotool windowfocus --sync "$(named '^Warning$')"
            press_until Return 10 gone '^Warning$' || return 1
        fi
    done
    return 1
}
start
geometry_is "$wid" "385 382 510 260" || fail "fresh window at $(geometry "$wid")"
xdotool windowfocus --sync "$wid"
xdotool key F5
wait_for 10 has_named '^Warning$' || fail "F5 with an empty field showed no warning"
xdotool windowfocus --sync "$(named '^Warning$')"
xdotool key Return
wait_for 10 gone '^Warning$' || fail "the warning did not close"
# File menu, its third item: "Select Output Folder...".
# Qt takes the keys after the click that opens the menu, in order.
xdotool mousemove --window "$wid" 19 8 click 1
xdotool key Down Down Down Return
wait_for 10 has_named '^Select Output Folder$' || fail "no folder requester"
xdotool windowfocus --sync "$(named '^Select Output Folder$')"
xdotool type --delay 5 "$root/converted"
xdotool key Return
wait_for 10 gone '^Select Output Folder$' || fail "the folder requester did not close"
convert_path "$root/big.png" '^Conver(ting|sion complete) \(1/1\)$' || fail "no conversion started; shown: $(shown)"
wait_for 60 has_named '^Conversion complete \(1/1\)$' || fail "no 'Conversion complete (1/1)'; shown: $(shown)"
[ -s "$root/converted/big.dds" ] || fail "no DDS written"
xdotool windowfocus --sync "$(named '^Conversion complete')"
xdotool key Return
wait_for 10 gone '^Conversion complete' || fail "OK did not close the progress dialog"
rm "$root/converted/big.dds"
focus_input
press_until F5 10 has_named '^Converting \(1/1\)$' || fail "no 'Converting (1/1)'"
xdotool windowfocus --sync "$(named '^Converting')"
xdotool key Escape
wait_for 10 has_named '^Warning$' || fail "closing the progress dialog asked nothing"
xdotool windowfocus --sync "$(named '^Warning$')"
xdotool key alt+y
wait_for 60 has_named '^Conversion stopped \(1/1\)$' || fail "no 'Conversion stopped (1/1)'"
xdotool windowfocus --sync "$(named '^Conversion stopped')"
xdotool key Return
wait_for 10 gone '^Conversion stopped' || fail "OK did not close the stopped dialog"
[ -z "$(ls -A "$root/converted")" ] || fail "a stopped file left: $(ls -A "$root/converted")"
focus_input
xdotool key --clearmodifiers alt+x
finish
recent="$(tr -d '\r' <"$config" | awk '/^\[/{s=$0} s=="[File]" && $1=="Recent" && $2=="Out" {sub(/^[^=]*= /, ""); print}')"
[ "$recent" = "$root/converted/" ] || fail "Recent Out Folders = '$recent', expected '$root/converted/'"

echo "window run: all checks passed"
