#!/usr/bin/env bash
# The real binary on a virtual display under the GTK platform theme: at
# QT_SCALE_FACTOR 2 with the desktop's font, and at 1.5 with a 14-point GTK
# font. Each run keeps a screenshot of the window in the given folder, and at
# scale 2 the toolbar's first icon must be the theme's 64-pixel picture drawn
# pixel for pixel, not its 32-pixel one blown up. The Preferences lie whole
# on the screen each time.
# Usage (under xvfb-run with a 1280x1024 screen): scale_run.sh path/to/quorvel shots-folder
set -euo pipefail
bin="$1"
shots="$2"
title="Tavrolin PNG to DDS 2.5"
. "$(dirname "$0")/common.sh"
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$root"' EXIT
mkdir -p "$shots"
theme="$(dirname "$bin")/gfx/handdrawn.zip"
[ -f "$theme" ] || fail "no theme archive at $theme"

named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
has_window() { [ -n "$(named "$title")" ]; }
# The window's picture, once it is painted (the input field is white).
painted() { import -window "$wid" "$1" 2>/dev/null && [ "$(convert "$1" -format '%[fx:maxima]' info:)" != 0 ]; }

has_dialog() { [ -n "$(named 'Preferences\.\.\.')" ]; }
windows_shown() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(windows_shown)" -gt "$1" ]; }

# "Converter > Preferences..." by the mouse (the menu title lies at 60, 10 in
# the window's own pixels), a picture of the dialog, Escape.
shoot_preferences() {
    local scale="$1" shot="$2" shown
    xdotool windowfocus --sync "$wid"
    shown="$(windows_shown)"
    xdotool mousemove "$(awk -v x="$X" -v s="$scale" 'BEGIN {print int(x + 60 * s)}')" \
        "$(awk -v y="$Y" -v s="$scale" 'BEGIN {print int(y + 10 * s)}')" click 1
    wait_for 10 more_windows_than "$shown" || fail "the Converter menu did not open at scale $scale"
    xdotool key Up Return
    wait_for 20 has_dialog || fail "the Preferences dialog did not open at scale $scale"
    local dialog
    dialog="$(named 'Preferences\.\.\.')"
    xdotool mousemove 0 0
    wait_for 10 import -window "$dialog" "$shot" || fail "no picture of the Preferences at scale $scale"
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    echo "  Preferences: ${WIDTH}x${HEIGHT} device pixels at $X,$Y, $shot"
    # Whole on the screen, whatever the font and scale.
    local screen_w screen_h
    read -r screen_w screen_h < <(xdotool getdisplaygeometry)
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$screen_w" ] && [ $((Y + HEIGHT)) -le "$screen_h" ] ||
        fail "at scale $scale the Preferences (${WIDTH}x${HEIGHT} at $X,$Y) leave the ${screen_w}x${screen_h} screen"
    xdotool windowfocus --sync "$dialog" key Escape
}

run_at() {  # scale, gtk font or "", shot name, Preferences shot name or nothing
    local scale="$1" font="$2" shot="$shots/$3.png"
    rm -rf "$HOME/.config/gtk-3.0" "$XDG_CONFIG_HOME/Tavrolin"
    if [ -n "$font" ]; then
        mkdir -p "$HOME/.config/gtk-3.0"
        printf '[Settings]\ngtk-font-name=%s\n' "$font" >"$HOME/.config/gtk-3.0/settings.ini"
    fi
    QT_QPA_PLATFORMTHEME=gtk3 QT_SCALE_FACTOR="$scale" "$bin" >"$root/out" 2>"$root/err" &
    pid=$!
    wait_for 20 has_window || fail "no window titled '$title' at scale $scale: $(head -c 2000 "$root/err"); display: $(display_state)"
    wid="$(named "$title")"
    wait_for 10 painted "$shot" || fail "no picture of the window at scale $scale"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    echo "scale $scale${font:+, font $font}: window ${WIDTH}x${HEIGHT} device pixels, $shot"
    local least
    least="$(awk -v s="$scale" 'BEGIN {print int(510 * s)}')"
    [ "$WIDTH" -ge "$least" ] || fail "at scale $scale the window is $WIDTH device pixels wide, not at least $least"
    if [ -n "${4:-}" ]; then shoot_preferences "$scale" "$shots/$4.png"; fi
    kill -TERM "$pid"
    wait_for 20 ended || fail "the window run did not end"
    wait "$pid" || fail "exit code $? at scale $scale"
}

run_at 2 "" scale2-gtk scale2-gtk-preferences

# Where the theme's "new" picture sits in the toolbar, and how close the
# screenshot is to its 64-pixel and to its 32-pixel drawing.
/usr/bin/python3 - "$shots/scale2-gtk.png" "$theme" <<'EOF'
import io, sys, zipfile
from PIL import Image, ImageChops, ImageStat

shot = Image.open(sys.argv[1]).convert("RGB")
theme = zipfile.ZipFile(sys.argv[2])
pic = lambda name: Image.open(io.BytesIO(theme.read(name))).convert("RGBA")
big, small = pic("new_64.png"), pic("new_32.png")

# The toolbar band lies below the menu bar: search the top 200 rows for the
# first 64x64 square where the 64-pixel drawing over the toolbar's colour fits best.
def composed(picture, at):
    back = Image.new("RGBA", picture.size, shot.getpixel(at) + (255,))
    return Image.alpha_composite(back, picture).convert("RGB")

def difference(picture, x, y):
    crop = shot.crop((x, y, x + 64, y + 64))
    return sum(ImageStat.Stat(ImageChops.difference(crop, composed(picture, (x, y)))).mean) / 3

best = min(((difference(big, x, y), x, y) for y in range(0, 200 - 64, 2) for x in range(0, 120, 2)))
_, x0, y0 = best
# Refine to the pixel around the coarse match.
best = min(((difference(big, x, y), x, y) for y in range(max(0, y0 - 2), y0 + 3) for x in range(max(0, x0 - 2), x0 + 3)))
sharp, x, y = best
blown = difference(small.resize((64, 64), Image.BILINEAR), x, y)
print(f"toolbar icon at {x},{y}: mean difference {sharp:.2f} to the 64-pixel picture, {blown:.2f} to the 32-pixel one scaled up")
if not (sharp < 2.0 and sharp * 3 < blown):
    sys.exit("FAIL: the toolbar icon at scale 2 is not the theme's 64-pixel picture")
EOF

run_at 1.5 "DejaVu Sans 14" scale1.5-gtk-14pt scale1.5-gtk-14pt-preferences
run_at 1 "DejaVu Sans 14" scale1-gtk-14pt
echo "scale run: all checks passed"
