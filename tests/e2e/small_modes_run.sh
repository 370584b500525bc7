#!/usr/bin/env bash
# The uninstall prompt and the screenshot mode of the real binary on a virtual
# display with a window manager (so windows have frames): what each opens or
# writes, and that neither touches config.ini.
# Usage (under xvfb-run with a 1280x1024 screen): small_modes_run.sh path/to/quorvel
set -euo pipefail
bin="$1"
. "$(dirname "$0")/common.sh"
trap 'kill "${pid:-}" "${wm:-}" 2>/dev/null || true; rm -rf "$root"' EXIT
mkdir -p "$root/bin"

# What the desktop would open is recorded instead.
cat >"$root/bin/xdg-open" <<EOS
#!/bin/sh
printf '%s\n' "\$1" >>"$root/opened"
EOS
chmod +x "$root/bin/xdg-open"
export PATH="$root/bin:$PATH"

window_id() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
has_window() { [ -n "$(window_id "$1")" ]; }
finish() {
    wait_for 20 ended || fail "the run did not end"
    local rc=0
    wait "$pid" || rc=$?
    [ "$rc" -eq 0 ] || fail "exit code $rc"
    [ ! -s "$root/out" ] || fail "printed: $(cat "$root/out")"
}
size_of() { /usr/bin/python3 -c 'import sys; from PIL import Image; w, h = Image.open(sys.argv[1]).size; print(w, h)' "$1"; }

# The manager runs its start-up command once it manages windows; a window
# mapped before that may be missed.
openbox --startup "touch $root/wm-ready" >/dev/null 2>&1 &
wm=$!
wait_for 10 test -e "$root/wm-ready" || fail "no window manager"

# The uninstall prompt: 300x100, Next with the box checked opens the page.
"$bin" -U >"$root/out" 2>"$root/err" &
pid=$!
wait_for 20 has_window "Uninstall" || fail "no window titled 'Uninstall'"
wid="$(window_id "Uninstall")"
read -r w h < <(xdotool getwindowgeometry --shell "$wid" | awk -F= '/^WIDTH=/{w=$2}/^HEIGHT=/{h=$2}END{print w, h}')
[ "$w $h" = "300 100" ] || fail "uninstall dialog is ${w}x${h}"
xdotool windowactivate --sync "$wid"
xdotool key --clearmodifiers Return
finish
[ "$(cat "$root/opened")" = "https://www.tavrolin.example/quorvel/uninstall.html" ] || fail "opened: $(cat "$root/opened" 2>/dev/null)"

# Box cleared: Next opens nothing.
rm -f "$root/opened"
"$bin" -U >"$root/out" 2>"$root/err" &
pid=$!
wait_for 20 has_window "Uninstall" || fail "no window titled 'Uninstall' the second time"
wid="$(window_id "Uninstall")"
xdotool windowactivate --sync "$wid"
xdotool key --clearmodifiers space
xdotool key --clearmodifiers Return
finish
[ ! -e "$root/opened" ] || fail "opened with the box cleared: $(cat "$root/opened")"
[ ! -e "$config" ] || fail "the uninstall prompt wrote config.ini"

# The screenshot mode: the window with its frame, and the small copy 180 wide.
mkdir -p "$root/shots"
"$bin" -T "$root/shots" >"$root/out" 2>"$root/err" &
pid=$!
finish
[ -f "$root/shots/quorvel1.jpg" ] || fail "no quorvel1.jpg"
[ -f "$root/shots/quorvel1x.jpg" ] || fail "no quorvel1x.jpg"
read -r bw bh < <(size_of "$root/shots/quorvel1.jpg")
read -r sw sh < <(size_of "$root/shots/quorvel1x.jpg")
# The frame adds borders and a caption to the 510x260 window.
[ "$bw" -gt 510 ] && [ "$bh" -gt 260 ] || fail "quorvel1.jpg is ${bw}x${bh}: no frame"
[ "$sw" -eq 180 ] || fail "quorvel1x.jpg is ${sw} wide"
expected=$(/usr/bin/python3 -c "print(round(180 / ($bw / $bh)))")
[ "$sh" -eq "$expected" ] || fail "quorvel1x.jpg is ${sh} high, expected $expected"
[ "$(ls -A "$root/shots" | wc -l)" -eq 2 ] || fail "left behind: $(ls -A "$root/shots")"
# The picture shows the window, not a blank screen: many distinct colours.
colours=$(/usr/bin/python3 -c 'import sys; from PIL import Image; print(len(Image.open(sys.argv[1]).getcolors(1 << 24)))' "$root/shots/quorvel1.jpg")
[ "$colours" -gt 50 ] || fail "quorvel1.jpg has only $colours colours"

# A folder that does not exist: nothing, and still no settings.
"$bin" -T "$root/missing" >"$root/out" 2>"$root/err" &
pid=$!
finish
[ ! -e "$root/missing" ] || fail "the missing folder appeared"
[ ! -e "$config" ] || fail "the screenshot mode wrote config.ini"

# The window asks for the update check when the interval has passed; No moves
# "Update Date" to now, and the file says so after quitting.
mkdir -p "$(dirname "$config")"
before=$(/usr/bin/python3 -c 'import time; print(int(time.time() + time.localtime().tm_gmtoff))')
printf '\r\n[General]\r\nUpdate Range = 1\r\nUpdate Date = %s\r\n' $((before - 8 * 86400)) >"$config"
"$bin" >"$root/out" 2>"$root/err" &
pid=$!
wait_for 20 has_window "Check for Updates" || fail "no question 'Check for Updates'"
ask="$(window_id "Check for Updates")"
xdotool windowactivate --sync "$ask"
xdotool key --clearmodifiers Escape
wait_for 20 has_window "Tavrolin PNG to DDS 2.5" || fail "no main window"
main="$(window_id "Tavrolin PNG to DDS 2.5")"
xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers alt+x
finish
stored=$(tr -d '\r' <"$config" | awk '/^\[/{s=$0} s=="[General]" && $1=="Update" && $2=="Date" {print $4}')
[ -n "$stored" ] && [ "$stored" -ge "$before" ] || fail "Update Date is '$stored', expected at least $before"
echo "small modes: ok"
