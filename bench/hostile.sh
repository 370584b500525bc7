#!/usr/bin/env bash
# Times the console face on inputs built to be slow: a profile of 100,000
# keys, non-antialiased text watermarks of 1000 lines and of 96 KB of
# "x%eol%", and a huge text padding on a small image. Prints one line per case: seconds and peak memory.
#
# Usage: bench/hostile.sh [build-dir]     (default: build/ of the checkout)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$here/build}")"
quorvel="$build/quorvel"
[ -x "$quorvel" ] || { echo "bench: missing $quorvel" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/out"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/home"
/usr/bin/python3 - "$work" <<'PY'
import sys, zlib, struct
work = sys.argv[1]
def png(path, w, h):
    raw = b''.join(b'\0' + bytes((x * 7 + y * 3) & 255 for x in range(w * 3)) for y in range(h))
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
png(work + '/small.png', 256, 192)
with open(work + '/keys.ini', 'w') as f:
    f.write('[CLI]\n')
    for i in range(100000):
        f.write('--unknown-key-%d = %d\n' % (i, i))
    f.write('--width = 128\n--height = 96\n')
with open(work + '/lines.txt', 'w') as f:
    f.write('%eol%'.join('line %d' % i for i in range(1000)))
with open(work + '/xeol.txt', 'w') as f:
    f.write('x%eol%' * 16384)
PY

run() {
  local name="$1"; shift
  local t0 t1
  t0=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/rss" "$quorvel" -q "$@" >/dev/null 2>&1 || true
  t1=$(date +%s.%N)
  printf '%-28s %8.2f s %8d KB\n' "$name" "$(echo "$t1 - $t0" | bc)" "$(tail -n1 "$work/rss")"
}

run "profile 100000 keys" -i "$work/small.png" -o "$work/out" --profile="$work/keys.ini"
run "watermark 1000 lines" -i "$work/small.png" -o "$work/out" --wm-text="$(cat "$work/lines.txt")" --wm-font=Arial --wm-font-size=8
run "watermark 96 KB x%eol%" -i "$work/small.png" -o "$work/out" --wm-text="$(cat "$work/xeol.txt")" --wm-font=Arial --wm-font-size=8
run "padding 10000" -i "$work/small.png" -o "$work/out" --wm-text=x --wm-font=Arial --wm-font-size=12 --wm-text-padding=10000
