#!/usr/bin/python3
"""Turns one bench/run.sh run into a Markdown table and the targets' verdicts:
time (interleaved rounds, bench/interleaved.py), the paired ratio to the bound
program, peak memory (/usr/bin/time %M), the quality of each DDS decoded by
Pillow against its source, and whether the DDS files are the bound's bytes.

Usage: report.py WORK_DIR RESULTS_MD
WORK_DIR holds machine.txt, cases.tsv (case, label, source, reference, slow
rounds), json/CASE.json, rss/CASE.TOOL (KiB, one line a run), notes/CASE.TOOL
(the memory run's standard error), notes/CASE.nvddsinfo and out/TOOL/CASE.dds,
as run.sh leaves them. The table replaces the part of RESULTS_MD between its
run markers.
"""

import json
import math
import os
import re
import statistics
import struct
import sys

import numpy as np
from PIL import Image

TOOLS = ["quorvel", "quorvel-first", "baseline", "bound", "floor", "imagemagick", "nvcompress"]
BEGIN, END = "<!-- run: begin -->", "<!-- run: end -->"
# The targets: quorvel / bound, paired median, at most this.
BOUND_TARGETS = {"photo_1024": 1.40, "photo_rgba_1024": 1.40, "photo_4096": 1.30, "photo_rgba_4096": 1.30}
START_CASES = ("photo_64", "photo_rgba_64")
BYTE_CASES = ("photo_4096", "photo_rgba_4096")
# Pictures of the bench that the targets do not name.
BESIDE_TARGETS = ("photo16_2048",)


