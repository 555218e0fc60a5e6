"""End-to-end tests of workflow/Snakefile: small networks are aligned by the
engine, locally or through its generic cluster interface, and every line of
summary.tsv is checked against Tessarel run by hand on the same pair.

    workflow_test.py MODE TESSAREL SNAKEFILE EXAMPLES_DIR
    MODE: local | cluster | broken_input
"""

import itertools
import os
import random
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile

MEASURES = ["EC", "ICS", "S3", "LCCS_nodes", "LCCS_edges", "aligned", "NC", "similarity"]
PAIR_COLUMNS = ["net1", "net2", "net1_file", "net2_file", "options", "similarity_file", "truth_file"]


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


def edges_of(path):
    with open(path, encoding="utf-8") as source:
        return [tuple(line.rstrip("\n").split("\t")[:2]) for line in source if line.strip()]


def edge_list(edges):
    return "".join(f"{a}\t{b}\n" for a, b in edges)


def rewired(edges, seed):
    """The same nodes with about a tenth of the edges moved elsewhere."""
    rng = random.Random(seed)
    names = sorted({name for edge in edges for name in edge})
    kept = [edge for edge in edges if rng.random() > 0.1]
    added = [tuple(rng.sample(names, 2)) for _ in range(len(edges) - len(kept))]
    return kept + added


def wheel(size):
    spokes = [("hub", f"r{i}") for i in range(size)]
    rim = [(f"r{i}", f"r{(i + 1) % size}") for i in range(size)]
    chords = [(f"r{i}", f"r{(i + 5) % size}") for i in range(0, size, 3)]
    return spokes + rim + chords


def leda_graph(edges, isolated):
    """A LEDA graph of the edges, nodes in order of first appearance, plus
    nodes without edges at the end."""
    names = list(dict.fromkeys([name for edge in edges for name in edge] + isolated))
    number = {name: i + 1 for i, name in enumerate(names)}
    lines = ["LEDA.GRAPH", "string", "short", "-2", str(len(names))]
    lines += [f"|{{{name}}}|" for name in names]
    lines += [str(len(edges))] + [f"{number[a]} {number[b]} 0 |{{}}|" for a, b in edges]
    return "\n".join(lines) + "\n"


