#!/usr/bin/env python3
"""Deterministic scale-free test networks and similarity files for the benchmark.

    generate_scale_free.py network OUT --nodes N [--m M] [--seed S] [--prefix P]
    generate_scale_free.py similarity NET1 NET2 OUT [--seed S] [--hits K] [--truth F]
    generate_scale_free.py bench DIR [--nodes N] [--m M]

`bench` writes the default benchmark inputs into DIR: scalefree-g1.tab,
scalefree-g2.tab and scalefree-g1-g2.sim, and prints their names.

The same arguments give the same bytes: only random.Random(seed) with
random(), randrange(), gauss() and shuffle() is used, whose sequences Python
keeps stable, so timings made on different days are on the same input.
"""

import argparse
import math
import os
import random
import re
import sys


def preferential_attachment(nodes, m, rng):
    """Edges of a Barabasi-Albert style graph on nodes 1..nodes.

    A clique of m + 1 nodes seeds it, so every later node finds m distinct
    targets. Each new node then links to m distinct existing nodes picked with
    probability proportional to their degree: `ends` holds every edge end once,
    so a uniform pick from it is a degree-weighted pick of a node.
    """
    if m < 1:
        raise ValueError("m must be at least 1")
    if nodes < m + 1:
        raise ValueError("need at least m + 1 nodes")
    edges = []
    ends = []
    for u in range(1, m + 2):
        for v in range(u + 1, m + 2):
            edges.append((u, v))
            ends.extend((u, v))
    for new in range(m + 2, nodes + 1):
        targets = []
        chosen = set()
        while len(targets) < m:
            t = ends[rng.randrange(len(ends))]
            if t not in chosen:
                chosen.add(t)
                targets.append(t)
        for t in targets:
            # Half the lines name the newer node first, so neither column of
            # the file is sorted by age and the reader sees names in a mixed
            # first-appearance order.
            edges.append((new, t) if rng.random() < 0.5 else (t, new))
            ends.extend((new, t))
    return edges


def write_network(path, nodes, m, seed, prefix):
    rng = random.Random(seed)
    edges = preferential_attachment(nodes, m, rng)
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.writelines(f"{prefix}n{u}\t{prefix}n{v}\n" for u, v in edges)
    return len(edges)


def read_node_names(path):
    """Node names in first-appearance order, as the aligner numbers them."""
    seen = {}
    with open(path, encoding="utf-8", newline="") as handle:
        for line in handle:
            fields = line.rstrip("\r\n").split("\t")
            for name in fields[:2]:
                if name and name not in seen:
                    seen[name] = len(seen)
    return list(seen)


NUMBER_SUFFIX = re.compile(r"(\d+)$")


def lognormal_score(rng, mu, sigma):
    # One decimal like the real similarity files; never 0.0, since a zero
    # score would read as "no hit" and shift which pairs count.
    return max(0.1, round(math.exp(rng.gauss(mu, sigma)), 1))


def write_similarity(path, net1, net2, seed, hits, truth):
    names1 = read_node_names(net1)
    names2 = read_node_names(net2)
    # The first column names the smaller network; on a tie, the first one.
    if len(names2) < len(names1):
        names1, names2 = names2, names1
    by_number = {}
    for name in names2:
        found = NUMBER_SUFFIX.search(name)
        if found:
            by_number.setdefault(found.group(1), name)

    rng = random.Random(seed)
    lines = 0
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        for name in names1:
            row = {}
            found = NUMBER_SUFFIX.search(name)
            partner = by_number.get(found.group(1)) if found else None
            if partner is not None and rng.random() < truth:
                # True orthologues score higher than the background on average
                # but overlap with it, so similarity alone does not solve it.
                row[partner] = lognormal_score(rng, 4.2, 0.5)
            # 1..2*hits-1 background hits, mean `hits`.
            wanted = 1 + rng.randrange(2 * hits - 1) if hits > 1 else 1
            target = len(row) + min(wanted, len(names2) - len(row))
            while len(row) < target:
                other = names2[rng.randrange(len(names2))]
                if other not in row:
                    row[other] = lognormal_score(rng, 3.3, 0.6)
            # Hits in random order, like a search tool's output merged from
            # several runs, rather than the true hit always first.
            items = list(row.items())
            rng.shuffle(items)
            for other, score in items:
                out.write(f"{name}\t{other}\t{score:.1f}\n")
                lines += 1
    return lines


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)

    net = sub.add_parser("network", help="write one scale-free edge list")
    net.add_argument("out")
    net.add_argument("--nodes", type=int, required=True)
    net.add_argument("--m", type=int, default=3, help="edges added per new node (default 3)")
    net.add_argument("--seed", type=int, default=1)
    net.add_argument("--prefix", default="g1", help="node names are PREFIXn<number> (default g1)")

    sim = sub.add_parser("similarity", help="write a similarity file for two edge lists")
    sim.add_argument("net1")
    sim.add_argument("net2")
    sim.add_argument("out")
    sim.add_argument("--seed", type=int, default=3)
    sim.add_argument("--hits", type=int, default=4, help="mean background hits per node (default 4)")
    sim.add_argument("--truth", type=float, default=0.6,
                     help="share of nodes with a hit on the same-numbered node (default 0.6)")

    bench = sub.add_parser("bench", help="write the default benchmark pair and its similarity file")
    bench.add_argument("dir")
    bench.add_argument("--nodes", type=int, default=50000)
    bench.add_argument("--m", type=int, default=3)

    args = parser.parse_args(argv)
    if args.command == "network":
        write_network(args.out, args.nodes, args.m, args.seed, args.prefix)
    elif args.command == "similarity":
        if args.hits < 1 or not 0 <= args.truth <= 1:
            parser.error("--hits must be >= 1 and --truth in [0, 1]")
        write_similarity(args.out, args.net1, args.net2, args.seed, args.hits, args.truth)
    else:
        os.makedirs(args.dir, exist_ok=True)
        net1 = os.path.join(args.dir, "scalefree-g1.tab")
        net2 = os.path.join(args.dir, "scalefree-g2.tab")
        simf = os.path.join(args.dir, "scalefree-g1-g2.sim")
        write_network(net1, args.nodes, args.m, 101, "g1")
        write_network(net2, args.nodes, args.m, 202, "g2")
        write_similarity(simf, net1, net2, 303, 4, 0.6)
        for path in (net1, net2, simf):
            print(os.path.basename(path))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
