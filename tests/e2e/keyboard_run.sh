#!/usr/bin/env bash
# The real binary on a virtual display, driven by the keyboard alone: from a
# fresh account, a typed input path, Tab to the output folder, a typed folder,
# Tab to Convert and Space write the DDS; every menu opens with Alt+letter and
# its items go by their letters (the folder requester, Preferences, About, the
# update check); F10 opens the menu bar; Ctrl+Q quits. Then "--window FILE",
# as the desktop entry starts it, opens with the file ready to convert.
# Usage (under xvfb-run with a 1280x1024 screen): keyboard_run.sh path/to/quorvel path/to/sample.png
set -euo pipefail
bin="$1"
sample="$2"
title="Tavrolin PNG to DDS 2.5"
. "$(dirname "$0")/common.sh"
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$root"' EXIT

named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
has_named() { [ -n "$(named "$1")" ]; }
gone() { ! has_named "$1"; }
windows_shown() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(windows_shown)" -gt "$1" ]; }
windows_are() { [ "$(windows_shown)" -eq "$1" ]; }
# Without a window manager nobody hands the focus back when a dialog closes:
# windowfocus stands in for it (no pointer is used).
focus_main() { xdotool windowfocus --sync "$wid"; }

mkdir -p "$root/in" "$root/typed out"
cp "$sample" "$root/in/pic.png"
# The update check asks a port where nothing listens: an answer at once.
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
export QUORVEL_UPDATE_URL="http://127.0.0.1:$port/files/quorvel.dat"

"$bin" >"$root/out" 2>"$root/err" &
pid=$!
wait_for 60 has_named "^$title\$" || fail "no window titled '$title' (stderr: $(head -c 2000 "$root/err"); display: $(display_state))"
wid="$(named "^$title\$")"
focus_main

# The focus starts in the input field. A small file may end before the first
# poll shows it: the caption then ends "(0/1)".
# The folder a typed file offers is
# selected when Tab reaches the output field, so typing replaces it.
xdotool type --delay 5 "$root/in/pic.png"
xdotool key Tab Tab
xdotool type --delay 5 "$root/typed out"
xdotool key Tab Tab Tab Tab space
wait_for 60 has_named '^Conversion complete \([01]/1\)$' || fail "Space on Convert converted nothing; shown: $(shown)"
[ -s "$root/typed out/pic.dds" ] || fail "no DDS in the typed folder: $(ls -A "$root/typed out" "$root/in" | tr '\n' ' ')"
xdotool windowfocus --sync "$(named '^Conversion complete')"
xdotool key Return
wait_for 10 gone '^Conversion complete' || fail "Return did not close the progress dialog"

# Alt+letter opens a menu, the item's letter picks it; Escape or Return closes what it opened.
pick() {
    local menu=$1 item=$2 opens=$3 close=$4 before
    focus_main
    before="$(windows_shown)"
    xdotool key --clearmodifiers "alt+$menu"
    wait_for 10 more_windows_than "$before" || fail "Alt+$menu opened no menu"
    xdotool key "$item"
    wait_for 30 has_named "$opens" || fail "Alt+$menu, $item: no '$opens'; shown: $(shown)"
    xdotool windowfocus --sync "$(named "$opens")"
    xdotool key "$close"
    wait_for 10 gone "$opens" || fail "$close did not close '$opens'"
}
pick f s '^Select Output Folder$' Escape
pick c p '^Preferences\.\.\.$' Escape
pick h a '^About\.\.\.$' Escape
pick h c '^Error$' Return  # the update check: nothing listens there

# F10 opens the menu bar's first menu; Escape closes it.
focus_main
before="$(windows_shown)"
xdotool key F10
wait_for 10 more_windows_than "$before" || fail "F10 opened no menu"
xdotool key Escape
wait_for 10 windows_are "$before" || fail "Escape left the menu open"

# Ctrl+Q quits as Alt+X does: exit code 0, the settings written.
focus_main
xdotool key --clearmodifiers ctrl+q
wait_for 20 ended || fail "Ctrl+Q did not end the run"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc: $(head -c 3000 "$root/err")"
recent="$(tr -d '\r' <"$config" | awk '/^\[/{s=$0} s=="[File]" && $1=="Recent" && $2=="Out" {sub(/^[^=]*= /, ""); print}')"
[ "$recent" = "$root/typed out/"$'\t'"$root/in/" ] || fail "Recent Out Folders = '$recent'"

# "Open With" of a file manager: --window with the file. A fresh account: the
# field holds the file, the output folder is its own; F5 writes it there.
rm -f "$config" "$root/in/pic.dds"
"$bin" --window "$root/in/pic.png" >"$root/out" 2>"$root/err" &
pid=$!
wait_for 60 has_named "^$title\$" || fail "--window FILE opened no window (stderr: $(head -c 2000 "$root/err"))"
wid="$(named "^$title\$")"
focus_main
xdotool key F5
wait_for 60 has_named '^Conversion complete \([01]/1\)$' || fail "F5 after --window FILE converted nothing; shown: $(shown)"
[ -s "$root/in/pic.dds" ] || fail "no DDS beside the file --window named"
xdotool windowfocus --sync "$(named '^Conversion complete')"
xdotool key Return
wait_for 10 gone '^Conversion complete' || fail "Return did not close the progress dialog"
focus_main
xdotool key --clearmodifiers alt+x
wait_for 20 ended || fail "Alt+X did not end the run"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc after --window FILE"

echo "keyboard run: all checks passed"
