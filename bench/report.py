#!/usr/bin/python3
"""Turns one benchmark run into a Markdown table: time (hyperfine JSON), peak
memory (/usr/bin/time %M), and the quality of each DDS decoded by Pillow
against its source.

Usage: report.py WORK_DIR RESULTS_MD
WORK_DIR holds cases.tsv (case, label, source, reference), json/CASE.json,
rss/CASE.TOOL (KiB) and out/TOOL/CASE.dds, as run.sh leaves them.
"""

import json
import math
import os
import statistics
import struct
import sys

import numpy as np
from PIL import Image

TOOLS = ["quorvel", "imagemagick", "nvcompress", "floor"]


def psnr(dds_path, reference_path):
    try:
        with Image.open(dds_path) as im:
            got = np.asarray(im.convert("RGB"), dtype=np.float64)
    except Exception as e:  # an unreadable output is a result too
        return None, f"unreadable ({type(e).__name__})"
    with Image.open(reference_path) as ref:
        want = np.asarray(ref.convert("RGB"), dtype=np.float64)
    if got.shape != want.shape:
        return None, f"size {got.shape[1]}x{got.shape[0]}"
    mse = float(np.mean((got - want) ** 2))
    return (math.inf if mse == 0 else 10.0 * math.log10(255.0 ** 2 / mse)), ""


def dds_kind(path):
    """FourCC (or bit count) and mipmap count from the header."""
    if not os.path.exists(path):
        return "missing"
    with open(path, "rb") as f:
        head = f.read(128)
    if len(head) < 128 or head[:4] != b"DDS ":
        return "not DDS"
    mips = struct.unpack_from("<I", head, 28)[0]
    pf_flags, bits = struct.unpack_from("<I", head, 80)[0], struct.unpack_from("<I", head, 88)[0]
    fourcc = head[84:88]
    kind = fourcc.decode("ascii", "replace") if pf_flags & 0x4 else f"{bits}-bit"
    return f"{kind}, {max(mips, 1)} levels"


def main():
    work, results = sys.argv[1], sys.argv[2]
    cases = []
    with open(os.path.join(work, "cases.tsv")) as f:
        for line in f:
            if line.strip():
                cases.append(line.rstrip("\n").split("\t"))

    with open(os.path.join(work, "machine.txt")) as f:
        machine = f.read().strip()

    lines = [
        "| Image | Tool | Mean time (ms) | ± σ (ms) | × ImageMagick | × floor | Peak RSS (MiB) | PSNR (dB) | Output |",
        "|---|---|---:|---:|---:|---:|---:|---:|---|",
    ]
    checks = []
    for case, label, _source, reference in cases:
        with open(os.path.join(work, "json", case + ".json")) as f:
            timing = {r["command"]: r for r in json.load(f)["results"]}
        mean = {t: timing[t]["mean"] * 1000.0 for t in TOOLS if t in timing}
        rss = {}
        for t in TOOLS:
            try:
                with open(os.path.join(work, "rss", f"{case}.{t}")) as f:
                    rss[t] = int(f.read().split()[-1]) / 1024.0
            except (OSError, ValueError, IndexError):
                pass
        for t in TOOLS:
            if t not in mean:
                continue
            out = os.path.join(work, "out", t, case + ".dds")
            value, note = psnr(out, reference)
            # hyperfine gives no deviation for a single run.
            sd = timing[t].get("stddev")
            sigma = "n/a" if sd is None else f"{sd * 1000.0:.1f}"
            vs_im = mean[t] / mean["imagemagick"] if "imagemagick" in mean else float("nan")
            vs_floor = mean[t] / mean["floor"] if "floor" in mean else float("nan")
            lines.append(
                f"| {label} | {t} | {mean[t]:.1f} | {sigma} "
                f"| {vs_im:.2f} | {vs_floor:.2f} | {rss.get(t, float('nan')):.1f} "
                f"| {'n/a' if value is None else ('inf' if math.isinf(value) else f'{value:.2f}')} "
                f"| {dds_kind(out)}{'; ' + note if note else ''} |"
            )
        if "quorvel" in mean and "imagemagick" in mean:
            q, im = mean["quorvel"], mean["imagemagick"]
            if case == "photo_1024":
                checks.append(f"- 1024x1024: quorvel / ImageMagick = {q / im:.2f} (target at most 0.35): "
                              f"{'met' if q / im <= 0.35 else 'NOT met'}")
            if case == "photo_4096":
                checks.append(f"- 4096x4096: quorvel / ImageMagick = {q / im:.2f} (target at most 0.25): "
                              f"{'met' if q / im <= 0.25 else 'NOT met'}")
                if "floor" in mean:
                    fl = mean["floor"]
                    checks.append(f"- 4096x4096: quorvel / floor = {q / fl:.2f} (target at most 0.50): "
                                  f"{'met' if q / fl <= 0.50 else 'NOT met'}")
                if "quorvel" in rss and "floor" in rss:
                    # The floor saves with DevIL's own writer, as quorvel did before its own encoder.
                    checks.append(f"- 4096x4096: peak RSS quorvel {rss['quorvel']:.1f} MiB, floor "
                                  f"{rss['floor']:.1f} MiB (target at most the floor's, which writes with "
                                  f"DevIL's writer): {'met' if rss['quorvel'] <= rss['floor'] else 'NOT met'}")

    # Our encoder makes DevIL's bytes: the floor writes with DevIL's own writer.
    same = []
    for case, label, _source, _reference in cases:
        paths = [os.path.join(work, "out", t, case + ".dds") for t in ("quorvel", "floor")]
        if all(os.path.exists(p) for p in paths):
            with open(paths[0], "rb") as a, open(paths[1], "rb") as b:
                same.append((label, a.read() == b.read()))
    if same:
        equal = [label for label, ok in same if ok]
        differ = [label for label, ok in same if not ok]
        checks.append(f"- quorvel's files byte for byte the floor's (DevIL's writer): {len(equal)} of {len(same)} images"
                      + (f"; differ: {', '.join(differ)}" if differ else "") + f": {'met' if not differ else 'NOT met'}")

    startup = []
    try:
        with open(os.path.join(work, "startup.json")) as f:
            start = json.load(f)
    except OSError:
        start = None
    if start:
        tools = start["tools"]
        startup = [f"64x64 start-up, {start['rounds']} interleaved rounds: "
                   + ", ".join(f"{name} {v['median_ms']:.1f} ms" for name, v in tools.items())
                   + " (medians)."]
        if "quorvel" in tools:
            ratio = tools["quorvel"]["paired_ratio"]
            checks.append(f"- 64x64: quorvel / ImageMagick, paired median = {ratio:.2f} (target at most 1.10): "
                          f"{'met' if ratio <= 1.10 else 'NOT met'}")
            if "baseline" in tools:
                # Paired with the baseline's run of the same round.
                pairs = zip(tools["quorvel"]["times_ms"], tools["baseline"]["times_ms"])
                vs_base = statistics.median(a / b for a, b in pairs)
                checks.append(f"- 64x64: no slower than the baseline build: quorvel / baseline, paired median = "
                              f"{vs_base:.3f}: {'met' if vs_base <= 1.0 else 'NOT met'}")

    text = "\n".join(
        ["# Benchmark results", "", machine, ""] + lines + ([""] + startup if startup else []) +
        ["", "Targets:", ""] + checks +
        ["", "PSNR is over RGB of the top level, decoded by Pillow; the 16-bit source is compared after "
             "reduction to 8 bits (v >> 8). Timings on a shared machine are noisy; the ± column shows how noisy."]
    ) + "\n"
    with open(results, "w") as f:
        f.write(text)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
