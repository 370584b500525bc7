#!/usr/bin/python3
"""Decodes a DDS with Pillow and prints facts about it as JSON.

usage: dds_probe.py file.dds [source.png] [x,y ...]
       dds_probe.py --batch file.dds source.png [file.dds source.png ...]
Prints width, height, mean brightness, the PSNR against the source (RGB) when
one is given, and the RGBA of each listed pixel. The batch form prints one
line per pair: the DDS's width, height and mean, and the source's mean, with
the source's colour taken over its transparency as it is decoded.
"""
import json
import math
import sys

from PIL import Image
import numpy as np


def batch(args):
    for dds_path, png_path in zip(args[0::2], args[1::2]):
        try:
            dds = Image.open(dds_path)
            dds.load()
            rgb = np.asarray(dds.convert("RGB")).astype(np.float64)
            src = np.asarray(Image.open(png_path).convert("RGB")).astype(np.float64)
            print(json.dumps({"file": dds_path, "width": dds.width, "height": dds.height,
                              "mean": float(rgb.mean()), "source_mean": float(src.mean())}))
        except Exception as e:  # one bad file must not hide the others
            print(json.dumps({"file": dds_path, "error": str(e)}))


def main():
    if sys.argv[1] == "--batch":
        batch(sys.argv[2:])
        return
    dds = Image.open(sys.argv[1])
    dds.load()
    rgba = np.asarray(dds.convert("RGBA")).astype(np.float64)
    out = {"width": dds.width, "height": dds.height, "mean": float(rgba[:, :, :3].mean())}
    rest = sys.argv[2:]
    if rest and not rest[0][0].isdigit():
        src = np.asarray(Image.open(rest[0]).convert("RGB")).astype(np.float64)
        rest = rest[1:]
        if src.shape[:2] == rgba.shape[:2]:
            mse = ((src - rgba[:, :, :3]) ** 2).mean()
            out["psnr"] = 99.0 if mse == 0 else 10 * math.log10(255.0 ** 2 / mse)
    pixels = []
    for point in rest:
        x, y = (int(v) for v in point.split(","))
        pixels.append([int(v) for v in rgba[y, x]])
    out["pixels"] = pixels
    print(json.dumps(out))


if __name__ == "__main__":
    main()
