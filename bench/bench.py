#!/usr/bin/env python3
"""Runs the benchmark sections that `make bench` offers.

    bench.py BUILD_DIR [--mode all|compare|scaling[,...]]

Sections:
  compare  the shipped executable against the plain reference on the
           interactomes and a generated pair, outputs compared byte for
           byte (bench/run_bench.sh; extra flags from BENCH_ARGS)
  scaling  run time and memory against network size, with a plot
           (bench/scaling.py; extra flags from SCALING_ARGS)
  quality  the refinement's quality table and S3-against-time plot
           (bench/quality_bench.py; extra flags from QUALITY_ARGS)

A new section is one more entry in SECTIONS. Exit status is 0 only when
every section chosen succeeded.
"""

import argparse
import os
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def compare(build, runs):
    command = ["bash", os.path.join(HERE, "run_bench.sh"), os.path.join(build, "tessarel"),
               os.path.join(build, "tests", "reference", "tessarel_reference")]
    env = dict(os.environ, BENCH_RUNS_DIR=os.path.join(runs, "compare"))
    return subprocess.run(command + shlex.split(os.environ.get("BENCH_ARGS", "")), env=env).returncode


def scaling(build, runs):
    command = [sys.executable, os.path.join(HERE, "scaling.py"), os.path.join(build, "tessarel"),
               os.path.join(build, "bench", "tessarel_reading_harness"), os.path.join(runs, "scaling")]
    return subprocess.run(command + shlex.split(os.environ.get("SCALING_ARGS", ""))).returncode


def quality(build, runs):
    command = [sys.executable, os.path.join(HERE, "quality_bench.py"), os.path.join(build, "tessarel"),
               "--work", os.path.join(runs, "quality")]
    return subprocess.run(command + shlex.split(os.environ.get("QUALITY_ARGS", ""))).returncode


SECTIONS = {"compare": compare, "scaling": scaling, "quality": quality}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--mode", default="all")
    args = parser.parse_args(argv)
    chosen = list(SECTIONS) if args.mode == "all" else [m for m in args.mode.split(",") if m]
    unknown = [m for m in chosen if m not in SECTIONS]
    if unknown:
        parser.error(f"unknown mode {', '.join(unknown)}; choose from all, {', '.join(SECTIONS)}")
    build = os.path.abspath(args.build)
    runs = os.path.join(build, "bench-runs")
    status = 0
    for name in chosen:
        print(f"== bench: {name} ==", flush=True)
        if SECTIONS[name](build, runs) != 0:
            print(f"bench: section {name} failed", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
