#!/usr/bin/python3
"""A reference mipmap chain in numpy, written from the filters' definitions
alone, against the chain of quorvel_mipmap_levels.

Usage: mipmap_reference.py LEVELS_PROGRAM WORK_DIR

For each picture and filter, every level below the top is scored by its PSNR
against the ideal level (the chain in float from the top level, never rounded).
The reference chain is stored as the DDS stores it, each level rounded to
8 bits and the next made from that; ours must score within a bound of the
reference's on every level (KAISER 0.5 dB, BOX and TRIANGLE 0.1 dB). Prints
one line per level; exit status 1 when a bound is missed.
"""

import os
import subprocess
import sys

import numpy as np
from PIL import Image

KAISER_RADIUS = 3.0  # destination pixels each side
KAISER_BETA = 4.0


def to_linear(v):
    return np.where(v <= 0.04045, v / 12.92, ((v + 0.055) / 1.055) ** 2.4)


def to_srgb(v):
    return np.where(v <= 0.0031308, v * 12.92, 1.055 * np.power(np.maximum(v, 0.0), 1.0 / 2.4) - 0.055)


def weight_matrix(kind, n):
    """Rows: destination pixels of a 2:1 reduction of n source pixels."""
    m = max(1, n // 2)
    scale = n / m
    w = np.zeros((m, n))
    for i in range(m):
        lo, hi = i * scale, (i + 1) * scale
        centre = (i + 0.5) * scale
        if kind == "BOX":
            for j in range(n):
                w[i, j] = max(0.0, min(j + 1.0, hi) - max(float(j), lo))
        else:
            radius = 1.0 if kind == "TRIANGLE" else KAISER_RADIUS
            js = np.arange(int(np.floor(centre - radius * scale)) - 1, int(np.ceil(centre + radius * scale)) + 2)
            d = (js + 0.5 - centre) / scale
            if kind == "TRIANGLE":
                f = np.maximum(0.0, 1.0 - np.abs(d))
            else:
                t = np.clip(d / KAISER_RADIUS, -1.0, 1.0)
                f = np.where(np.abs(d) < KAISER_RADIUS, np.sinc(d) * np.i0(KAISER_BETA * np.sqrt(1.0 - t * t)) / np.i0(KAISER_BETA), 0.0)
            np.add.at(w[i], np.clip(js, 0, n - 1), f)
        w[i] /= w[i].sum()
    return w


def reduce(level, kind, srgb, alpha_weighted):
    """One level (float, h x w x 4, stored values 0-255) to the next, in float.
    Stored values are filtered on their own scale, where the box's means are exact."""
    h, w, _ = level.shape
    wy, wx = weight_matrix(kind, h), weight_matrix(kind, w)
    colour = to_linear(level[:, :, :3] / 255.0) if srgb else level[:, :, :3]
    alpha = level[:, :, 3]

    def filt(plane):
        return wy @ plane @ wx.T

    a = filt(alpha)
    rgb = np.stack([filt(colour[:, :, c]) for c in range(3)], axis=2)
    if alpha_weighted:
        prem = np.stack([filt(colour[:, :, c] * alpha) for c in range(3)], axis=2)
        have = a > 255.0 / 4096
        rgb = np.where(have[:, :, None], prem / np.where(have, a, 1.0)[:, :, None], rgb)
    out = np.empty(rgb.shape[:2] + (4,))
    out[:, :, :3] = to_srgb(np.clip(rgb, 0.0, 1.0)) * 255.0 if srgb else np.clip(rgb, 0.0, 255.0)
    out[:, :, 3] = np.clip(a, 0.0, 255.0)
    return out


def quantise(level):
    """To the nearest code, halves to the even one: a tie rounded always one way
    would shift the chain further at every level."""
    return np.rint(level)


def chain(top8, kind, srgb, alpha_weighted, stored):
    levels = [top8.astype(np.float64)]
    while levels[-1].shape[0] > 1 or levels[-1].shape[1] > 1:
        nxt = reduce(levels[-1], kind, srgb, alpha_weighted)
        levels.append(quantise(nxt) if stored else nxt)
    return levels


def psnr(a, b, alpha_weighted):
    channels = 4 if alpha_weighted else 3
    diff = a[:, :, :channels] - b[:, :, :channels]
    mse = float(np.mean(diff * diff))
    return 99.0 if mse < 1e-10 else min(99.0, 10.0 * np.log10(255.0 * 255.0 / mse))


def ours(program, work, top8, kind, srgb, alpha_weighted):
    h, w, _ = top8.shape
    src, dst = os.path.join(work, "top.rgba"), os.path.join(work, "levels.rgba")
    top8.astype(np.uint8).tofile(src)
    args = [program, kind, "SRGB" if srgb else "LINEAR"] + (["alpha"] if alpha_weighted else [])
    subprocess.run(args + [str(w), str(h), src, dst], check=True)
    data = np.fromfile(dst, dtype=np.uint8)
    levels, at = [], 0
    while True:
        n = h * w * 4
        levels.append(data[at:at + n].reshape(h, w, 4).astype(np.float64))
        at += n
        if h == 1 and w == 1:
            break
        h, w = max(1, h // 2), max(1, w // 2)
    if at != data.size:
        raise SystemExit(f"{program}: {data.size} bytes of levels, expected {at}")
    return levels


def pictures(work):
    """A real photograph (ImageMagick's built-in rose, 70 x 46: odd sizes all the
    way down) and the bench's photo-like picture at 512 x 512 (large enough for
    the work pool), the latter also with soft alpha and holes."""
    rose = os.path.join(work, "rose.png")
    subprocess.run(["convert", "rose:", "PNG32:" + rose], check=True)
    yield "rose 70x46", np.array(Image.open(rose).convert("RGBA")), False
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
    from make_images import photo  # noqa: E402 (the bench's picture maker)
    rgb = np.floor(photo(512, 11) * 255.0 + 0.5)
    y, x = np.mgrid[0:512, 0:512]
    alpha = np.clip(255.0 * (0.5 + 0.5 * np.sin(x / 23.0) * np.cos(y / 17.0)) * 1.6 - 60.0, 0.0, 255.0)
    alpha[(x // 32 + y // 32) % 5 == 0] = 0.0
    opaque = np.dstack([rgb, np.full((512, 512), 255.0)])
    yield "photo 512x512", opaque, False
    yield "photo 512x512 alpha", np.dstack([rgb, np.floor(alpha + 0.5)]), True


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    bounds = {"KAISER": 0.5, "BOX": 0.1, "TRIANGLE": 0.1}
    failed = 0
    for name, top8, alpha_weighted in pictures(work):
        for kind, bound in bounds.items():
            for srgb in (True, False):
                ideal = chain(top8, kind, srgb, alpha_weighted, stored=False)
                ref = chain(top8, kind, srgb, alpha_weighted, stored=True)
                got = ours(program, work, top8, kind, srgb, alpha_weighted)
                if len(got) != len(ref):
                    print(f"{name} {kind}: {len(got)} levels, the reference has {len(ref)}")
                    failed += 1
                    continue
                for n in range(1, len(ref)):
                    p_ours, p_ref = psnr(got[n], ideal[n], alpha_weighted), psnr(ref[n], ideal[n], alpha_weighted)
                    p_pair = psnr(got[n], ref[n], alpha_weighted)
                    ok = abs(p_ours - p_ref) <= bound
                    failed += not ok
                    h, w, _ = ref[n].shape
                    print(f"{name:20s} {kind:8s} {'SRGB' if srgb else 'LINEAR':6s} level {n:2d} {w:4d}x{h:<4d} "
                          f"ours {p_ours:6.2f} dB  reference {p_ref:6.2f} dB  ours vs reference {p_pair:6.2f} dB"
                          f"  {'ok' if ok else 'MISSED (bound %.1f dB)' % bound}")
    print("every level within its bound" if not failed else f"{failed} levels missed their bound")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
