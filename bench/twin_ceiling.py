#!/usr/bin/env python3
"""The node correctness that topology alone can promise on a network.

    twin_ceiling.py NETWORK.tab

Two nodes with the same neighbours (open twins), or adjacent nodes with the
same other neighbours (closed twins), can exchange partners in any alignment
without changing a single conserved or induced edge: EC, ICS and S3 cannot
tell which of them is which. Each exchange is an automorphism of the
network, so the alignments a topology-only aligner cannot tell apart from
the true one include the truth composed with every permutation of the
group these exchanges generate. Averaged over those, an alignment is right
on orbits / n nodes (Burnside: a group's mean number of fixed points is its
number of orbits), and the automorphisms not built from twins only lower
that further. So orbits / n is an upper bound on the node correctness an
objective made of topology can be expected to reach, whatever the search.

Prints the node count, the twin orbits, the nodes without a twin, and the
ceiling. Reads the tool's edge-list format (two names a line, split at
blanks or tabs; a name paired with itself is a self-loop). Cost: O(n + m)
time and memory, plus sorting the neighbour lists.
"""

import sys
from collections import defaultdict


def read_edges(path):
    neighbours = defaultdict(set)
    with open(path, "rb") as edges:
        for line in edges:
            names = line.split()
            if len(names) < 2:
                continue
            a, b = names[0], names[1]
            neighbours[a].add(b)
            neighbours[b].add(a)
    return neighbours


def twin_orbits(neighbours):
    """The classes of the relation 'open or closed twin', closed transitively."""
    parent = {node: node for node in neighbours}

    def root(node):
        while parent[node] != node:
            parent[node] = parent[parent[node]]
            node = parent[node]
        return node

    for signature in (lambda v: frozenset(neighbours[v]), lambda v: frozenset(neighbours[v] | {v})):
        classes = defaultdict(list)
        for node in neighbours:
            classes[signature(node)].append(node)
        for members in classes.values():
            for other in members[1:]:
                parent[root(other)] = root(members[0])
    orbits = defaultdict(int)
    for node in neighbours:
        orbits[root(node)] += 1
    return list(orbits.values())


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__.strip().splitlines()[2].strip())
    neighbours = read_edges(argv[1])
    sizes = twin_orbits(neighbours)
    nodes = len(neighbours)
    alone = sum(1 for size in sizes if size == 1)
    ceiling = len(sizes) / nodes if nodes else 1.0
    print(f"nodes\t{nodes}")
    print(f"twin orbits\t{len(sizes)}")
    print(f"nodes without a twin\t{alone}")
    print(f"NC ceiling\t{ceiling:.4f}")


if __name__ == "__main__":
    main(sys.argv)
