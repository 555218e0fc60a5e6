#!/usr/bin/env python3
"""Scaling benchmark: how run time and memory grow with the network size.

    scaling.py EXE HARNESS WORK_DIR [--sizes N,N,...] [--families F,F]
        [--runs R] [--no-grid] [--plot FILE] [--timeout SECONDS]

For each family (scalefree, dd) and each N it generates an N x 1.1N pair
with a similarity file of about 3 lines per node (deterministic, cached in
WORK_DIR/inputs), runs EXE on it with `-b` and with `-a 1`, and times
reading and skeleton alone with HARNESS (tessarel_reading_harness, which
links the core library). Every figure is the median of R runs (default 3).
It also runs the 1000 x 1000 against 1000 x 1100 grid pair with `-a 1`.

Prints a Markdown table of N, edges, wall time, peak memory and time per
edge, the 500k / 50k time ratio of each series, writes the table and the
raw figures to WORK_DIR/scaling.md and scaling.tsv, and draws a log-log
plot of time and memory against N with an N log N guide line (gnuplot,
installed from Debian's packages when missing) to --plot (default
WORK_DIR/scaling.png). Exit status 0 only when every run succeeded.
"""

import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SIZES = [50000, 100000, 200000, 500000, 1000000]
MODES = [("-b", True), ("-a 1", False)]


def run_measured(command, cwd, timeout):
    """Runs a command; returns (status, wall seconds, peak RSS in MiB, stdout)."""
    start = time.monotonic()
    with open(os.path.join(cwd, "stdout.txt"), "wb") as out:
        process = subprocess.Popen(command, cwd=cwd, stdout=out, stderr=subprocess.DEVNULL)
        deadline = start + timeout
        while True:
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid != 0:
                break
            if time.monotonic() > deadline:
                process.kill()
                pid, status, usage = os.wait4(process.pid, 0)
                break
            time.sleep(0.005)
    wall = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    with open(os.path.join(cwd, "stdout.txt"), "rb") as handle:
        text = handle.read().decode("utf-8", "replace")
    return process.returncode, wall, usage.ru_maxrss / 1024.0, text


