"""The measures of one pair, taken from Tessarel's --evaluate report, and the
summary table that gathers them for every pair.

Both kinds of file are written to a temporary file beside the target and then
renamed onto it, so a reader never finds one half-written.
"""

import os
import shlex
import tempfile
from typing import Dict, List, Tuple

# The report's columns in the order the summary keeps them; NC needs a truth
# file and similarity a similarity file, so some pairs lack them.
KNOWN_MEASURES = ["EC", "ICS", "S3", "LCCS_nodes", "LCCS_edges", "aligned", "NC", "similarity"]
PAIR_COLUMNS = ["net1", "net2", "net1_file", "net2_file", "options", "similarity_file", "truth_file"]
TOPOLOGY_ONLY_NOTE = "no similarity file: aligned with -a 1"


def write_atomically(path: str, text: str) -> None:
    folder = os.path.dirname(path) or "."
    handle, temporary = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(path) + ".")
    try:
        with os.fdopen(handle, "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
        os.replace(temporary, path)
    except BaseException:
        if os.path.exists(temporary):
            os.remove(temporary)
        raise


def parse_report(text: str) -> Tuple[List[str], List[str]]:
    """The report's last two lines: a tab-separated header and its one row."""
    lines = text.splitlines()
    if len(lines) < 2:
        raise ValueError("the --evaluate report has fewer than two lines")
    header, row = lines[-2].split("\t"), lines[-1].split("\t")
    if len(header) != len(row):
        raise ValueError(f"the --evaluate report's last two lines have {len(header)} "
                         f"and {len(row)} fields")
    if "EC" not in header or "S3" not in header:
        raise ValueError("the --evaluate report's header names no EC and S3: "
                         + lines[-2])
    if len(set(header)) != len(header):
        raise ValueError("the --evaluate report's header repeats a column: " + lines[-2])
    return header, row


def write_measures(path: str, header: List[str], row: List[str]) -> None:
    write_atomically(path, "\t".join(header) + "\n" + "\t".join(row) + "\n")


def read_measures(path: str) -> Dict[str, str]:
    with open(path, encoding="utf-8") as source:
        header, row = parse_report(source.read())
    return dict(zip(header, row))


def measure_columns(measures: List[Dict[str, str]]) -> List[str]:
    present = {name for values in measures for name in values}
    columns = [name for name in KNOWN_MEASURES if name in present]
    for values in measures:
        columns += [name for name in values if name not in columns]
    return columns


def summary_text(plan, measures_by_folder: Dict[str, Dict[str, str]]) -> str:
    all_measures = [measures_by_folder[pair.folder] for pair in plan.pairs]
    columns = measure_columns(all_measures)
    lines = ["\t".join(PAIR_COLUMNS + columns + ["note"])]
    for pair, measures in zip(plan.pairs, all_measures):
        cells = [pair.net1, pair.net2, pair.path1, pair.path2, shlex.join(pair.options),
                 pair.similarity or "", pair.truth or ""]
        cells += [measures.get(name, "") for name in columns]
        cells.append(TOPOLOGY_ONLY_NOTE if pair.forced_topology_only else "")
        lines.append("\t".join(cells))
    return "\n".join(lines) + "\n"


def write_summary(path: str, plan, measures_by_folder: Dict[str, Dict[str, str]]) -> None:
    write_atomically(path, summary_text(plan, measures_by_folder))


def read_summary(path: str) -> List[Dict[str, str]]:
    with open(path, encoding="utf-8") as source:
        lines = source.read().splitlines()
    header = lines[0].split("\t")
    return [dict(zip(header, line.split("\t"))) for line in lines[1:]]
