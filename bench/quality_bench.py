#!/usr/bin/env python3
"""Quality of the refinement on real and generated networks.

    quality_bench.py EXE [--data DIR] [--work DIR] [--cases ID[,ID...]]
                     [--seeds K[,K...]] [--jobs N] [--list]
                     [--readme-table FILE] [--plot FILE]

Runs every case once per seed (default 1,2,3; the run's default seed is 1)
and writes to WORK (default build/bench-runs/quality):
  quality.tsv   one line per run: case, seed, budget, measures, wall, memory
  table.md      the README table: the default seed and the median of the seeds
  s3-time.dat   S3 of the best alignment against elapsed time, per case
and, with gnuplot (installed through apt-get when missing and allowed),
the plot of S3 against time (--plot, default WORK/s3-time.png) with the
greedy's and the peers' published figures as reference points.

Runs are timed from outside (wall clock, peak resident memory through
wait4). By default they run one at a time: runs side by side share the
last-level cache and memory bandwidth, and on a machine whose cores share
one 8 MiB cache three at once made a third fewer moves each in the same
seconds. --jobs N runs N at once, sooner, for figures that are lower
bounds for a run alone.
Standard library only, apart from gnuplot for the plot.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

SCRIPT_DIR = os.path.dirname(os.path.abspath(__file__))
REPO_DIR = os.path.dirname(SCRIPT_DIR)

# id, first network, second network, options, seconds, truth ("same" = same-name nodes)
CASES = [
    ("migraal-a1-10s", "yeast-migraal.tab", "human-migraal.tab", ["-a", "1"], 10, None),
    ("migraal-a1-60s", "yeast-migraal.tab", "human-migraal.tab", ["-a", "1"], 60, None),
    ("syeast25-a1-10s", "syeast0.tab", "syeast25.tab", ["-a", "1"], 10, "same"),
    ("syeast25-a1-60s", "syeast0.tab", "syeast25.tab", ["-a", "1"], 60, "same"),
    ("syeast25-b-10s", "syeast0.tab", "syeast25.tab", ["-b", "syeast0-syeast25.sim"], 10, "same"),
    ("biogrid-a1-60s", "SCerevisiae-biogrid.tab", "HSapiens-biogrid.tab", ["-a", "1"], 60, None),
    ("dd1m-a1-30s", "dd-g1.tab", "dd-g2.tab", ["-a", "1"], 30, None),
]
GENERATED = {"dd-g1.tab", "dd-g2.tab"}

# Reference points for the plot: (pair, label, seconds, S3), from the issue.
REFERENCES = [
    ("migraal", "OptNetAlign 15 threads", 60, 0.323),
    ("migraal", "OptNetAlign 15 threads", 600, 0.37),
    ("migraal", "SANA mean", 720, 0.386),
    ("migraal", "SANA 1 h", 3600, 0.40),
    ("syeast25", "OptNetAlign 15 threads", 120, 0.633),
]

PROGRESS = re.compile(r"Refining: ([0-9.]+) s, (\d+) moves, objective [0-9.e+-]+, S3 ([0-9.e+-]+), EC")


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("exe")
    parser.add_argument("--data", default=None)
    parser.add_argument("--work", default=os.path.join(REPO_DIR, "build", "bench-runs", "quality"))
    parser.add_argument("--cases", default="")
    parser.add_argument("--seeds", default="1,2,3")
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--readme-table", default=None)
    parser.add_argument("--plot", default=None)
    parser.add_argument("--no-install", action="store_true", help="never call apt-get for gnuplot")
    return parser.parse_args()


def data_dir(given):
    for candidate in (given, os.environ.get("TESSAREL_DATA"), "/work/shared/data",
                      os.path.join(REPO_DIR, "..", "shared", "data")):
        if candidate and os.path.isdir(candidate):
            return os.path.abspath(candidate)
    sys.exit("quality_bench: no data directory found; give --data")


def ensure_generated(work):
    """The 1,000,000-node duplication-divergence pair, made once per work dir."""
    folder = os.path.join(work, "generated")
    if all(os.path.exists(os.path.join(folder, name)) for name in GENERATED):
        return folder
    os.makedirs(folder, exist_ok=True)
    print("quality_bench: generating the 1,000,000-node pair (about a minute)", flush=True)
    subprocess.run([sys.executable, os.path.join(SCRIPT_DIR, "generate_pairs.py"), "dd", folder,
                    "--nodes", "1000000"], check=True, stdout=subprocess.DEVNULL)
    return folder


def same_name_truth(first_path, work):
    """An alignment file pairing every node of the first network with its namesake."""
    path = os.path.join(work, os.path.basename(first_path) + ".same-names")
    if os.path.exists(path):
        return path
    names = set()
    with open(first_path, "rb") as edges:
        for line in edges:
            parts = line.rstrip(b"\r\n").split(b"\t")
            names.update(parts[:2])
    with open(path, "wb") as out:
        for name in sorted(names):
            out.write(name + b"\t" + name + b"\n")
    return path


def run_case(exe, case, seed, data, work):
    case_id, first, second, options, seconds, truth = case
    folder = ensure_generated(work) if first in GENERATED else data
    first_path = os.path.join(folder, first)
    second_path = os.path.join(folder, second)
    opts = [o if not o.endswith(".sim") else os.path.join(data, o) for o in options]
    stem = os.path.join(work, "runs", f"{case_id}-seed{seed}")
    os.makedirs(os.path.dirname(stem), exist_ok=True)
    command = [exe, first_path, second_path] + opts + [
        "--refine-seconds", str(seconds), "--seed", str(seed), "--output", stem]
    if truth == "same":
        command += ["--truth", same_name_truth(first_path, work)]
    began = time.monotonic()
    with open(stem + ".stdout", "wb") as log:
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - began
    with open(stem + ".stdout", encoding="utf-8", errors="replace") as log:
        text = log.read()
    start, result = report_rows(text)
    trace = [(float(m.group(1)), float(m.group(3))) for m in PROGRESS.finditer(text)]
    return {
        "case": case_id, "seed": seed, "seconds": seconds, "options": " ".join(options),
        "pair": f"{first} x {second}", "status": os.waitstatus_to_exitcode(status),
        "wall": wall, "rss_mb": usage.ru_maxrss / 1024.0, "start": start, "result": result,
        "trace": trace, "command": " ".join(command),
    }


def report_rows(text):
    """The tab-separated header and value rows of the two reports: start, result."""
    lines = text.splitlines()
    rows = []
    for i, line in enumerate(lines[:-1]):
        if line.startswith("EC\tICS\tS3\t"):
            rows.append(dict(zip(line.split("\t"), lines[i + 1].split("\t"))))
    if len(rows) < 2:
        return {}, {}
    return rows[-2], rows[-1]


def median_of(runs, key):
    values = [float(r["result"][key]) for r in runs if key in r["result"]]
    return statistics.median(values) if values else None


def table(results, seeds):
    head = "| pair | options | budget | seeds | S3 | EC | ICS | NC | greedy S3 | greedy NC | wall s | peak MB |\n"
    head += "|---|---|---|---|---|---|---|---|---|---|---|---|\n"
    lines = []
    for case_id in dict.fromkeys(r["case"] for r in results):
        runs = [r for r in results if r["case"] == case_id and r["result"]]
        if not runs:
            continue
        first = runs[0]
        default = next((r for r in runs if r["seed"] == 1), None)
        groups = []
        if default:
            groups.append(("1", [default]))
        if len(runs) > 1:
            groups.append(("median of " + ",".join(str(r["seed"]) for r in runs), runs))
        for label, group in groups:
            def cell(key):
                value = median_of(group, key)
                return "—" if value is None else f"{value:.3f}"
            greedy = statistics.median(float(r["start"]["S3"]) for r in group)
            greedy_nc = statistics.median(float(r["start"]["NC"]) for r in group) if "NC" in first["start"] else None
            wall = statistics.median(r["wall"] for r in group)
            rss = max(r["rss_mb"] for r in group)
            lines.append(f"| {first['pair']} | `{first['options']}` | {first['seconds']} s | {label} | {cell('S3')} | "
                         f"{cell('EC')} | {cell('ICS')} | {cell('NC')} | {greedy:.3f} | "
                         f"{'—' if greedy_nc is None else f'{greedy_nc:.3f}'} | {wall:.1f} | {rss:.0f} |")
    return head + "\n".join(lines) + "\n"


def write_trace(results, path):
    """Median S3 of the best alignment over the seeds, per case and second."""
    with open(path, "w") as out:
        for case_id in dict.fromkeys(r["case"] for r in results):
            runs = [r for r in results if r["case"] == case_id and r["trace"]]
            if not runs:
                continue
            out.write(f'"{case_id}"\n')
            greedy = statistics.median(float(r["start"]["S3"]) for r in runs if r["start"])
            out.write(f"0 {greedy}\n")
            points = min(len(r["trace"]) for r in runs)
            for i in range(points):
                out.write(f"{runs[0]['trace'][i][0]:.1f} {statistics.median(r['trace'][i][1] for r in runs)}\n")
            final = median_of(runs, "S3")
            out.write(f"{runs[0]['seconds']} {final}\n\n\n")


def gnuplot_available(allow_install):
    if shutil.which("gnuplot"):
        return True
    if allow_install and shutil.which("apt-get"):
        print("quality_bench: installing gnuplot-nox for the plot", flush=True)
        subprocess.run(["apt-get", "install", "-y", "-q", "gnuplot-nox"], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return shutil.which("gnuplot") is not None


def plot(results, trace_path, work, image):
    references = os.path.join(work, "references.dat")
    with open(references, "w") as out:
        for pair in ("migraal", "syeast25"):
            out.write(f'"{pair}"\n')
            for ref_pair, label, seconds, s3 in REFERENCES:
                if ref_pair == pair:
                    out.write(f'{seconds} {s3} "{label}"\n')
            out.write("\n\n")
    cases = list(dict.fromkeys(r["case"] for r in results if r["trace"]))
    curves = ", ".join(f"'{trace_path}' index {i} using 1:2 with linespoints title '{c}'" for i, c in enumerate(cases))
    script = f"""
