# Sourced by the scripts that drive the real binary on a virtual display: an
# account of its own below a temporary root, and the waits and checks they share.
# Sets root and config; the caller's trap removes root.
root="$(mktemp -d)"
export HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_CACHE_HOME="$root/home/.cache" XDG_RUNTIME_DIR="$root/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
config="$XDG_CONFIG_HOME/Tavrolin/quorvel/config.ini"

fail() { echo "FAIL: $*" >&2; exit 1; }
# Polls a command until it succeeds, for at most $1 seconds.
wait_for() {
    local limit=$1; shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.05
    done
}
# The names of the windows on screen, for a failure's message.
shown() { xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|'; }
# What the display says to a client of its own: a window that cannot open is
# told apart from a server that does not answer.
display_state() { xdotool getdisplaygeometry 2>&1 || echo "$DISPLAY does not answer"; }
if [ -n "${DISPLAY:-}" ]; then
    wait_for 20 xdotool getdisplaygeometry >/dev/null 2>&1 || fail "the virtual display $DISPLAY does not answer"
fi
# Whether the run started last ($pid) has ended.
ended() { ! kill -0 "$pid" 2>/dev/null; }
