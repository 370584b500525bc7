#!/usr/bin/python3
"""Reads DDS files back with Pillow and measures them against their sources.

usage: dds_formats_check.py file.dds source.png [file.dds source.png ...]
Prints one JSON line per pair: Pillow's mode and size, and the PSNR of each
channel (R, G, B, A) against the source; the colour PSNR is also given over
the opaque pixels of the source only ("opaque_rgb"). A one-channel file (L)
is measured against the source's red. 99 stands for identical.
"""
import json
import math
import sys

from PIL import Image
import numpy as np


def psnr(a, b):
    if a.size == 0:
        return 99.0
    mse = float(((a - b) ** 2).mean())
    return 99.0 if mse == 0 else 10 * math.log10(255.0 ** 2 / mse)


def main(args):
    for dds_path, png_path in zip(args[0::2], args[1::2]):
        try:
            dds = Image.open(dds_path)
            dds.load()
            mode = dds.mode
            src = np.asarray(Image.open(png_path).convert("RGBA")).astype(np.float64)
            if mode == "L":
                grey = np.asarray(dds).astype(np.float64)
                got = np.zeros(src.shape)
                got[:, :, 0] = grey
            else:
                got = np.asarray(dds.convert("RGBA")).astype(np.float64)
            channels = [psnr(got[:, :, c], src[:, :, c]) for c in range(4)]
            opaque = src[:, :, 3] == 255
            out = {"file": dds_path, "mode": mode, "width": dds.width, "height": dds.height,
                   "psnr": channels, "opaque_rgb": psnr(got[opaque][:, :3], src[opaque][:, :3]),
                   "rgb": psnr(got[:, :, :3], src[:, :, :3])}
        except Exception as e:  # one bad file must not hide the others
            out = {"file": dds_path, "error": str(e)}
        print(json.dumps(out))


if __name__ == "__main__":
    main(sys.argv[1:])
