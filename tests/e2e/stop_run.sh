#!/usr/bin/env bash
# The real binary on a virtual display with a window manager:
# - a stop answered Yes on an 8192x8192 file writes nothing: no new output, no
#   temporary file, the previous output of that name byte for byte as it was;
# - the bar takes at least four looks during that one file;
# - the end of a run names the file written, and "Open Folder" opens its folder;
# - a typed file that is not a PNG ends as "Conversion failed", writing nothing;
# - an update check against a silent server leaves the window answering: a key
#   is answered (its warning box shows) within 200 ms, the error box comes at the end;
# - a second start brings the first window to the front and ends with 0;
#   "--window FILE" from another folder puts that file into its input field;
#   a console start meanwhile says in one line that another copy runs;
#   twenty clients of the window's socket that send nothing hold up no second start.
# Usage (under xvfb-run with a 1280x1024 screen): stop_run.sh path/to/quorvel
set -euo pipefail
bin="$1"
title="Tavrolin PNG to DDS 2.5"
. "$(dirname "$0")/common.sh"
trap 'kill "${pid:-}" "${server:-}" "${cover:-}" "${silent:-}" "${wm:-}" 2>/dev/null || true; rm -rf "$root"' EXIT

mkdir -p "$root/bin"
cat >"$root/bin/xdg-open" <<EOS
#!/bin/sh
printf '%s\n' "\$1" >>"$root/opened"
EOS
chmod +x "$root/bin/xdg-open"
export PATH="$root/bin:$PATH"

named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
has_named() { [ -n "$(named "$1")" ]; }
gone() { ! has_named "$1"; }
active() { xdotool getactivewindow 2>/dev/null || true; }
is_active() { [ "$(active)" = "$1" ]; }
now_ms() { date +%s%3N; }
start() {
    "$bin" >"$root/out" 2>"$root/err" &
    pid=$!
    wait_for 60 has_named "^${title}\$" || fail "no window ($(head -c 2000 "$root/err"); display: $(display_state))"
    wid="$(named "^${title}\$")"
}
finish() {
    wait_for 20 ended || fail "the window run did not end"
    local rc=0
    wait "$pid" || rc=$?
    [ "$rc" -eq 0 ] || fail "exit code $rc: $(head -c 3000 "$root/err")"
}
focus_input() { xdotool mousemove --window "$wid" 100 95 click 1; }

openbox --startup "touch $root/wm-ready" >/dev/null 2>&1 &
wm=$!
wait_for 10 test -e "$root/wm-ready" || fail "no window manager"

# An 8192x8192 picture, quick to write, a while to convert.
/usr/bin/python3 - "$root/big.png" <<'PY'
import random, struct, sys, zlib
size = 8192
row = bytes(random.Random(1).getrandbits(8) for _ in range(size * 3))
raw = b"".join(b"\0" + row[y % 97:] + row[:y % 97] for y in range(size))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))
PY
mkdir -p "$root/converted" "$(dirname "$config")"
# The output folder as the last one used; no update check at start. BC3 at
# "Best": a file long enough in the encoder for the bar to be seen moving (about
# 1 s, 15 s under the sanitizers), now that the whole file with BC1 takes about
# 0.4 s, too little for four screenshots of the bar.
printf '\r\n[General]\r\nUpdate Range = 5\r\n[File]\r\nRecent Out Folders = %s\r\n[Output]\r\nDDS Format = 4\r\nDDS Quality = 2\r\n' "$root/converted/" >"$config"

start
# The folder list starts empty: the first recent folder is chosen from the list.
xdotool mousemove --window "$wid" 100 145 click 1
xdotool key Down Return
convert() {
    local attempt
    for attempt in 1 2 3; do
        focus_input
        xdotool key ctrl+a
        xdotool type --delay 5 "$root/big.png"
        xdotool key F5
        wait_for 10 has_named '^Converting \(1/1\)$' && return 0
        if has_named '^Warning$'; then
            xdotool windowactivate --sync "$(named '^Warning$')"
            xdotool key Return
            wait_for 10 gone '^Warning$' || return 1
        fi
    done
    return 1
}

# 1. A whole run: the bar moves within the file; the end names the file and opens its folder.
convert || fail "no conversion started; shown: $(shown)"
dialog="$(named '^Converting \(1/1\)$')"
declare -A bars=()
while has_named '^Converting \(1/1\)$'; do
    bar="$(import -window "$dialog" -crop 280x20+10+40 +repage rgb:- 2>/dev/null | md5sum | cut -c1-32)" || true
    [ -n "$bar" ] && [ "$bar" != "d41d8cd98f00b204e9800998ecf8427e" ] && bars[$bar]=1
