#!/usr/bin/env python3
"""Checks that two builds refine alike: same result files, same report.

    refine_identity.py OLD_EXE NEW_EXE [--random N] [--real] [--steps N] [--seed S]

A change that only makes the refinement faster must leave every move, every
acceptance and so every result byte as it was. Each case runs both
executables with one command line in two scratch directories and compares
PREFIX.alignment, PREFIX.eval, the exit status and standard output (the
progress lines, which carry wall time, left out).

--random N  N generated pairs: hubs, self-loops, repeated edges, both size
            orders, tiny and empty networks, with and without a similarity
            file, every objective, two threads (default 60)
--real      also the real pairs of ../shared/data, several option sets each
--steps N   refinement moves of the real pairs (default 3000000)

Exit status 0 only when every case agrees; the differing cases are listed.
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "..", "shared", "data"))

REAL_PAIRS = [
    ("yeast-migraal.tab", "human-migraal.tab", "yeast-human-migraal.sim"),
    ("syeast0.tab", "syeast25.tab", "syeast0-syeast25.sim"),
    ("SCerevisiae-biogrid.tab", "HSapiens-biogrid.tab", "SCerevisiae-HSapiens-biogrid.sim"),
]


def random_network(rng, path, nodes, extra_edges, hubs, self_loops):
    """A ring (so no node is isolated unless asked) plus random edges, some hubs."""
    lines = []
    if nodes > 1:
        lines += ["n%d\tn%d" % (i, (i + 1) % nodes) for i in range(nodes)]
    elif nodes == 1:
        lines.append("n0\tn0")
    for _ in range(extra_edges):
        a, b = rng.randrange(nodes), rng.randrange(nodes)
        if a == b and not self_loops:
            continue
        lines.append("n%d\tn%d" % (a, b))
    for _ in range(hubs):
        hub = rng.randrange(nodes)
        for v in rng.sample(range(nodes), min(nodes, rng.randrange(nodes // 2 + 1, nodes + 1))):
            lines.append("n%d\tn%d" % (hub, v))
    if self_loops:
        for v in rng.sample(range(nodes), nodes // 5):
            lines.append("n%d\tn%d" % (v, v))
    rng.shuffle(lines)
    with open(path, "w") as out:
        out.write("\n".join(lines) + ("\n" if lines else ""))


def random_similarity(rng, path, nodes1, nodes2):
    with open(path, "w") as out:
        for a in range(nodes1):
            for b in rng.sample(range(nodes2), min(nodes2, rng.randrange(1, 6))):
                out.write("n%d\tn%d\t%.6f\n" % (a, b, rng.random()))


# Every objective, two threads, and the similarity file (SIM) with its
# default weight; each kind of case adds its own mixes.
SHARED_OPTION_SETS = [
    ["-a", "1"],
    ["-a", "1", "--objective", "ec"],
    ["-a", "1", "--objective", "ics"],
    ["-a", "1", "--threads", "2"],
    ["-b", "SIM"],
]


def random_cases(rng, count, workdir):
    option_sets = SHARED_OPTION_SETS + [
        ["-b", "SIM", "-a", "0.3", "--objective", "ics"],
        ["-b", "SIM", "-a", "1", "--similarity-weight", "0.25", "--objective", "ec"],
        ["-b", "SIM", "--threads", "2", "--similarity-weight", "1"],
    ]
    cases = []
    for i in range(count):
        sizes = [rng.choice([1, 2, 3, 8, 40, 200, 600, 2500]), rng.choice([2, 5, 40, 300, 900, 20000])]
        if rng.random() < 0.5:
            sizes.reverse()
        loops = rng.random() < 0.6
        paths = []
        for side, nodes in enumerate(sizes):
            path = os.path.join(workdir, "r%d-g%d.tab" % (i, side + 1))
            random_network(rng, path, nodes, rng.randrange(0, 4 * nodes + 1), rng.randrange(0, 4), loops)
            paths.append(path)
        small, large = (0, 1) if sizes[0] <= sizes[1] else (1, 0)
        sim = os.path.join(workdir, "r%d.sim" % i)
        random_similarity(rng, sim, sizes[small], sizes[large])
        options = [sim if word == "SIM" else word for word in rng.choice(option_sets)]
        steps = str(rng.choice([1, 50, 5000, 200000]))
        seed = str(rng.randrange(0, 2**64))
        cases.append(paths + options + ["--refine-steps", steps, "--seed", seed])
    return cases


def real_cases(steps, seed):
    option_sets = SHARED_OPTION_SETS + [
        ["-b", "SIM", "-a", "1", "--similarity-weight", "0.2"],
    ]
    cases = []
    for first, second, sim in REAL_PAIRS:
        for options in option_sets:
            words = [os.path.join(DATA, sim) if word == "SIM" else word for word in options]
            cases.append([os.path.join(DATA, first), os.path.join(DATA, second)] + words +
                         ["--refine-steps", str(steps), "--seed", str(seed)])
    return cases


def run(executable, arguments, directory):
    finished = subprocess.run([executable] + arguments + ["--output", "out"], cwd=directory,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    report = [line for line in finished.stdout.decode("utf-8", "replace").splitlines()
              if not line.startswith("Refining:")]
    files = {}
    for suffix in (".alignment", ".eval"):
        path = os.path.join(directory, "out" + suffix)
        if os.path.exists(path):
            with open(path, "rb") as f:
                files[suffix] = f.read()
            os.remove(path)
    return finished.returncode, report, finished.stderr, files


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--random", type=int, default=60)
    parser.add_argument("--real", action="store_true")
    parser.add_argument("--steps", type=int, default=3000000)
    parser.add_argument("--seed", type=int, default=20261222)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    differing = []
    with tempfile.TemporaryDirectory() as workdir:
        old_dir = os.path.join(workdir, "old")
        new_dir = os.path.join(workdir, "new")
        os.mkdir(old_dir)
        os.mkdir(new_dir)
        cases = random_cases(rng, args.random, workdir)
        if args.real:
            cases += real_cases(args.steps, rng.randrange(0, 2**32))
        for number, arguments in enumerate(cases):
            old = run(os.path.abspath(args.old), arguments, old_dir)
            new = run(os.path.abspath(args.new), arguments, new_dir)
            agree = old == new
            if not agree:
                differing.append(" ".join(arguments))
            print("%s (status %d) case %d: %s" % ("same" if agree else "DIFFERS", new[0], number, " ".join(arguments)),
                  flush=True)
    print("%d cases, %d differ" % (len(cases), len(differing)))
    for line in differing:
        print("differs: " + line)
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
