"""Unit tests of the workflow's plan (config to pairs) and of its summary
table; they need no Snakemake and run under any python3."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "workflow", "lib"))

from network_names import identity_truth, node_names  # noqa: E402
from summary_table import parse_report, summary_text  # noqa: E402
from workflow_plan import PlanError, build_plan  # noqa: E402


class PlanTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.old_cwd = os.getcwd()
        os.chdir(self.dir.name)
        self.addCleanup(os.chdir, self.old_cwd)
        os.mkdir("nets")
        for name in ("b.tab", "a.tab", "c.gw", "notes.md", "a-b.sim", "b-c.truth"):
            with open(os.path.join("nets", name), "w") as out:
                out.write("x\ty\n")
        self.tessarel = os.path.join(self.dir.name, "tessarel")
        with open(self.tessarel, "w") as out:
            out.write("#!/bin/sh\n")
        os.chmod(self.tessarel, 0o755)

    def plan(self, **config):
        config.setdefault("tessarel", self.tessarel)
        return build_plan(config, self.dir.name)

    def test_a_folder_gives_its_networks_in_name_order_and_all_their_pairs(self):
        plan = self.plan(networks="nets")
        self.assertEqual(list(plan.networks), ["a", "b", "c"])
        self.assertEqual([(p.net1, p.net2) for p in plan.pairs], [("a", "b"), ("a", "c"), ("b", "c")])

    def test_a_list_keeps_its_order_and_the_first_of_a_pair_is_net1(self):
        plan = self.plan(networks=["nets/c.gw", "nets/a.tab"])
        self.assertEqual([(p.net1, p.net2) for p in plan.pairs], [("c", "a")])
        plan = self.plan(networks="nets/*.tab", pairs=[["nets/b.tab", "a"]])
        self.assertEqual([(p.path1, p.path2) for p in plan.pairs], [("nets/b.tab", "nets/a.tab")])

    def test_a_pair_without_similarity_runs_topology_only(self):
        plan = self.plan(networks="nets", similarity="nets/{a}-{b}.sim", options="-l 0.2")
        by_pair = {(p.net1, p.net2): p for p in plan.pairs}
        self.assertEqual(by_pair["a", "b"].similarity, "nets/a-b.sim")
        self.assertEqual(by_pair["a", "b"].options, ["-l", "0.2"])
        self.assertFalse(by_pair["a", "b"].forced_topology_only)
        self.assertEqual(by_pair["a", "c"].options, ["-l", "0.2", "-a", "1"])
        self.assertTrue(by_pair["a", "c"].forced_topology_only)
        self.assertEqual(plan.alignment_command(by_pair["a", "b"]),
                         [self.tessarel, "nets/a.tab", "nets/b.tab", "-l", "0.2", "-b", "nets/a-b.sim",
                          "--output", "results/a__b/a-b"])

    def test_options_that_already_say_a_1_get_no_second_one(self):
        plan = self.plan(networks="nets", options="-a 0.5 -a 1.0")
        self.assertEqual(plan.pairs[0].options, ["-a", "0.5", "-a", "1.0"])

    def test_maps_name_pairs_by_stem_or_path(self):
        plan = self.plan(networks="nets", similarity={"a": {"nets/b.tab": "nets/a-b.sim"}},
                         truth={"nets/b.tab": {"c": "nets/b-c.truth"}})
        by_pair = {(p.net1, p.net2): p for p in plan.pairs}
        self.assertEqual(by_pair["a", "b"].similarity, "nets/a-b.sim")
        self.assertEqual(by_pair["b", "c"].truth, "nets/b-c.truth")
        self.assertIsNone(by_pair["a", "c"].truth)
        self.assertEqual(plan.evaluation_command(by_pair["b", "c"])[3:],
                         ["--evaluate", "results/b__c/b-c.alignment", "--output", "results/b__c/evaluate",
                          "--truth", "nets/b-c.truth"])

    def test_identity_truth_is_written_into_the_pair_folder(self):
        plan = self.plan(networks="nets", truth="identity", output="out")
        self.assertTrue(all(p.identity_truth for p in plan.pairs))
        self.assertEqual(plan.pairs[0].truth, "out/a__b/a-b.truth")

    def test_config_faults_are_named(self):
        cases = [
            ({}, "no config"),
            ({"networks": ["nets/a.tab", "other/a.tab"]}, "same stem a"),
            ({"networks": "nets", "options": "-b x.sim"}, "sets -b itself"),
            ({"networks": "nets", "options": "--output x"}, "sets --output itself"),
            ({"networks": ["nets/a.tab"]}, "no pair"),
            ({"networks": "nets", "pairs": [["a", "a"]]}, "with itself"),
            ({"networks": "nets", "pairs": [["a", "b"], ["a", "b"]]}, "listed twice"),
            ({"networks": "nets", "pairs": [["a", "b", "c"]]}, "not a list of two"),
            ({"networks": "nets", "similarity": "nets/a.sim"}, "needs {a} and {b}"),
            ({"networks": "nets", "similarity": {"a": {"b": "nets/missing.sim"}}}, "is not a file"),
            ({"networks": "empty/*.tab"}, "no file matches"),
            ({"networks": "nets", "tessarel": "/nonexistent/tessarel"}, "not an executable"),
        ]
        for config, words in cases:
            with self.subTest(config=config):
                with self.assertRaises(PlanError) as raised:
                    build_plan(config if not config or "tessarel" in config
                               else dict(config, tessarel=self.tessarel), self.dir.name)
                self.assertIn(words, str(raised.exception))


class SummaryTest(unittest.TestCase):
    def test_every_line_has_every_column_and_missing_measures_are_empty(self):
        with tempfile.TemporaryDirectory() as folder:
            old_cwd = os.getcwd()
            os.chdir(folder)
            try:
                for name in ("a.tab", "b.tab", "c.tab", "a-b.sim"):
                    open(name, "w").close()
                plan = build_plan({"networks": ["a.tab", "b.tab", "c.tab"], "similarity": "{a}-{b}.sim",
                                   "tessarel": sys.executable}, folder)
            finally:
                os.chdir(old_cwd)
        measures = {
            "a__b": {"EC": "0.5", "ICS": "0.4", "S3": "0.3", "similarity": "7"},
            "a__c": {"EC": "1", "ICS": "1", "S3": "1", "NC": "0.9"},
            "b__c": {"EC": "0", "ICS": "0", "S3": "0", "extra": "x"},
        }
        lines = [line.split("\t") for line in summary_text(plan, measures).splitlines()]
        self.assertEqual(lines[0], ["net1", "net2", "net1_file", "net2_file", "options", "similarity_file",
                                    "truth_file", "EC", "ICS", "S3", "NC", "similarity", "extra", "note"])
        self.assertTrue(all(len(line) == len(lines[0]) for line in lines))
        self.assertEqual(lines[1][7:], ["0.5", "0.4", "0.3", "", "7", "", ""])
        self.assertEqual(lines[2][4:7], ["-a 1", "", ""])
        self.assertEqual(lines[2][7:], ["1", "1", "1", "0.9", "", "", "no similarity file: aligned with -a 1"])
        self.assertEqual(lines[3][7:12], ["0", "0", "0", "", ""])
        self.assertEqual(lines[3][12], "x")

    def test_the_report_is_its_last_two_lines(self):
        header, row = parse_report("Scores of x\nEC : 0.5\nEC\tICS\tS3\n0.5\t0.25\t0.2\n")
        self.assertEqual(header, ["EC", "ICS", "S3"])
        self.assertEqual(row, ["0.5", "0.25", "0.2"])
        for text, words in [("EC\tS3\n", "fewer than two"), ("EC\tS3\n1\n", "have 2 and 1"),
                            ("A\tB\n1\t2\n", "names no EC"), ("EC\tS3\tEC\n1\t2\t3\n", "repeats")]:
            with self.subTest(text=text):
                with self.assertRaises(ValueError) as raised:
                    parse_report(text)
                self.assertIn(words, str(raised.exception))


class IdentityTruthTest(unittest.TestCase):
    def test_names_come_in_node_order_from_either_format(self):
        with tempfile.TemporaryDirectory() as folder:
            edge_list = os.path.join(folder, "a.tab")
            leda = os.path.join(folder, "b.gw")
            with open(edge_list, "wb") as out:
                out.write(b"c\tb\r\nb\ta\tignored\nx y\tc\n")
            with open(leda, "wb") as out:
                out.write(b"LEDA.GRAPH\r\n#header\r\nstring\r\nshort\r\n -2\r\n3\r\n"
                          b"|{a}|\r\n  |{x y}| \r\n|{lone}|\r\n1\r\n1 2 0 |{}|\r\n")
            self.assertEqual(node_names(edge_list), [b"c", b"b", b"a", b"x y"])
            self.assertEqual(node_names(leda), [b"a", b"x y", b"lone"])
            self.assertEqual(identity_truth(edge_list, leda), b"a\ta\nx y\tx y\n")
            self.assertEqual(identity_truth(leda, edge_list), b"a\ta\nx y\tx y\n")


if __name__ == "__main__":
    unittest.main()
