#!/usr/bin/env python3
"""Refinement moves per second of two builds, side by side.

    refine_speed.py OLD_EXE NEW_EXE [--steps N] [--rounds R] [--pair NAME ...] [-- OPTION ...]

Each round starts OLD and NEW at the same moment on the same command line,
`--refine-steps N` then `--refine-steps 1` (the greedy and the reading
alone), so that both see the same load on a shared machine. The moves per
second of a build are N / (median CPU time with N steps - median CPU time
with 1 step), user plus system time of the process (the runs are single
threaded); the ratio NEW / OLD of those is printed per pair, with each
build's medians and the largest resident set seen. The moves per second of
the last progress line of each run (the refinement alone, timed inside the
run, so untouched by the greedy's share of the load) follow, when the runs
last long enough to print one.

Pairs (default: all but the generated one): migraal, syeast, biogrid, and
dd1m, the generated 1,000,000-node pair (give its directory with --dd-dir).
Options after -- replace the default `-a 1`.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "..", "shared", "data"))

PAIRS = {
    "migraal": ("yeast-migraal.tab", "human-migraal.tab"),
    "syeast": ("syeast0.tab", "syeast25.tab"),
    "biogrid": ("SCerevisiae-biogrid.tab", "HSapiens-biogrid.tab"),
    "dd1m": ("dd-g1.tab", "dd-g2.tab"),
}


def start(executable, arguments, directory):
    log = open(os.path.join(directory, "log"), "w")
    return subprocess.Popen([executable] + arguments + ["--output", os.path.join(directory, "out")],
                            stdout=log, stderr=subprocess.STDOUT)


def last_progress_rate(directory):
    """Moves per second on the last progress line: the refinement alone, timed inside the run."""
    rate = None
    with open(os.path.join(directory, "log")) as log:
        for line in log:
            if line.startswith("Refining:"):
                words = line.replace(",", "").split()
                rate = float(words[3]) / float(words[1])
    return rate


def finish(process, directory):
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit("a run failed with status %d" % status)
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, last_progress_rate(directory)


def side_by_side(old, new, arguments, workdir):
    runs = []
    for executable, name in ((old, "old"), (new, "new")):
        directory = os.path.join(workdir, name)
        os.makedirs(directory, exist_ok=True)
        runs.append((start(executable, arguments, directory), directory))
    return [finish(process, directory) for process, directory in runs]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--steps", type=int, default=10000000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--pair", action="append", choices=sorted(PAIRS))
    parser.add_argument("--dd-dir", default="/work/gen/inputs/dd-1000000")
    parser.add_argument("options", nargs="*")
    args = parser.parse_args()
    options = args.options or ["-a", "1"]
    pairs = args.pair or ["migraal", "syeast", "biogrid"]

    with tempfile.TemporaryDirectory() as workdir:
        for pair in pairs:
            folder = args.dd_dir if pair == "dd1m" else DATA
            paths = [os.path.join(folder, name) for name in PAIRS[pair]]
            times = {"old": {}, "new": {}}
            peak = {"old": 0.0, "new": 0.0}
            inside = {"old": [], "new": []}
            for steps in (args.steps, 1):
                arguments = paths + options + ["--refine-steps", str(steps)]
                samples = {"old": [], "new": []}
                for _ in range(args.rounds):
                    runs = side_by_side(args.old, args.new, arguments, workdir)
                    for name, (elapsed, memory, progress) in zip(("old", "new"), runs):
                        samples[name].append(elapsed)
                        peak[name] = max(peak[name], memory)
                        if steps > 1 and progress:
                            inside[name].append(progress)
                for name in samples:
                    times[name][steps] = statistics.median(samples[name])
            rate = {name: args.steps / max(times[name][args.steps] - times[name][1], 1e-9) for name in times}
            line = ("%-8s %s --refine-steps %d: old %.3f s (greedy %.3f s) %.2f M moves/s, %.0f MiB; "
                    "new %.3f s (greedy %.3f s) %.2f M moves/s, %.0f MiB; ratio %.3f" %
                    (pair, " ".join(options), args.steps, times["old"][args.steps], times["old"][1], rate["old"] / 1e6,
                     peak["old"], times["new"][args.steps], times["new"][1], rate["new"] / 1e6, peak["new"],
                     rate["new"] / rate["old"]))
            if inside["old"] and inside["new"]:
                old_rate, new_rate = statistics.median(inside["old"]), statistics.median(inside["new"])
                line += "; progress lines: old %.2f, new %.2f M moves/s, ratio %.3f" % (
                    old_rate / 1e6, new_rate / 1e6, new_rate / old_rate)
            print(line, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