class Case:
    def __init__(self, tessarel, snakefile, examples):
        self.tessarel = tessarel
        self.snakefile = snakefile
        self.examples = examples
        self.dir = tempfile.mkdtemp(prefix="tessarel-workflow-")

    def path(self, name):
        return os.path.join(self.dir, name)

    def lay_out_networks(self):
        for name in ("yeastish.tab", "humanish.tab", "yeastish-humanish.sim"):
            shutil.copy(os.path.join(self.examples, name), self.path(name))
        yeast = edges_of(self.path("yeastish.tab"))
        write(self.path("yeastish_rewired.tab"), edge_list(rewired(yeast, 12)))
        write(self.path("wheel.gw"), leda_graph(wheel(24) + [("hub", "hub")], ["lonely"]))
        write(self.path("broken.tab"), "A\tB\nC D\n")

    def write_config(self, networks, options, truth, output):
        lines = ["networks:"] + [f"  - {name}" for name in networks]
        lines += [f"tessarel: {self.tessarel}",
                  f"options: \"{options}\"",
                  "similarity: \"{a}-{b}.sim\"",
                  f"output: {output}"]
        if truth:
            lines.append(f"truth: \"{truth}\"")
        write(self.path("config.yaml"), "\n".join(lines) + "\n")

    def snakemake(self, *extra):
        command = ["snakemake", "-s", self.snakefile, "-j", "4", "--configfile", "config.yaml",
                   "--directory", self.dir, *extra]
        env = dict(os.environ)
        # The engine checks running cluster jobs every 10 s, or every second
        # under CI; the jobs here take well under a second.
        env["CI"] = "true"
        env["TESSAREL_CLUSTER_LOGS"] = self.path("cluster-logs")
        return subprocess.run(command, cwd=self.dir, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)

    def tessarel_run(self, arguments):
        completed = subprocess.run([self.tessarel, *arguments], cwd=self.dir,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        expect(completed.returncode == 0,
               f"tessarel {shlex.join(arguments)} failed:\n{completed.stdout}")
        return completed.stdout


def read_summary(path):
    with open(path, encoding="utf-8") as source:
        text = source.read()
    expect(text.endswith("\n"), "summary.tsv does not end with a line feed")
    lines = text.split("\n")[:-1]
    header = lines[0].split("\t")
    for line in lines[1:]:
        expect(len(line.split("\t")) == len(header),
               f"summary line with {len(line.split(chr(9)))} cells, header has {len(header)}: {line!r}")
    return header, [dict(zip(header, line.split("\t"))) for line in lines[1:]]


def check_png(path):
    expect(os.path.isfile(path), f"no heatmap at {path}")
    with open(path, "rb") as source:
        head = source.read(24)
    expect(head[:8] == b"\x89PNG\r\n\x1a\n", "the heatmap is not a PNG file")
    width, height = struct.unpack(">II", head[16:24])
    expect(width >= 300 and height >= 200, f"the heatmap is only {width}x{height}")


def check_summary_by_hand(case, output, networks, options, truth_of):
    """Every pair of the networks, in order, scored as Tessarel scores it by hand."""
    header, rows = read_summary(case.path(os.path.join(output, "summary.tsv")))
    expect(header[:len(PAIR_COLUMNS)] == PAIR_COLUMNS and header[-1] == "note",
           f"unexpected summary columns {header}")
    stems = [os.path.splitext(name)[0] for name in networks]
    expected_pairs = list(itertools.combinations(stems, 2))
    expect([(row["net1"], row["net2"]) for row in rows] == expected_pairs,
           f"summary pairs {[(r['net1'], r['net2']) for r in rows]} != {expected_pairs}")
    os.makedirs(case.path("by-hand"), exist_ok=True)
    for row, (a, b) in zip(rows, expected_pairs):
        similarity = f"{a}-{b}.sim" if os.path.exists(case.path(f"{a}-{b}.sim")) else ""
        pair_options = shlex.split(options) + ([] if similarity else ["-a", "1"])
        expect(row["options"] == shlex.join(pair_options), f"{a}-{b}: options {row['options']!r}")
        expect(row["similarity_file"] == similarity, f"{a}-{b}: similarity {row['similarity_file']!r}")
        expect(row["note"] == ("" if similarity else "no similarity file: aligned with -a 1"),
               f"{a}-{b}: note {row['note']!r}")
        net1, net2 = row["net1_file"], row["net2_file"]
        similarity_args = ["-b", similarity] if similarity else []

        stem = os.path.join(output, f"{a}__{b}", f"{a}-{b}")
        hand = os.path.join("by-hand", f"{a}-{b}")
        case.tessarel_run([net1, net2, *pair_options, *similarity_args, "--output", hand])
        for suffix in (".alignment", ".eval"):
            with open(case.path(stem + suffix), "rb") as ours, open(case.path(hand + suffix), "rb") as theirs:
                expect(ours.read() == theirs.read(), f"{a}-{b}: {suffix} differs from a run by hand")

        truth = truth_of(a, b)
        expect(row["truth_file"] == truth, f"{a}-{b}: truth {row['truth_file']!r}, expected {truth!r}")
        truth_args = ["--truth", truth] if truth else []
        report = case.tessarel_run([net1, net2, "--evaluate", stem + ".alignment", "--output", hand + ".scored",
                                    *similarity_args, *truth_args])
        names, values = (line.split("\t") for line in report.splitlines()[-2:])
        measured = dict(zip(names, values))
        for name in MEASURES:
            expect(row.get(name, "") == measured.get(name, ""),
                   f"{a}-{b}: {name} is {row.get(name)!r} in the summary, {measured.get(name)!r} by hand")
        expect(("NC" in measured) == bool(truth) and ("similarity" in measured) == bool(similarity),
               f"{a}-{b}: the report's columns {names} do not match its truth and similarity")
    return header


def test_local(case):
    case.lay_out_networks()
    networks = ["yeastish.tab", "humanish.tab", "yeastish_rewired.tab", "wheel.gw"]
    case.write_config(networks, "-d 10 -l 0.1", "identity", "results")
    run = case.snakemake()
    expect(run.returncode == 0, f"snakemake failed:\n{run.stdout}")
    strays = [name for name in os.listdir(case.dir) if name.endswith((".eval", ".alignment"))]
    expect(not strays, f"result files outside the pair folders: {strays}")
    header = check_summary_by_hand(
        case, "results", networks, "-d 10 -l 0.1",
        lambda a, b: os.path.join("results", f"{a}__{b}", f"{a}-{b}.truth"))
    expect("NC" in header and "similarity" in header, f"summary columns {header}")
    with open(case.path("results/yeastish__yeastish_rewired/yeastish-yeastish_rewired.truth")) as truth:
        lines = truth.read().splitlines()
    expect(len(lines) == 36 and all(a == b for a, b in (line.split("\t") for line in lines)),
           "the identity truth of two networks on the same 36 names is not those names")
    check_png(case.path("results/heatmap.png"))


def test_cluster(case):
    case.lay_out_networks()
    networks = ["yeastish.tab", "humanish.tab", "yeastish_rewired.tab"]
    # One pair has a truth file, so the others have empty NC cells.
    write(case.path("yeastish-yeastish_rewired.truth"),
          "".join(f"{a}\t{a}\n" for a in sorted({n for e in edges_of(case.path("yeastish.tab")) for n in e})))
    case.write_config(networks, "-d 8", "{a}-{b}.truth", "cluster-results")
    submit = os.path.join(os.path.dirname(case.snakefile), "cluster", "run-here.sh")
    run = case.snakemake("--cluster", submit)
    expect(run.returncode == 0, f"snakemake --cluster failed:\n{run.stdout}")
    submitted = [line for line in run.stdout.splitlines() if "with external jobid" in line]
    expect(len(submitted) == 6, f"{len(submitted)} jobs went through the cluster, expected 6:\n{run.stdout}")
    header = check_summary_by_hand(
        case, "cluster-results", networks, "-d 8",
        lambda a, b: "yeastish-yeastish_rewired.truth" if (a, b) == ("yeastish", "yeastish_rewired") else "")
    expect("NC" in header, f"summary columns {header}")
    check_png(case.path("cluster-results/heatmap.png"))


def test_broken_input(case):
    case.lay_out_networks()
    networks = ["yeastish.tab", "broken.tab", "humanish.tab", "wheel.gw"]
    case.write_config(networks, "-d 10", None, "results")
    run = case.snakemake("--keep-going")
    expect(run.returncode != 0, "snakemake succeeded with a broken network")
    for a, b in itertools.combinations([os.path.splitext(n)[0] for n in networks], 2):
        folder = case.path(os.path.join("results", f"{a}__{b}"))
        if "broken" in (a, b):
            with open(os.path.join(folder, "align.log")) as log:
                expect("Error: No node in second column" in log.read(),
                       f"{a}-{b}: the job log lacks Tessarel's message")
            expect(not os.path.exists(os.path.join(folder, f"{a}-{b}.alignment")),
                   f"{a}-{b}: an alignment was left behind")
        else:
            expect(os.path.isfile(os.path.join(folder, "measures.tsv")),
                   f"{a}-{b} did not finish beside the broken pairs")
    expect("Error: No node in second column" in run.stdout, "Tessarel's message is not in the engine's output")
    leftovers = [name for name in os.listdir(case.path("results")) if name.startswith(".")]
    expect(not os.path.exists(case.path("results/summary.tsv")), "a summary was written although pairs failed")
    expect(not os.path.exists(case.path("results/heatmap.png")), "a heatmap was drawn although pairs failed")
    expect(not leftovers, f"temporary files were left in results/: {leftovers}")


def main():
    mode, tessarel, snakefile, examples = sys.argv[1:5]
    case = Case(os.path.abspath(tessarel), os.path.abspath(snakefile), os.path.abspath(examples))
    try:
        {"local": test_local, "cluster": test_cluster, "broken_input": test_broken_input}[mode](case)
    except Failure as failure:
        print(f"FAILED ({mode}): {failure}\nthe files are kept in {case.dir}")
        return 1
    shutil.rmtree(case.dir)
    print(f"passed ({mode})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