done
wait_for 60 has_named '^Conversion complete \(1/1\)$' || fail "no 'Conversion complete (1/1)'; shown: $(shown)"
[ "${#bars[@]}" -ge 4 ] || fail "the bar took ${#bars[@]} looks during the file, not 4 or more"
echo "bar looks during one 8192x8192 file: ${#bars[@]}"
[ -s "$root/converted/big.dds" ] || fail "no DDS written"
cp "$root/converted/big.dds" "$root/previous.dds"
xdotool windowactivate --sync "$(named '^Conversion complete')"
# Open Folder is the button left of OK (x 60..155, y 100..125 of the dialog).
xdotool mousemove --window "$(named '^Conversion complete')" 107 112 click 1
wait_for 10 test -s "$root/opened" || fail "Open Folder opened nothing"
[ "$(cat "$root/opened")" = "file://$root/converted/" ] || fail "Open Folder opened '$(cat "$root/opened")'"
xdotool key Return
wait_for 10 gone '^Conversion complete' || fail "OK did not close the progress dialog"

# 2. Stop with Yes: nothing new is written, the previous output stays.
convert || fail "no second conversion; shown: $(shown)"
xdotool windowactivate --sync "$(named '^Converting \(1/1\)$')"
xdotool key Escape
wait_for 10 has_named '^Warning$' || fail "Escape asked nothing"
xdotool windowactivate --sync "$(named '^Warning$')"
# No is the default: Yes by its mnemonic.
xdotool key alt+y
wait_for 60 has_named '^Conversion stopped \(1/1\)$' || fail "no 'Conversion stopped (1/1)'; shown: $(shown)"
cmp -s "$root/converted/big.dds" "$root/previous.dds" || fail "the previous output changed"
[ "$(ls -A "$root/converted")" = "big.dds" ] || fail "left in the folder: $(ls -A "$root/converted")"
xdotool windowactivate --sync "$(named '^Conversion stopped')"
xdotool key Return
wait_for 10 gone '^Conversion stopped' || fail "OK did not close the stopped dialog"

# 2b. A typed file that is not a PNG: the run ends as a failure, not as complete.
printf 'plain text, not a picture\n' >"$root/notes.png"
focus_input
xdotool key ctrl+a
xdotool type --delay 5 "$root/notes.png"
xdotool key F5
wait_for 30 has_named '^Conversion failed \(1/1\)$' || fail "no 'Conversion failed (1/1)' for a file that is not a PNG; shown: $(shown)"
[ "$(ls -A "$root/converted")" = "big.dds" ] || fail "the failed file left in the folder: $(ls -A "$root/converted")"
xdotool windowactivate --sync "$(named '^Conversion failed')"
xdotool key Return
wait_for 10 gone '^Conversion failed' || fail "OK did not close the failed run's dialog"

# 3. A second start while the window runs: the first window comes to the front.
xmessage -name cover "another window" >/dev/null 2>&1 &
cover=$!
wait_for 10 has_named '^cover$|^xmessage$' || fail "no covering window"
coverid="$(named '^cover$|^xmessage$')"
xdotool windowactivate --sync "$coverid" || true
wait_for 10 is_active "$coverid" || fail "the covering window did not take the focus"
rc=0
"$bin" >"$root/out2" 2>"$root/err2" || rc=$?
[ "$rc" -eq 0 ] || fail "second start: exit code $rc"
[ ! -s "$root/out2" ] && [ ! -s "$root/err2" ] || fail "second start printed: $(cat "$root/out2" "$root/err2")"
wait_for 10 is_active "$wid" || fail "the first window is not active after a second start (active: $(active), window: $wid)"
top="$(xprop -root _NET_CLIENT_LIST_STACKING | tr -d ',' | awk '{print $NF}')"
[ "$((top))" -eq "$wid" ] || fail "the first window is not on top of the stacking order ($top, window $wid)"
# "Open With" while the window runs: a window start from another folder names
# a file by a relative name; the running window comes to the front with it in
# the input field and, the output folder emptied first, its folder offered.
mkdir -p "$root/pics"
/usr/bin/python3 - "$root/pics/small pic.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
raw = b"".join(b"\0" + bytes(v for x in range(16) for v in (x * 16, y * 16, 128)) for y in range(16))
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
PY
xdotool windowactivate --sync "$wid"
xdotool mousemove --window "$wid" 100 145 click 1
xdotool key ctrl+a BackSpace
xdotool windowactivate --sync "$coverid" || true
wait_for 10 is_active "$coverid" || fail "the covering window did not take the focus again"
rc=0
(cd "$root/pics" && exec "$bin" --window "small pic.png") >"$root/out2" 2>"$root/err2" || rc=$?
[ "$rc" -eq 0 ] || fail "window start with a file: exit code $rc"
[ ! -s "$root/out2" ] && [ ! -s "$root/err2" ] || fail "window start with a file printed: $(cat "$root/out2" "$root/err2")"
wait_for 10 is_active "$wid" || fail "the first window is not active after a window start with a file"
xdotool key F5
wait_for 30 has_named '^Conversion complete \([01]/1\)$' || fail "F5 after the file arrived converted nothing; shown: $(shown); $(head -c 2000 "$root/err")"
[ -s "$root/pics/small pic.dds" ] || fail "the file from the second start was not converted beside it: $(ls -A "$root/pics")"
echo "a window start with a file: the running window took $root/pics/small pic.png"
xdotool windowactivate --sync "$(named '^Conversion complete')"
xdotool key Return
wait_for 10 gone '^Conversion complete' || fail "OK did not close the progress dialog"
# Twenty clients of our own user connect to the window's socket and send
# nothing: a second start beside them is still answered within its own wait.
/usr/bin/python3 - "$XDG_RUNTIME_DIR/$title.sock" "$root/silent" <<'PY' &
import socket, sys, threading, time
held = []
def connect():
    s = socket.socket(socket.AF_UNIX)
    s.connect(sys.argv[1])
    held.append(s)
