"""Node names of a network file in Tessarel's node order, for the identity
truth: edge lists name their nodes in order of first appearance (a line's
first field before its second), LEDA graphs in the order of their node lines.
Faults are left to Tessarel, which reports them with line numbers; this only
needs the names of a file Tessarel accepts.
"""

from typing import List

LEDA_HEADER = b"LEDA.GRAPH"


def strip_cr(line: bytes) -> bytes:
    return line[:-1] if line.endswith(b"\r") else line


def edge_list_names(lines: List[bytes]) -> List[bytes]:
    seen = {}
    for line in lines:
        fields = line.split(b"\t", 2)
        if len(fields) < 2:
            continue
        for name in (fields[0], strip_cr(fields[1])):
            if name:
                seen.setdefault(name, len(seen))
    return list(seen)


def leda_names(lines: List[bytes]) -> List[bytes]:
    # After LEDA.GRAPH: the node type, the edge type, the direction, then the
    # node count and the node lines; lines starting with # are comments.
    content = (strip_cr(line).strip(b" \t") for line in lines[1:] if not line.startswith(b"#"))
    for _ in range(3):
        next(content)
    count = int(next(content))
    return [next(content)[2:-2] for _ in range(count)]


def node_names(path: str) -> List[bytes]:
    with open(path, "rb") as source:
        data = source.read()
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    if lines and strip_cr(lines[0]) == LEDA_HEADER:
        return leda_names(lines)
    return edge_list_names(lines)


def identity_truth(net1_path: str, net2_path: str) -> bytes:
    """Every node of NET1 whose name NET2 also has, paired with that node."""
    in_second = set(node_names(net2_path))
    return b"".join(name + b"\t" + name + b"\n"
                    for name in node_names(net1_path) if name in in_second)
