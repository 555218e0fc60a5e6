#!/usr/bin/env python3
"""Deterministic network pairs for the scaling benchmark.

    generate_pairs.py dd DIR --nodes N [--seed S]
    generate_pairs.py grid DIR --rows R --columns C1 --columns2 C2

`dd` writes a duplication-divergence pair: dd-g1.tab with N nodes (about
1.8 edges per node), dd-g2.tab, a noisy relabelled copy of it with 10 %
extra nodes, and dd-g1-g2.sim with about 3 lines per g1 node.
`grid` writes grid-g1.tab (R x C1) and grid-g2.tab (R x C2), where nearly
every node ties in importance with many others.

The same arguments give the same bytes: only random.Random(seed) with
random() and randrange() is used, whose sequences Python keeps stable.
"""

import argparse
import os
import sys
import random


def duplication_divergence(nodes, retain, rng, adjacency=None):
    """Grows a graph to `nodes` nodes: each new node copies a random older
    node's edges, keeping each with probability `retain`, and links to that
    node when it kept none, so every node has an edge."""
    if adjacency is None:
        adjacency = [[1], [0]]
    while len(adjacency) < nodes:
        new = len(adjacency)
        parent = rng.randrange(new)
        kept = [v for v in adjacency[parent] if rng.random() < retain]
        if not kept:
            kept = [parent]
        adjacency.append(kept)
        for v in kept:
            adjacency[v].append(new)
    return adjacency


def edges_of(adjacency):
    return [(u, v) for u, row in enumerate(adjacency) for v in row if u < v]


def write_edges(path, edges, name1, name2, rng):
    # Half the lines name the larger index first, so the file's order of
    # first appearance is not the order of growth.
    with open(path, "w", encoding="ascii", newline="\n") as out:
        for u, v in edges:
            if rng.random() < 0.5:
                u, v = v, u
            out.write(f"{name1(u)}\t{name2(v)}\n")


def write_dd(directory, nodes, seed):
    rng = random.Random(seed)
    g1 = duplication_divergence(nodes, 0.43, rng)
    edges1 = edges_of(g1)
    rng.shuffle(edges1)
    write_edges(os.path.join(directory, "dd-g1.tab"), edges1, lambda u: f"a{u}", lambda v: f"a{v}", rng)

    # The copy: a tenth of the edges rewired at random, then 10 % more nodes
    # grown onto it the same way, and every node renamed by a permutation.
    copy = [list(row) for row in g1]
    edges2 = set()
    for u, v in edges1:
        if rng.random() < 0.1:
            u, v = rng.randrange(nodes), rng.randrange(nodes)
            if u == v:
                continue
        edges2.add((min(u, v), max(u, v)))
    copy = [[] for _ in range(nodes)]
    for u, v in edges2:
        copy[u].append(v)
        copy[v].append(u)
    for u in range(nodes):
        if not copy[u]:
            v = rng.randrange(nodes - 1)
            v += v >= u
            copy[u].append(v)
            copy[v].append(u)
    duplication_divergence(nodes + nodes // 10, 0.43, rng, copy)
    total2 = len(copy)
    label = list(range(total2))
    rng.shuffle(label)
    edges2 = edges_of(copy)
    rng.shuffle(edges2)
    write_edges(os.path.join(directory, "dd-g2.tab"), edges2, lambda u: f"b{label[u]}", lambda v: f"b{label[v]}", rng)

    # About 3 lines per g1 node: the true partner for most, and random others.
    with open(os.path.join(directory, "dd-g1-g2.sim"), "w", encoding="ascii", newline="\n") as out:
        for u in range(nodes):
            if rng.random() < 0.7:
                out.write(f"a{u}\tb{label[u]}\t{rng.randrange(40, 200)}\n")
            for _ in range(1 + rng.randrange(4)):
                out.write(f"a{u}\tb{rng.randrange(total2)}\t{rng.randrange(10, 120)}\n")


def write_grid(path, rows, columns, prefix):
    def name(r, c):
        return f"{prefix}{r}_{c}"

    with open(path, "w", encoding="ascii", newline="\n") as out:
        for r in range(rows):
            for c in range(columns):
                if c + 1 < columns:
                    out.write(f"{name(r, c)}\t{name(r, c + 1)}\n")
                if r + 1 < rows:
                    out.write(f"{name(r, c)}\t{name(r + 1, c)}\n")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="family", required=True)
    dd = sub.add_parser("dd", help="duplication-divergence pair with a similarity file")
    dd.add_argument("dir")
    dd.add_argument("--nodes", type=int, required=True)
    dd.add_argument("--seed", type=int, default=8)
    grid = sub.add_parser("grid", help="two grids of the same height")
    grid.add_argument("dir")
    grid.add_argument("--rows", type=int, default=1000)
    grid.add_argument("--columns", type=int, default=1000)
    grid.add_argument("--columns2", type=int, default=1100)
    args = parser.parse_args(argv)
    os.makedirs(args.dir, exist_ok=True)
    if args.family == "dd":
        if args.nodes < 3:
            parser.error("--nodes must be at least 3")
        write_dd(args.dir, args.nodes, args.seed)
    else:
        write_grid(os.path.join(args.dir, "grid-g1.tab"), args.rows, args.columns, "p")
        write_grid(os.path.join(args.dir, "grid-g2.tab"), args.rows, args.columns2, "q")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