set terminal pngcairo size 1000,640
set output '{image}'
set logscale x
set xrange [0.5:5000]
set xlabel 'seconds (log scale; 0.5 s stands for the greedy start)'
set ylabel 'S3'
set key outside right
set grid
plot {curves}, \\
  '{references}' index 0 using 1:2 with points pt 7 ps 1.6 title 'migraal peers (issue)', \\
  '' index 0 using 1:2:3 with labels offset 0,1 font ',8' notitle, \\
  '{references}' index 1 using 1:2 with points pt 5 ps 1.6 title 'syeast25 peers (issue)', \\
  '' index 1 using 1:2:3 with labels offset 0,1 font ',8' notitle
"""
    # The greedy start sits at 0 s, which a log axis cannot show: move it to 0.5 s.
    with open(trace_path) as f:
        shifted = re.sub(r"^0 ", "0.5 ", f.read(), flags=re.M)
    with open(trace_path, "w") as f:
        f.write(shifted)
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


def main():
    args = parse_args()
    if args.list:
        for case in CASES:
            print(f"{case[0]:18} {case[1]} x {case[2]} {' '.join(case[3])} {case[4]} s")
        return 0
    exe = os.path.abspath(args.exe)
    data = data_dir(args.data)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    wanted = [c for c in args.cases.split(",") if c]
    cases = [c for c in CASES if not wanted or c[0] in wanted]
    seeds = [int(s) for s in args.seeds.split(",") if s]
    if any(c[1] in GENERATED for c in cases):
        ensure_generated(work)

    jobs = [(case, seed) for case in cases for seed in seeds]
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(lambda job: run_case(exe, job[0], job[1], data, work), jobs))

    failed = [r for r in results if r["status"] != 0 or not r["result"]]
    with open(os.path.join(work, "quality.tsv"), "w") as out:
        out.write("case\tseed\tbudget_s\tS3\tEC\tICS\tNC\tgreedy_S3\twall_s\tpeak_mb\tstatus\tcommand\n")
        for r in results:
            res, start = r["result"], r["start"]
            out.write(f"{r['case']}\t{r['seed']}\t{r['seconds']}\t{res.get('S3', '')}\t{res.get('EC', '')}\t"
                      f"{res.get('ICS', '')}\t{res.get('NC', '')}\t{start.get('S3', '')}\t{r['wall']:.2f}\t"
                      f"{r['rss_mb']:.0f}\t{r['status']}\t{r['command']}\n")
    markdown = table(results, seeds)
    with open(args.readme_table or os.path.join(work, "table.md"), "w") as out:
        out.write(markdown)
    print(markdown)
    trace_path = os.path.join(work, "s3-time.dat")
    write_trace(results, trace_path)
    image = os.path.abspath(args.plot or os.path.join(work, "s3-time.png"))
    if gnuplot_available(not args.no_install):
        plot(results, trace_path, work, image)
        print(f"quality_bench: plot in {image}")
    else:
        print("quality_bench: gnuplot missing, no plot")
    for r in failed:
        print(f"quality_bench: FAILED ({r['status']}): {r['command']}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