threads = [threading.Thread(target=connect, daemon=True) for _ in range(20)]
for t in threads:
    t.start()
end = time.monotonic() + 2
for t in threads:
    t.join(max(0, end - time.monotonic()))
open(sys.argv[2] + ".tmp", "w").write(str(len(held)))
import os; os.rename(sys.argv[2] + ".tmp", sys.argv[2])
threading.Event().wait()
PY
silent=$!
wait_for 10 test -s "$root/silent" || fail "no silent clients"
xdotool windowactivate --sync "$coverid" || true
wait_for 10 is_active "$coverid" || fail "the covering window did not take the focus before the silent clients' start"
rc=0
began=$(now_ms)
"$bin" >"$root/out2" 2>"$root/err2" || rc=$?
took=$(($(now_ms) - began))
[ "$rc" -eq 0 ] || fail "second start beside silent clients: exit code $rc"
[ ! -s "$root/out2" ] && [ ! -s "$root/err2" ] ||
    fail "second start beside $(cat "$root/silent") connected silent clients printed: $(cat "$root/out2" "$root/err2")"
wait_for 10 is_active "$wid" || fail "the first window is not active after a second start beside silent clients"
echo "a second start beside $(cat "$root/silent") connected silent clients: answered in $took ms"
# Served one after the other, each silent client held it up by its whole read
# limit (20 x 0.5 s); the start itself waits at most 3 s for its answer.
[ "$took" -lt 3000 ] || fail "the second start beside silent clients took $took ms"
kill "$silent" 2>/dev/null || true
kill "$cover" 2>/dev/null || true
# A console start says that another copy runs, in one line, and ends with 0.
rc=0
"$bin" -v >"$root/out2" 2>"$root/err2" || rc=$?
[ "$rc" -eq 0 ] || fail "console start: exit code $rc"
[ ! -s "$root/out2" ] || fail "console start printed: $(cat "$root/out2")"
[ "$(cat "$root/err2")" = "quorvel: Another copy of Tavrolin PNG to DDS is running." ] || fail "console start said: $(cat "$root/err2")"
focus_input
xdotool key --clearmodifiers alt+x
finish

# 4. The update check against a server that never answers: the window answers meanwhile.
/usr/bin/python3 - "$root/port" "$root/accepted" <<'PY' &
import os, socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(8)
open(sys.argv[1] + ".tmp", "w").write(str(s.getsockname()[1]))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
held = []
while True:
    c, _ = s.accept()
    held.append(c)
    open(sys.argv[2], "a").write("x")
PY
server=$!
wait_for 10 test -s "$root/port" || fail "no silent server"
export QUORVEL_UPDATE_URL="http://127.0.0.1:$(cat "$root/port")/files/quorvel.dat"
# The check is due: the start asks, and Yes runs it.
now=$(/usr/bin/python3 -c 'import time; print(int(time.time() + time.localtime().tm_gmtoff))')
printf '\r\n[General]\r\nUpdate Range = 0\r\nUpdate Date = %s\r\n' $((now - 10 * 86400)) >"$config"
start
wait_for 20 has_named '^Check for Updates$' || fail "no question at start; shown: $(shown)"
xdotool windowactivate --sync "$(named '^Check for Updates$')"
xdotool key Return
wait_for 10 gone '^Check for Updates$' || fail "the question did not close"
checked=$(now_ms)
wait_for 10 test -s "$root/accepted" || fail "the check did not reach the server"
# A key during the check: F5 with an empty field shows its warning at once.
sleep_free_wait() {
    local limit_ms=$1; shift
    local end=$(( $(now_ms) + limit_ms ))
    until "$@"; do [ "$(now_ms)" -lt "$end" ] || return 1; done
}
focus_input
t0=$(now_ms)
xdotool key F5
sleep_free_wait 5000 has_named '^Warning$' || fail "F5 during the check showed nothing within 5 s"
answered=$(( $(now_ms) - t0 ))
echo "a key during the update check answered in ${answered} ms"
[ "$answered" -le 200 ] || fail "the window took ${answered} ms to answer a key during the check"
xdotool windowactivate --sync "$(named '^Warning$')"
xdotool key Return
wait_for 10 gone '^Warning$' || fail "the warning did not close"
# The check ends at its deadline with the box it always showed.
wait_for 30 has_named '^Error$' || fail "no error box after the check; shown: $(shown)"
echo "the check's box came after $(( ($(now_ms) - checked) )) ms"
xdotool windowactivate --sync "$(named '^Error$')"
xdotool key Return
wait_for 10 gone '^Error$' || fail "the error box did not close"
focus_input
xdotool key --clearmodifiers alt+x
finish
echo "stop run: all checks passed"
