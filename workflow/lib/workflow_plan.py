"""Turns the workflow's config into the networks, the pairs and each pair's
similarity and truth files.

Everything here is decided before any job runs, from the config alone and the
files that exist, so the engine's main process and every cluster job build the
same plan.
"""

import glob
import os
import shlex
import shutil
from dataclasses import dataclass, field
from typing import Dict, List, Optional

# The files of a `networks` folder that are taken as networks: edge lists and
# LEDA graphs. Anything else there (similarity files, notes) is left alone.
NETWORK_SUFFIXES = (".tab", ".txt", ".el", ".gw")

# The workflow sets these itself for every pair.
RESERVED_OPTIONS = ("-b", "--output", "--evaluate", "--truth")

IDENTITY = "identity"


class PlanError(Exception):
    """A config that cannot be turned into a plan; the text says why."""


@dataclass
class Pair:
    net1: str
    net2: str
    path1: str
    path2: str
    options: List[str]
    similarity: Optional[str] = None
    truth: Optional[str] = None
    identity_truth: bool = False
    forced_topology_only: bool = False

    @property
    def folder(self) -> str:
        return f"{self.net1}__{self.net2}"

    @property
    def stem(self) -> str:
        return f"{self.net1}-{self.net2}"


@dataclass
class Plan:
    networks: Dict[str, str]
    pairs: List[Pair]
    tessarel: str
    output: str
    threads: int = 1
    pair_by_stems: Dict[tuple, Pair] = field(default_factory=dict)

    def pair_of(self, net1: str, net2: str) -> Pair:
        try:
            return self.pair_by_stems[(net1, net2)]
        except KeyError:
            raise PlanError(f"{net1} and {net2} are not a pair of this config") from None

    def pair_folder(self, pair: Pair) -> str:
        return os.path.join(self.output, pair.folder)

    def result_stem(self, pair: Pair) -> str:
        return os.path.join(self.pair_folder(pair), pair.stem)

    def alignment_command(self, pair: Pair) -> List[str]:
        command = [self.tessarel, pair.path1, pair.path2, *pair.options]
        if pair.similarity:
            command += ["-b", pair.similarity]
        return command + ["--output", self.result_stem(pair)]

    def scoring_stem(self, pair: Pair) -> str:
        # --evaluate writes a .eval file of its own; this keeps it apart from
        # the alignment run's.
        return os.path.join(self.pair_folder(pair), "evaluate")

    def evaluation_command(self, pair: Pair) -> List[str]:
        command = [self.tessarel, pair.path1, pair.path2,
                   "--evaluate", self.result_stem(pair) + ".alignment",
                   "--output", self.scoring_stem(pair)]
        if pair.similarity:
            command += ["-b", pair.similarity]
        if pair.truth:
            command += ["--truth", pair.truth]
        return command


def stem_of(path: str) -> str:
    return os.path.splitext(os.path.basename(path.rstrip("/")))[0]


def network_paths(setting) -> List[str]:
    if isinstance(setting, str):
        if os.path.isdir(setting):
            paths = sorted(os.path.join(setting, name) for name in os.listdir(setting)
                           if name.endswith(NETWORK_SUFFIXES)
                           and os.path.isfile(os.path.join(setting, name)))
            if not paths:
                raise PlanError(f"networks: the folder {setting} holds no "
                                f"{', '.join(NETWORK_SUFFIXES)} file")
            return paths
        if glob.has_magic(setting):
            paths = sorted(glob.glob(setting))
            if not paths:
                raise PlanError(f"networks: no file matches {setting}")
            return paths
        return [setting]
    if isinstance(setting, list) and all(isinstance(p, str) for p in setting):
        return list(setting)
    raise PlanError("networks: give a list of paths, a folder or a glob pattern")


def check_cell_text(what: str, text: str) -> None:
    # Every path ends up in a cell of summary.tsv.
    if "\t" in text or "\n" in text or "\r" in text:
        raise PlanError(f"{what} {text!r} holds a tab or a line break")


def register_networks(paths: List[str], networks: Dict[str, str]) -> None:
    for path in paths:
        check_cell_text("network path", path)
        stem = stem_of(path)
        if not stem:
            raise PlanError(f"networks: {path!r} has no file name")
        known = networks.get(stem)
        if known is not None and os.path.normpath(known) != os.path.normpath(path):
            raise PlanError(f"networks: {known} and {path} have the same stem {stem}; "
                            "result folders are named after stems, so rename one")
        networks.setdefault(stem, path)


def resolve_member(member, networks: Dict[str, str]) -> str:
    """A pair member is a network's stem or its path; a new path joins the networks."""
    if not isinstance(member, str):
        raise PlanError(f"pairs: {member!r} is not a path")
    if member in networks:
        return member
    for stem, path in networks.items():
        if os.path.normpath(path) == os.path.normpath(member):
            return stem
    register_networks([member], networks)
    return stem_of(member)


def stem_pairs(config, networks: Dict[str, str]) -> List[tuple]:
    listed = config.get("pairs")
    if listed is None:
        stems = list(networks)
        return [(stems[i], stems[j]) for i in range(len(stems)) for j in range(i + 1, len(stems))]
    if not isinstance(listed, list):
        raise PlanError("pairs: give a list of two-path lists")
    pairs = []
    for entry in listed:
        if not isinstance(entry, list) or len(entry) != 2:
            raise PlanError(f"pairs: {entry!r} is not a list of two paths")
        pair = (resolve_member(entry[0], networks), resolve_member(entry[1], networks))
        if pair[0] == pair[1]:
            raise PlanError(f"pairs: {entry!r} pairs a network with itself")
        if pair in pairs:
            raise PlanError(f"pairs: {entry!r} is listed twice")
        pairs.append(pair)
    return pairs


