#!/usr/bin/env bash
# Installs the build into a fresh prefix: the window face's files are there,
# the desktop entry is valid, and the installed program finds its window module
# in ../lib/quorvel/ (its no-display line comes from that module).
# Usage: installed.sh build-dir scratch-dir
set -euo pipefail
build="$1"
prefix="$2/prefix"
rm -rf "$2"
mkdir -p "$2"
trap 'rm -rf "$2"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/quorvel lib/quorvel/libquorvel_gui.so lib/quorvel/libquorvel_draw.so lib/quorvel/libquorvel_engine.so \
         share/applications/quorvel.desktop share/doc/quorvel/quorvel.html \
         share/icons/hicolor/48x48/apps/quorvel.png share/quorvel/gfx/handdrawn.zip; do
    [ -s "$prefix/$f" ] || fail "not installed: $f"
done
if command -v desktop-file-validate >/dev/null; then
    out="$(desktop-file-validate "$prefix/share/applications/quorvel.desktop" 2>&1)" || fail "$out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
fi
grep -qx 'Icon=quorvel' "$prefix/share/applications/quorvel.desktop" || fail "the entry names another icon"
# "Open With" for PNG files hands the file to the window.
grep -qx 'MimeType=image/png;' "$prefix/share/applications/quorvel.desktop" || fail "the entry offers itself for no PNG file"
grep -qx 'Exec=quorvel --window %f' "$prefix/share/applications/quorvel.desktop" || fail "the entry passes no file to the window"

home="$2/home"
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
err="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" XDG_CONFIG_HOME="$home/config" \
       XDG_RUNTIME_DIR="$home/runtime" "$prefix/bin/quorvel" 2>&1 >/dev/null)" || fail "exit code $?"
[ "$err" = "quorvel: cannot open the window: no display (DISPLAY is not set)" ] || fail "installed window start said: $err"
version="$(env XDG_RUNTIME_DIR="$home/runtime" "$prefix/bin/quorvel" -v)"
[ "$version" = "2.5" ] || fail "installed -v printed: $version"
# A conversion takes the engine module from there too.
mkdir -p "$2/out"
err="$(env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
       "$prefix/bin/quorvel" -q -i "$prefix/share/doc/quorvel/examples/sample.png" -o "$2/out" 2>&1 >/dev/null)" ||
    fail "exit code $?"
[ -z "$err" ] && [ -s "$2/out/sample.dds" ] || fail "installed conversion wrote no texture: $err"
echo "installed: all checks passed"