def dds_header(path):
    """(kind, width, height, levels) from the header, or None."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        head = f.read(128)
    if len(head) < 128 or head[:4] != b"DDS ":
        return None
    height, width = struct.unpack_from("<II", head, 12)
    mips = struct.unpack_from("<I", head, 28)[0]
    pf_flags, bits = struct.unpack_from("<I", head, 80)[0], struct.unpack_from("<I", head, 88)[0]
    kind = head[84:88].decode("ascii", "replace") if pf_flags & 0x4 else f"{bits}-bit"
    return kind, width, height, max(mips, 1)


def psnr_pair(dds_path, want):
    """Colour and alpha PSNR of the top level against `want` (uint8 RGBA rows,
    alpha None for an RGB source), summed over bands of rows to keep 8192
    pictures in memory."""
    try:
        with Image.open(dds_path) as im:
            got = np.asarray(im.convert("RGBA"))
    except Exception as e:  # an unreadable output is a result too
        return None, None, f"Pillow cannot read it ({type(e).__name__})"
    if got.shape[:2] != want.shape[:2]:
        return None, None, f"size {got.shape[1]}x{got.shape[0]}"
    colour = alpha = 0
    for y in range(0, want.shape[0], 512):
        d = got[y:y + 512].astype(np.int32) - want[y:y + 512].astype(np.int32)
        d *= d
        colour += int(d[:, :, :3].sum())
        alpha += int(d[:, :, 3].sum())
    pixels = want.shape[0] * want.shape[1]

    def db(sse, n):
        return math.inf if sse == 0 else 10.0 * math.log10(255.0 ** 2 * n / sse)
    return db(colour, 3 * pixels), db(alpha, pixels), ""


def fmt_db(v):
    return "" if v is None else ("inf" if math.isinf(v) else f"{v:.2f}")


def rss_runs(work, case, tool):
    """Peak RSS of each memory run, in MiB (time's %M lines)."""
    try:
        with open(os.path.join(work, "rss", f"{case}.{tool}")) as f:
            return [int(line) / 1024.0 for line in f if line.strip().isdigit()]
    except OSError:
        return []


def first_line(path):
    try:
        with open(path) as f:
            for line in f:
                if line.strip() and not line.startswith("Command exited"):
                    return line.strip()
    except OSError:
        pass
    return ""


def median_ci(values):
    """The median and a 95 % interval for it from order statistics (the
    binomial sign-test bounds); the interval is None for fewer than 6 values."""
    values = sorted(values)
    n = len(values)
    med = statistics.median(values)
    if n < 6:
        return med, None
    # Largest k with P(Binomial(n, 1/2) < k) <= 0.025.
    cumulative, k = 0.0, 0
    while True:
        p = math.comb(n, k) / 2.0 ** n
        if cumulative + p > 0.025:
            break
        cumulative += p
        k += 1
    return med, (values[max(k - 1, 0)], values[n - k])


def spread(times):
    """Quartiles from 5 runs on, else the range."""
    if len(times) >= 5:
        q = statistics.quantiles(times, n=4)
        return f"{q[0]:.1f}–{q[2]:.1f}"
    return f"{min(times):.1f}–{max(times):.1f}"


def same_bytes(a, b):
    if not (os.path.exists(a) and os.path.exists(b)):
        return None
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def main():
    work, results = sys.argv[1], sys.argv[2]
    cases = []
    with open(os.path.join(work, "cases.tsv")) as f:
        for line in f:
            if line.strip():
                cases.append(line.rstrip("\n").split("\t"))
    with open(os.path.join(work, "machine.txt")) as f:
        machine = " ".join(f.read().split("\n")).strip()

    lines = [
        "| Picture | Tool | Median (ms) | Runs | Spread (ms) | × bound (paired) | Peak RSS (MiB) "
        "| Colour PSNR (dB) | Alpha PSNR (dB) | Output | Bytes |",
        "|---|---|---:|---:|---:|---:|---:|---:|---:|---|---|",
    ]
    checks, notes, loads, alpha_notes, readback = [], [], [], [], []
    summary = {}
    for case, label, source, reference, _few in cases:
        with open(os.path.join(work, "json", case + ".json")) as f:
            run = json.load(f)
        timing = {t: v for t, v in run["tools"].items() if v["times_ms"]}
        has_bound = run["reference"] == "bound"
        load = run.get("load_1min") or []
        if load:
            loads.append(f"{label} {min(load):.1f}–{max(load):.1f}")
        with Image.open(reference) as ref:
            rgba_source = ref.mode in ("RGBA", "LA") or "transparency" in ref.info
            want = np.asarray(ref.convert("RGBA"))
        if rgba_source:
            a = want[:, :, 3]
            alpha_notes.append(f"{label} {int(a.min())}..{int(a.max())}, {len(np.unique(a))} levels, "
                               f"{100.0 * float(np.mean((a > 0) & (a < 255))):.0f} % of pixels neither 0 nor 255")
        bound_out = os.path.join(work, "out", "bound", case + ".dds")
        quorvel_out = os.path.join(work, "out", "quorvel", case + ".dds")
        if not has_bound:
            why = first_line(os.path.join(work, "notes", f"{case}.bound")) or "it wrote no file"
            why = why.replace(os.path.dirname(source) + "/", "")
            notes.append(f"{label}: no bound, whose reader takes only the plain 8-bit forms ({why}); "
                         "the bytes are compared with quorvel's instead.")
        runs = {t: rss_runs(work, case, t) for t in TOOLS}
        rss = {t: statistics.median(v) if v else None for t, v in runs.items()}
        # How far repeated runs of one program differ: the yardstick for a small excess.
        rss_noise = max((max(v) - min(v) for t, v in runs.items() if t in ("quorvel", "baseline") and v), default=0.0)
        summary[case] = {"label": label, "timing": timing, "rss": rss, "rss_noise": rss_noise, "has_bound": has_bound}
        for t in TOOLS:
            if t not in timing:
                continue
            out = os.path.join(work, "out", t, case + ".dds")
            colour, alpha, note = psnr_pair(out, want)
            header = dds_header(out)
            output = "not DDS" if header is None else f"{header[0]}, {header[3]} levels"
            ratio = ""
            if has_bound and timing[t]["paired_ratio"] is not None:
                ratio = f"{timing[t]['paired_ratio']:.2f}"
            bytes_note = ""
            if t in ("quorvel", "quorvel-first", "baseline", "floor"):
                other, name = (bound_out, "bound") if has_bound else (quorvel_out, "quorvel")
                if t != "quorvel" or has_bound:
                    equal = same_bytes(out, other)
                    bytes_note = f"= {name}" if equal else f"differ from {name}"
            times = timing[t]["times_ms"]
            lines.append(
                f"| {label} | {t} | {timing[t]['median_ms']:.1f} | {len(times)} | {spread(times)} | {ratio} "
                f"| {'' if rss[t] is None else f'{rss[t]:.1f}'} | {fmt_db(colour)} "
                f"| {fmt_db(alpha) if rgba_source else ''} | {output}{'; ' + note if note else ''} | {bytes_note} |")
        summary[case]["same"] = same_bytes(quorvel_out, bound_out) if has_bound else None
        if has_bound:
            info = open(os.path.join(work, "notes", f"{case}.nvddsinfo")).read()
            fourcc = re.search(r"FourCC: '(....)'", info)
            mips = re.search(r"Mipmap count: (\d+)", info)
            width = re.search(r"Width: (\d+)", info)
            height = re.search(r"Height: (\d+)", info)
            bound_header, quorvel_header = dds_header(bound_out), dds_header(quorvel_out)
            readable = all((fourcc, mips, width, height))
            same_work = (bound_header is not None and bound_header == quorvel_header and
                         os.path.getsize(bound_out) == os.path.getsize(quorvel_out))
            readback.append((label, readable and fourcc.group(1) == "DXT1",
                             f"{fourcc.group(1)} {width.group(1)}x{height.group(1)}, {mips.group(1)} levels"
                             if readable else "nvddsinfo could not read it", same_work))

    def paired(case, a, b):
        """Rounds of a / b, both timed in every round."""
        timing = summary[case]["timing"]
        return [x / y for x, y in zip(timing[a]["times_ms"], timing[b]["times_ms"])]

    def ci_text(ci):
        return "" if ci is None else f", 95 % interval {ci[0]:.3f}–{ci[1]:.3f}"

    for case, target in BOUND_TARGETS.items():
        if case not in summary or not summary[case]["has_bound"] or "quorvel" not in summary[case]["timing"]:
            continue
        s = summary[case]
        ratio, ci = median_ci(paired(case, "quorvel", "bound"))
        met = ratio <= target
        text = (f"- {s['label']}: quorvel / bound, paired median = {ratio:.3f}{ci_text(ci)} "
                f"(target at most {target:.2f})")
        if case in BYTE_CASES:
            text += f", DDS {'byte-identical' if s['same'] else 'NOT the same bytes'}"
            met = met and bool(s["same"])
        checks.append(text + f": {'met' if met else 'NOT met'}")
    for case in START_CASES:
        if case not in summary:
            continue
        s = summary[case]
        if "baseline" not in s["timing"]:
            checks.append(f"- {s['label']}: no slower than the baseline: no baseline given (BENCH_BASELINE)")
            continue
        ratio, ci = median_ci(paired(case, "quorvel", "baseline"))
        ratio = round(ratio, 3)  # judged as shown
        verdict = "met" if ratio <= 1.0 else "NOT met"
        if ratio > 1.0 and ci is not None and ci[0] <= 1.0:
            verdict += " (the interval holds 1: within the noise)"
        checks.append(f"- {s['label']}: quorvel / baseline, paired median = {ratio:.3f}{ci_text(ci)} "
                      f"(target at most 1): {verdict}")
        if "quorvel-first" in s["timing"]:
            first, first_ci = median_ci(paired(case, "quorvel-first", "baseline"))
            memory_first = s["rss"].get("quorvel-first")
            checks.append(f"  - the first start, with no kept answer of the reader's check (after an install or an "
                          f"upgrade of FreeImage): quorvel-first / baseline = {first:.3f}{ci_text(first_ci)}"
                          + (f", peak {memory_first:.1f} MiB" if memory_first is not None else "")
                          + " (not a target: once per install)")
    # The target is over the pictures, the plain 8-bit ones; the 16-bit
    # picture, which FreeImage loads, is told beside it.
    memory = [(s["label"], s["rss"]["quorvel"], s["rss"]["baseline"], s["rss_noise"]) for c, s in summary.items()
              if c not in BESIDE_TARGETS and s["rss"]["quorvel"] is not None and s["rss"]["baseline"] is not None]
    beside = [(s["label"], s["rss"]["quorvel"], s["rss"]["baseline"]) for c, s in summary.items()
              if c in BESIDE_TARGETS and s["rss"]["quorvel"] is not None and s["rss"]["baseline"] is not None]
    if memory:
        over = [f"{label} by {q - b:.2f} MiB" + (" (within the runs' own spread)" if q - b <= noise else "")
                for label, q, b, noise in memory if q > b]
        checks.append("- Peak memory no higher than the baseline's (quorvel / baseline, MiB, medians of 3 runs): "
                      + ", ".join(f"{label} {q:.1f} / {b:.1f}" for label, q, b, _ in memory)
                      + (f": NOT met ({'; '.join(over)})" if over else ": met"))
    elif summary:
        checks.append("- Peak memory no higher than the baseline's: no baseline given (BENCH_BASELINE)")
    for label, q, b in beside:
        checks.append(f"  - {label}, outside the target's pictures (FreeImage's loader): {q:.1f} / {b:.1f} MiB")
    same = [(s["label"], s["same"]) for s in summary.values() if s["has_bound"]]
    if same:
        differ = [label for label, ok in same if not ok]
        checks.append(f"- quorvel's DDS byte for byte the bound's: {len(same) - len(differ)} of {len(same)} pictures"
                      + (f"; differ: {', '.join(differ)}" if differ else ""))

    if readback:
        bad = [label for label, ok, _, _ in readback if not ok]
        unlike = [label for label, _, _, same_work in readback if not same_work]
        notes.append("The bound's files read back: nvddsinfo gives " +
                     "; ".join(f"{label} {text}" for label, _, text, _ in readback) +
                     (f" (not DXT1 or unreadable: {', '.join(bad)})" if bad else "") +
                     ". Pillow decodes each top level (the PSNR columns). quorvel's files have the bound's "
                     "format, size, level count and file length: " +
                     (f"{len(readback) - len(unlike)} of {len(readback)} (not: {', '.join(unlike)})" if unlike
                      else f"{len(readback)} of {len(readback)}") + ", so the two do the same work.")
    if alpha_notes:
        notes.append("Alpha of the RGBA pictures: " + "; ".join(alpha_notes) + ".")
    if loads:
        notes.append("Load average (1 min) over each picture's rounds: " + ", ".join(loads) + ".")

    section = "\n".join(
        [BEGIN, "## Conversions (bench/run.sh)", "", machine, ""] + lines +
        ["", "Targets:", ""] + checks + [""] + notes +
        ["", "Rounds are interleaved (bench/interleaved.py): every tool runs once a round, in turn; "
             "ImageMagick, nvcompress (-fast -bc1) and the floor run only in the first rounds from "
             "1024 on, and their ratio pairs them with the bound's runs of those rounds. The ratio to "
             "the bound is the median over rounds of the two times in the same round. Spread: the "
             "quartiles from 5 runs on, else the range. Peak RSS: the median of three runs for "
             "quorvel, the baseline and the bound, one for the others. PSNR is over the top level, "
             "decoded by Pillow; the 16-bit source is compared after reduction to 8 bits (v >> 8); "
             "the colour PSNR of a DXT1 file with 1-bit alpha counts its holes, black by the format. "
             "Bytes: whether the DDS equals the bound's (quorvel's where there is no bound).",
         END]) + "\n"
    sys.stdout.write(section)
    text = open(results).read() if os.path.exists(results) else "# Benchmark results\n"
    if BEGIN in text and END in text:
        text = text[: text.index(BEGIN)] + section.rstrip("\n") + text[text.index(END) + len(END):]
    else:
        head, _, rest = text.partition("\n")
        text = head + "\n\n" + section + rest
    with open(results, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