def map_entry(setting: dict, key: str, net1: str, net2: str, networks: Dict[str, str]):
    """A map names a pair as NET1: {NET2: file}, each by stem or by path."""
    def lookup(table, stem):
        if not isinstance(table, dict):
            return None
        for name, value in table.items():
            if name == stem or os.path.normpath(str(name)) == os.path.normpath(networks[stem]):
                return value
        return None

    inner = lookup(setting, net1)
    if inner is None:
        return None
    if not isinstance(inner, dict):
        raise PlanError(f"{key}: the entry of {net1} must map NET2 names to files")
    value = lookup(inner, net2)
    if value is None:
        return None
    if not isinstance(value, str) or not os.path.isfile(value):
        raise PlanError(f"{key}: {value!r}, given for {net1} and {net2}, is not a file")
    return value


def side_file(config, key: str, net1: str, net2: str, networks: Dict[str, str]) -> Optional[str]:
    """The similarity or truth file of a pair, or None when it has none."""
    setting = config.get(key)
    if setting is None:
        return None
    if isinstance(setting, dict):
        path = map_entry(setting, key, net1, net2, networks)
    elif isinstance(setting, str):
        if "{a}" not in setting and "{b}" not in setting:
            raise PlanError(f"{key}: a pattern needs {{a}} and {{b}} for the two stems")
        try:
            path = setting.format(a=net1, b=net2)
        except (KeyError, IndexError, ValueError):
            raise PlanError(f"{key}: {setting!r} may hold no field but {{a}} and {{b}}") from None
        if not os.path.isfile(path):
            return None
    else:
        raise PlanError(f"{key}: give a pattern with {{a}} and {{b}}, or a map")
    if path is not None:
        check_cell_text(f"{key} file", path)
    return path


def run_options(config) -> List[str]:
    setting = config.get("options", "")
    if setting is None:
        setting = ""
    if not isinstance(setting, str):
        raise PlanError("options: give one string of Tessarel options")
    try:
        words = shlex.split(setting)
    except ValueError as error:
        raise PlanError(f"options: {error}") from None
    for word in words:
        if word in RESERVED_OPTIONS:
            raise PlanError(f"options: the workflow sets {word} itself for every pair")
        check_cell_text("option", word)
    return words


def sets_topology_only(options: List[str]) -> bool:
    """Whether the options already end up with alpha exactly 1; the last -a wins."""
    alphas = [value for word, value in zip(options[0::2], options[1::2]) if word == "-a"]
    try:
        return bool(alphas) and float(alphas[-1]) == 1.0
    except ValueError:
        return False


def thread_count(options: List[str]) -> int:
    threads = 1
    for word, value in zip(options[0::2], options[1::2]):
        if word == "--threads" and value.isdigit():
            threads = max(1, int(value))
    return threads


def find_tessarel(config, basedir: str) -> str:
    setting = config.get("tessarel")
    if setting:
        found = setting if os.sep in setting else shutil.which(setting)
        if not found or not os.access(found, os.X_OK) or os.path.isdir(found):
            raise PlanError(f"tessarel: {setting} is not an executable")
        return os.path.abspath(found)
    built = os.path.join(basedir, os.pardir, "build", "tessarel")
    if os.access(built, os.X_OK):
        return os.path.abspath(built)
    on_path = shutil.which("tessarel")
    if on_path:
        return os.path.abspath(on_path)
    raise PlanError("tessarel: no build/tessarel in the checkout and none on PATH; "
                    "build it (make) or set tessarel: in the config")


def build_plan(config, basedir: str) -> Plan:
    if not config:
        raise PlanError("no config: run with --configfile (see workflow/config.yaml)")
    networks: Dict[str, str] = {}
    if config.get("networks") is not None:
        register_networks(network_paths(config["networks"]), networks)
    elif config.get("pairs") is None:
        raise PlanError("networks: the config lists no networks")
    pairs_by_stem = stem_pairs(config, networks)
    if not pairs_by_stem:
        raise PlanError("the config makes no pair: give at least two networks")

    options = run_options(config)
    truth_setting = config.get("truth")
    output = str(config.get("output") or "results")
    check_cell_text("output folder", output)
    plan = Plan(networks=networks, pairs=[], tessarel=find_tessarel(config, basedir),
                output=output, threads=thread_count(options))
    folders = set()
    for net1, net2 in pairs_by_stem:
        similarity = side_file(config, "similarity", net1, net2, networks)
        pair = Pair(net1=net1, net2=net2, path1=networks[net1], path2=networks[net2],
                    options=list(options), similarity=similarity)
        if similarity is None:
            # Without scores only the topology can guide the alignment.
            if not sets_topology_only(options):
                pair.options += ["-a", "1"]
            pair.forced_topology_only = True
        if truth_setting == IDENTITY:
            pair.identity_truth = True
            pair.truth = plan.result_stem(pair) + ".truth"
        else:
            pair.truth = side_file(config, "truth", net1, net2, networks)
        if pair.folder in folders:
            raise PlanError(f"two pairs would share the result folder {pair.folder}")
        folders.add(pair.folder)
        plan.pairs.append(pair)
        plan.pair_by_stems[(net1, net2)] = pair
    return plan
