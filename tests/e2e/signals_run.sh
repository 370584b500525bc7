#!/usr/bin/env bash
# The real binary on a virtual display: a termination signal (TERM, INT, HUP)
# while the start-up question "Check for Updates" is up, while the check it
# starts waits on a server that never answers, and while Preferences is open,
# ends the run within a few seconds with exit code 0, config.ini saved and the
# single-instance lock released (a console run right after converts).
# Usage (under xvfb-run with a 1280x1024 screen): signals_run.sh path/to/quorvel
set -euo pipefail
bin="$1"
title="Tavrolin PNG to DDS 2.5"
sample="$(cd "$(dirname "$0")/../.." && pwd)/assets/sample.png"
. "$(dirname "$0")/common.sh"
trap 'kill "${pid:-}" "${server:-}" 2>/dev/null || true; rm -rf "$root"' EXIT

named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
has_named() { [ -n "$(named "$1")" ]; }
windows_shown() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(windows_shown)" -gt "$1" ]; }

# A server that takes the connection and never says a word; it notes each one.
/usr/bin/python3 - "$root/port" "$root/accepted" <<'PY' &
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(8)
open(sys.argv[1] + ".tmp", "w").write(str(s.getsockname()[1]))
import os; os.rename(sys.argv[1] + ".tmp", sys.argv[1])
held = []
while True:
    c, _ = s.accept()
    held.append(c)
    open(sys.argv[2], "a").write("x")
PY
server=$!
wait_for 10 test -s "$root/port" || fail "no idle server"
export QUORVEL_UPDATE_URL="http://127.0.0.1:$(cat "$root/port")/files/quorvel.dat"

due_check() {
    mkdir -p "$(dirname "$config")"
    local now
    now=$(/usr/bin/python3 -c 'import time; print(int(time.time() + time.localtime().tm_gmtoff))')
    # Daily checks, the last one ten days ago.
    printf '\r\n[General]\r\nUpdate Range = 0\r\nUpdate Date = %s\r\n' $((now - 10 * 86400)) >"$config"
}
start() {
    "$bin" >"$root/out" 2>"$root/err" &
    pid=$!
}
# Sends the signal and checks the end: quick, exit code 0, settings written.
signal_and_finish() {
    local sig=$1 what=$2
    kill -"$sig" "$pid"
    wait_for 5 ended || fail "SIG$sig $what: still running 5 s later"
    local rc=0
    wait "$pid" || rc=$?
    [ "$rc" -eq 0 ] || fail "SIG$sig $what: exit code $rc: $(head -c 2000 "$root/err")"
    grep -q '^\[Window\]' "$config" || fail "SIG$sig $what: config.ini was not saved"
    # The lock is free again: a console run converts at once.
    rm -rf "$root/converted"
    mkdir -p "$root/converted"
    "$bin" -q -i "$sample" -o "$root/converted" >/dev/null 2>&1 || true
    [ -s "$root/converted/sample.dds" ] || fail "SIG$sig $what: the lock was still held"
}

for sig in TERM INT HUP; do
    # The question is up.
    due_check
    start
    wait_for 20 has_named '^Check for Updates$' || fail "SIG$sig: no question 'Check for Updates'; shown: $(shown); $(head -c 2000 "$root/err")"
    signal_and_finish "$sig" "at the start-up question"

    # Yes: the check waits for the silent server.
    due_check
    rm -f "$root/accepted"
    start
    wait_for 20 has_named '^Check for Updates$' || fail "SIG$sig: no question 'Check for Updates' the second time; shown: $(shown); $(head -c 2000 "$root/err")"
    xdotool windowfocus --sync "$(named '^Check for Updates$')"
    xdotool key --clearmodifiers Return
    wait_for 20 test -s "$root/accepted" || fail "SIG$sig: Yes started no check"
    signal_and_finish "$sig" "during the update check"
done

# A modal dialog of the running window: Preferences.
rm -f "$config"
start
wait_for 20 has_named "^$title\$" || fail "no window titled '$title' (stderr: $(head -c 2000 "$root/err"); display: $(display_state))"
wid="$(named "^$title\$")"
xdotool windowfocus --sync "$wid"
eval "$(xdotool getwindowgeometry --shell "$wid")"
shown="$(windows_shown)"
# The "Converter" title of the menu bar, then its last item, "Preferences...".
xdotool mousemove "$((X + 60))" "$((Y + 10))" click 1
wait_for 10 more_windows_than "$shown" || fail "the Converter menu did not open"
xdotool key Up Return
wait_for 20 has_named 'Preferences\.\.\.' || fail "the Preferences dialog did not open"
signal_and_finish TERM "with Preferences open"
echo "signals: ok"
