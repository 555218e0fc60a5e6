#!/usr/bin/env python3
"""The twin orbits of bench/twin_ceiling.py on small networks whose
automorphisms are known by hand, and its handling of an empty file."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "twin_ceiling.py")

CASES = [
    # name, edges, nodes, orbits, without a twin
    ("star: the leaves are open twins", "c a\nc b\nc d\n", 4, 2, 1),
    ("triangle: every pair are closed twins", "a b\nb c\nc a\n", 3, 1, 0),
    ("path: the reflection is no twin swap", "a b\nb c\nc d\n", 4, 4, 4),
    ("chained twins join one orbit", "a x\nb x\nb y\nc x\nc y\na y\n", 5, 2, 0),
    ("a self-loop tells a leaf apart", "c a\nc b\nb b\n", 3, 3, 3),
    ("duplicate lines and tabs", "c\ta\nc a\na c\nc b\n", 3, 2, 1),
]


def run(text):
    with tempfile.NamedTemporaryFile("w", suffix=".tab", delete=False) as network:
        network.write(text)
    try:
        done = subprocess.run([sys.executable, SCRIPT, network.name], capture_output=True, text=True, check=True)
    finally:
        os.unlink(network.name)
    return dict(line.split("\t") for line in done.stdout.splitlines())


class TwinCeilingTest(unittest.TestCase):
    def test_orbits_of_known_networks(self):
        for name, edges, nodes, orbits, alone in CASES:
            with self.subTest(name):
                figures = run(edges)
                self.assertEqual(int(figures["nodes"]), nodes)
                self.assertEqual(int(figures["twin orbits"]), orbits)
                self.assertEqual(int(figures["nodes without a twin"]), alone)
                self.assertAlmostEqual(float(figures["NC ceiling"]), orbits / nodes, places=4)

    def test_empty_network_has_nothing_to_get_wrong(self):
        self.assertEqual(run("")["NC ceiling"], "1.0000")


if __name__ == "__main__":
    unittest.main()