def generate(family, nodes, inputs):
    """Writes the pair once; returns (first, second, similarity) file names."""
    directory = os.path.join(inputs, f"{family}-{nodes}")
    stamp = os.path.join(directory, "complete")
    names = {"scalefree": ("sf-g1.tab", "sf-g2.tab", "sf-g1-g2.sim"),
             "dd": ("dd-g1.tab", "dd-g2.tab", "dd-g1-g2.sim")}[family]
    if not os.path.exists(stamp):
        os.makedirs(directory, exist_ok=True)
        print(f"generating {family} pair, N = {nodes}", file=sys.stderr, flush=True)
        if family == "dd":
            subprocess.run([sys.executable, os.path.join(HERE, "generate_pairs.py"), "dd", directory,
                            "--nodes", str(nodes)], check=True)
        else:
            tool = os.path.join(HERE, "generate_scale_free.py")
            first, second, sim = (os.path.join(directory, n) for n in names)
            subprocess.run([sys.executable, tool, "network", first, "--nodes", str(nodes), "--m", "2",
                            "--seed", "101", "--prefix", "g1"], check=True)
            subprocess.run([sys.executable, tool, "network", second, "--nodes", str(nodes + nodes // 10),
                            "--m", "2", "--seed", "202", "--prefix", "g2"], check=True)
            subprocess.run([sys.executable, tool, "similarity", first, second, sim, "--seed", "303",
                            "--hits", "2", "--truth", "0.7"], check=True)
        open(stamp, "w").close()
    return directory, names


def edges_from_summary(text):
    """The two edge counts from the readers' summary lines."""
    counts = []
    for line in text.splitlines():
        if " nodes , " in line and line.endswith(" edges"):
            counts.append(int(line.rsplit(" nodes , ", 1)[1].split()[0]))
    return sum(counts[:2])


def time_runs(command, cwd, runs, timeout):
    walls, peaks, text = [], [], ""
    for _ in range(runs):
        status, wall, peak, text = run_measured(command, cwd, timeout)
        if status != 0:
            return None
        walls.append(wall)
        peaks.append(peak)
    return statistics.median(walls), statistics.median(peaks), text


def time_harness(harness, cwd, first, second, runs, timeout):
    reads, skeletons = [], []
    for _ in range(runs):
        status, _, _, text = run_measured([harness, first, second], cwd, timeout)
        if status != 0:
            return None
        fields = text.split()
        reads.append(float(fields[1]))
        skeletons.append(float(fields[3]))
    return statistics.median(reads), statistics.median(skeletons)


def ensure_gnuplot():
    if shutil.which("gnuplot"):
        return True
    print("gnuplot is missing; installing Debian's gnuplot-nox", file=sys.stderr)
    prefix = [] if os.geteuid() == 0 else ["sudo", "-n"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    for command in (["apt-get", "install", "-y", "-qq", "--no-install-recommends", "gnuplot-nox"],
                    ["apt-get", "update", "-qq"],
                    ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "gnuplot-nox"]):
        subprocess.run(prefix + command, env=env, stdout=subprocess.DEVNULL)
        if shutil.which("gnuplot"):
            return True
    return False


def plot(rows, work, target):
    if not ensure_gnuplot():
        print("note: no gnuplot, so no plot", file=sys.stderr)
        return
    series = sorted({(r["family"], r["mode"]) for r in rows})
    data = os.path.join(work, "scaling-plot.dat")
    with open(data, "w", encoding="ascii") as out:
        for family, mode in series:
            out.write(f"# {family} {mode}\n")
            for r in rows:
                if (r["family"], r["mode"]) == (family, mode):
                    out.write(f"{r['nodes']} {r['wall']:.4f} {r['peak']:.1f}\n")
            out.write("\n\n")
    first = min(rows, key=lambda r: (r["nodes"], r["wall"]))
    scale = first["wall"] / (first["nodes"] * math.log(first["nodes"]))
    titles = [f"{family} {mode}" for family, mode in series]
    time_curves = ", ".join(f"'{data}' index {k} using 1:2 with linespoints title '{t}'"
                            for k, t in enumerate(titles))
    memory_curves = ", ".join(f"'{data}' index {k} using 1:3 with linespoints title '{t}'"
                              for k, t in enumerate(titles))
    script = f"""
set terminal pngcairo size 1200,500 font ',10'
set output '{target}'
set multiplot layout 1,2 title 'Tessarel scaling: N x 1.1N pairs, single thread, median of runs'
set logscale xy
set grid
set key top left
set xlabel 'N (nodes of the smaller network)'
set ylabel 'wall time (s)'
plot {time_curves}, {scale!r} * x * log(x) with lines dashtype 2 lc rgb 'black' title 'N log N'
set ylabel 'peak memory (MiB)'
plot {memory_curves}
unset multiplot
"""
    subprocess.run(["gnuplot"], input=script.encode(), check=True)
    print(f"plot: {target}")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("exe")
    parser.add_argument("harness")
    parser.add_argument("work")
    parser.add_argument("--sizes", default=",".join(map(str, DEFAULT_SIZES)))
    parser.add_argument("--families", default="scalefree,dd")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=900)
    parser.add_argument("--no-grid", action="store_true")
    parser.add_argument("--plot")
    args = parser.parse_args(argv)
    exe, harness = os.path.abspath(args.exe), os.path.abspath(args.harness)
    work = os.path.abspath(args.work)
    inputs = os.path.join(work, "inputs")
    os.makedirs(inputs, exist_ok=True)
    sizes = [int(s) for s in args.sizes.split(",") if s]
    families = [f for f in args.families.split(",") if f]

    rows, reading, failures = [], [], 0
    for family in families:
        for nodes in sizes:
            directory, (first, second, sim) = generate(family, nodes, inputs)
            for mode, with_scores in MODES:
                options = ["-b", sim] if with_scores else ["-a", "1"]
                result = time_runs([exe, first, second] + options, directory, args.runs, args.timeout)
                if result is None:
                    print(f"FAILED: {family} N={nodes} {mode}", file=sys.stderr)
                    failures += 1
                    continue
                wall, peak, text = result
                edges = edges_from_summary(text)
                rows.append({"family": family, "mode": mode, "nodes": nodes, "edges": edges,
                             "wall": wall, "peak": peak})
                print(f"{family:9} {mode:4} N={nodes:>8} edges={edges:>8} {wall:8.2f} s {peak:8.1f} MiB",
                      file=sys.stderr, flush=True)
            timed = time_harness(harness, directory, first, second, args.runs, args.timeout)
            if timed is None:
                failures += 1
            else:
                reading.append((family, nodes, timed[0], timed[1]))

    grid = None
    if not args.no_grid:
        directory = os.path.join(inputs, "grid-1000")
        if not os.path.exists(os.path.join(directory, "complete")):
            subprocess.run([sys.executable, os.path.join(HERE, "generate_pairs.py"), "grid", directory], check=True)
            open(os.path.join(directory, "complete"), "w").close()
        grid = time_runs([exe, "grid-g1.tab", "grid-g2.tab", "-a", "1"], directory, args.runs, args.timeout)
        if grid is None:
            failures += 1

    lines = ["| family | options | N | edges (both) | wall | peak memory | time per edge |",
             "|---|---|---:|---:|---:|---:|---:|"]
    for r in rows:
        lines.append(f"| {r['family']} | `{r['mode']}` | {r['nodes']:,} | {r['edges']:,} | {r['wall']:.2f} s "
                     f"| {r['peak']:.0f} MiB | {r['wall'] / max(r['edges'], 1) * 1e6:.2f} µs |")
    lines.append("")
    for family in families:
        for mode, _ in MODES:
            walls = {r["nodes"]: r["wall"] for r in rows if (r["family"], r["mode"]) == (family, mode)}
            if 50000 in walls and 500000 in walls:
                lines.append(f"- {family} `{mode}`: 500k / 50k time ratio {walls[500000] / walls[50000]:.1f} "
                             f"(N log N alone: {500000 * math.log(500000) / (50000 * math.log(50000)):.1f})")
    lines.append("")
    lines.append("| family | N | reading both | both skeletons | together |")
    lines.append("|---|---:|---:|---:|---:|")
    for family, nodes, read, skeleton in reading:
        lines.append(f"| {family} | {nodes:,} | {read:.2f} s | {skeleton:.2f} s | {read + skeleton:.2f} s |")
    if grid is not None:
        lines.append("")
        lines.append(f"Grid 1000 x 1000 against 1000 x 1100, `-a 1`: {grid[0]:.2f} s, {grid[1]:.0f} MiB peak.")
    table = "\n".join(lines)
    print(table)
    with open(os.path.join(work, "scaling.md"), "w", encoding="utf-8") as out:
        out.write(table + "\n")
    with open(os.path.join(work, "scaling.tsv"), "w", encoding="ascii") as out:
        out.write("family\tmode\tnodes\tedges\twall_s\tpeak_mib\n")
        for r in rows:
            out.write(f"{r['family']}\t{r['mode']}\t{r['nodes']}\t{r['edges']}\t{r['wall']:.4f}\t{r['peak']:.1f}\n")
    if rows:
        plot(rows, work, os.path.abspath(args.plot) if args.plot else os.path.join(work, "scaling.png"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
