#!/usr/bin/python3
"""Writes the PNG decoding benchmark's pictures: the photo-like content of
make_images.py as 8-bit RGB and RGBA at 64, 1024, 4096 and 8192 pixels a side
(8192 is four mirrored 4096 tiles, which keeps the generator's memory small).

Usage: make_png_cases.py OUT_DIR     (files that are already there are kept)
"""

import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_images import photo  # noqa: E402


def picture(size):
    base = size if size <= 4096 else 4096
    rgb = (photo(base, base) * 255.0 + 0.5).astype(np.uint8)
    if size > base:
        top = np.concatenate([rgb, rgb[:, ::-1]], axis=1)
        rgb = np.concatenate([top, top[::-1]], axis=0)
    return rgb


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for size in (64, 1024, 4096, 8192):
        rgb_path = os.path.join(out, f"rgb_{size}.png")
        rgba_path = os.path.join(out, f"rgba_{size}.png")
        if os.path.exists(rgb_path) and os.path.exists(rgba_path):
            continue
        rgb = picture(size)
        Image.fromarray(rgb, "RGB").save(rgb_path + ".part.png")
        os.replace(rgb_path + ".part.png", rgb_path)
        # Alpha: a soft mask from the picture's own green, as a cut-out texture has.
        alpha = np.clip((rgb[:, :, 1].astype(np.int32) - 64) * 2, 0, 255).astype(np.uint8)
        Image.fromarray(np.dstack([rgb, alpha]), "RGBA").save(rgba_path + ".part.png")
        os.replace(rgba_path + ".part.png", rgba_path)
        del rgb, alpha


if __name__ == "__main__":
    main()
