#!/usr/bin/python3
"""Timing with the runs interleaved: each round runs every command once, in
turn, so that the machine's load changes hit all of them alike. Reports each
command's median and, per command, the median over rounds of its time divided
by the reference command's time in the same round (the paired ratio).
(No peak memory here: a child started from Python inherits the interpreter's
high-water mark at exec; /usr/bin/time's fork does not.)

Usage: interleaved.py [--warmup N] [--few NAME=K]... ROUNDS OUT_JSON REFERENCE_NAME NAME=COMMAND...
COMMAND is split like a shell line (no shell runs it; leading NAME=value words
are its environment); its output is discarded and its exit code recorded. --warmup: untimed runs of each command first (1).
--few NAME=K: NAME runs only in the first K rounds (a slow tool beside fast
ones); its paired ratio is over those rounds.
"""

import json
import os
import re
import shlex
import statistics
import subprocess
import sys
import time


def split_command(line):
    """(words, environment): leading NAME=value words set the command's
    environment, as in a shell line."""
    words, env = shlex.split(line), dict(os.environ)
    while words and re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*=.*", words[0]):
        key, value = words.pop(0).split("=", 1)
        env[key] = value
    return words, env


def main():
    args = sys.argv[1:]
    warmup, few = 1, {}
    while args and args[0].startswith("--"):
        option, value = args[0], args[1]
        args = args[2:]
        if option == "--warmup":
            warmup = int(value)
        elif option == "--few":
            name, count = value.split("=", 1)
            few[name] = int(count)
        else:
            sys.exit(f"interleaved.py: unknown option {option}")
    rounds, out, reference = int(args[0]), args[1], args[2]
    commands = [(name, split_command(line)) for name, line in (arg.split("=", 1) for arg in args[3:])]
    times = {name: [] for name, _ in commands}
    codes = {name: [] for name, _ in commands}
    loads = []
    for _ in range(warmup):
        for name, (command, env) in commands:
            subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for i in range(rounds):
        with open("/proc/loadavg") as f:
            loads.append(float(f.read().split()[0]))
        for name, (command, env) in commands:
            if i >= few.get(name, rounds):
                continue
            start = time.perf_counter()
            code = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
            times[name].append((time.perf_counter() - start) * 1000.0)
            codes[name].append(code)
    result = {"rounds": rounds, "reference": reference, "load_1min": loads, "tools": {}}
    for name, _ in commands:
        # zip stops at the shorter list: a tool of few rounds pairs with the same rounds of the reference.
        ratios = [a / b for a, b in zip(times[name], times[reference])]
        result["tools"][name] = {"median_ms": statistics.median(times[name]) if times[name] else None,
                                 "paired_ratio": statistics.median(ratios) if ratios else None,
                                 "times_ms": times[name], "exit_codes": codes[name]}
    with open(out, "w") as f:
        json.dump(result, f, indent=1)


if __name__ == "__main__":
    main()
