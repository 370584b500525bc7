#!/usr/bin/python3
"""The table of bench/formats.sh: median time, peak memory, colour and alpha
PSNR of the top level of each output against its source.

Usage: formats_report.py WORK_DIR RESULTS_MD
Colour PSNR is over the channels the output keeps: R for a one-channel file
(BC4, ATI1), R and G for a two-channel one (BC5, ATI2), else R, G and B. Alpha
PSNR only for the RGBA pictures. The table replaces the part of RESULTS_MD
between the "formats" markers (appended when there are none) and is printed.
"""

import json
import math
import os
import struct
import sys

import numpy as np
from PIL import Image

BEGIN, END = "<!-- formats: begin -->", "<!-- formats: end -->"


def psnr(a, b):
    mse = float(np.mean((a - b) ** 2))
    return math.inf if mse == 0 else 10.0 * math.log10(255.0 ** 2 / mse)


def header_kind(path):
    with open(path, "rb") as f:
        head = f.read(148)
    fourcc = head[84:88].decode("ascii", "replace") if struct.unpack_from("<I", head, 80)[0] & 4 else "32-bit"
    if fourcc == "DX10":
        fourcc = f"DX10 {struct.unpack_from('<I', head, 128)[0]}"
    return fourcc


def measure(dds, src):
    want = np.asarray(Image.open(src).convert("RGBA"), dtype=np.float64)
    with Image.open(dds) as im:
        im.load()
        if im.mode == "L":
            return psnr(np.asarray(im, dtype=np.float64), want[:, :, 0]), None, "R"
        got = np.asarray(im.convert("RGBA"), dtype=np.float64)
        if im.mode == "RGB" and header_kind(dds) in ("ATI2", "DX10 83"):
            return psnr(got[:, :, :2], want[:, :, :2]), None, "RG"
        return psnr(got[:, :, :3], want[:, :, :3]), psnr(got[:, :, 3], want[:, :, 3]), "RGB"


def main():
    work, results = sys.argv[1], sys.argv[2]
    rows = []
    times = {}
    for name in os.listdir(os.path.join(work, "json")):
        case = name[:-5]
        with open(os.path.join(work, "json", name)) as f:
            for r in json.load(f)["results"]:
                times[(case, r["command"])] = r["median"] * 1000.0
    with open(os.path.join(work, "cases.tsv")) as f:
        for line in f:
            case, tool, src, dds = line.rstrip("\n").split("\t")
            colour, alpha, channels = measure(dds, src)
            try:
                with open(os.path.join(work, "rss", f"{case}.{tool}")) as r:
                    rss = int(r.read().split()[-1]) / 1024.0
            except (OSError, ValueError, IndexError):
                rss = float("nan")
            kind, size = case.split("_")
            rows.append((int(size), kind, tool, times.get((case, tool), float("nan")), rss, colour, channels,
                         alpha if kind == "rgba" else None, header_kind(dds)))
    rows.sort(key=lambda r: (r[0], r[1]))
    with open(os.path.join(work, "machine.txt")) as f:
        machine = " ".join(l.strip() for l in f if l.strip())
    lines = [BEGIN, "## Block formats (bench/formats.sh)", "", machine, "",
             "| Picture | Tool | Median time (ms) | Peak RSS (MiB) | Colour PSNR (dB) | Alpha PSNR (dB) | Written |",
             "|---|---|---:|---:|---:|---:|---|"]
    for size, kind, tool, ms, rss, colour, channels, alpha, written in rows:
        a = "" if alpha is None else f"{alpha:.2f}"
        lines.append(f"| {size}x{size} {kind.upper()} | {tool} | {ms:.0f} | {rss:.1f} | {colour:.2f} ({channels}) | {a} | {written} |")
    lines.append(END)
    table = "\n".join(lines)
    print(table)
    text = open(results).read() if os.path.exists(results) else "# Benchmark results\n"
    if BEGIN in text and END in text:
        text = text[: text.index(BEGIN)] + table + text[text.index(END) + len(END):]
    else:
        text = text.rstrip("\n") + "\n\n" + table + "\n"
    with open(results, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
