#!/usr/bin/python3
"""Start-up timing with the runs interleaved: each round runs every command
once, in turn, so that the machine's load changes hit all of them alike. Reports
each command's median and, per command, the median over rounds of its time
divided by the reference command's time in the same round (the paired ratio).

Usage: interleaved.py ROUNDS OUT_JSON REFERENCE_NAME NAME=COMMAND...
COMMAND is split like a shell line (no shell runs it); its output is discarded
and its exit code ignored.
"""

import json
import shlex
import statistics
import subprocess
import sys
import time


def main():
    rounds, out, reference = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    commands = [(name, shlex.split(line)) for name, line in (arg.split("=", 1) for arg in sys.argv[4:])]
    times = {name: [] for name, _ in commands}
    for name, command in commands:  # one warm-up each
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(rounds):
        for name, command in commands:
            start = time.perf_counter()
            subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            times[name].append((time.perf_counter() - start) * 1000.0)
    result = {"rounds": rounds, "reference": reference, "tools": {}}
    for name, _ in commands:
        ratios = [a / b for a, b in zip(times[name], times[reference])]
        result["tools"][name] = {"median_ms": statistics.median(times[name]),
                                 "paired_ratio": statistics.median(ratios),
                                 "times_ms": times[name]}
    with open(out, "w") as f:
        json.dump(result, f, indent=1)


if __name__ == "__main__":
    main()
