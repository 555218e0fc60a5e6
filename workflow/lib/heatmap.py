"""Heatmaps of S3 and EC across the pairs of a summary table."""

import math
import os
import tempfile
from typing import Dict, List

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (the backend must be chosen first)

from summary_table import read_summary  # noqa: E402

PANELS = ("S3", "EC")


def first_appearance(rows: List[Dict[str, str]], column: str) -> List[str]:
    names: List[str] = []
    for row in rows:
        if row[column] not in names:
            names.append(row[column])
    return names


def grid(rows, measure, net1s, net2s):
    values = [[math.nan] * len(net2s) for _ in net1s]
    for row in rows:
        text = row.get(measure, "")
        if text:
            values[net1s.index(row["net1"])][net2s.index(row["net2"])] = float(text)
    return values


def draw_heatmap(summary_path: str, png_path: str) -> None:
    rows = read_summary(summary_path)
    net1s, net2s = first_appearance(rows, "net1"), first_appearance(rows, "net2")
    cell = 0.55
    width = max(4.0, 2.2 + cell * len(net2s))
    # Rotated NET2 names hang below the grid, so long names need more room.
    longest = max(len(name) for name in net2s)
    height = max(3.0, 1.6 + cell * len(net1s) + 0.07 * longest)
    figure, axes = plt.subplots(1, len(PANELS), figsize=(width * len(PANELS), height),
                                squeeze=False)
    colours = matplotlib.colormaps["viridis"].copy()
    colours.set_bad("#e8e8e8")  # pairs that were not aligned
    for axis, measure in zip(axes[0], PANELS):
        values = grid(rows, measure, net1s, net2s)
        image = axis.imshow(values, cmap=colours, vmin=0.0, vmax=1.0, aspect="auto")
        axis.set_title(measure)
        axis.set_xticks(range(len(net2s)), net2s, rotation=45, ha="right")
        axis.set_yticks(range(len(net1s)), net1s)
        axis.set_xlabel("NET2")
        axis.set_ylabel("NET1")
        for i, line in enumerate(values):
            for j, value in enumerate(line):
                if not math.isnan(value):
                    axis.text(j, i, f"{value:.2f}", ha="center", va="center", fontsize=7,
                              color="white" if value < 0.6 else "black")
        figure.colorbar(image, ax=axis, fraction=0.046, pad=0.04)
    figure.tight_layout()
    folder = os.path.dirname(png_path) or "."
    handle, temporary = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(png_path) + ".",
                                         suffix=".png")
    os.close(handle)
    try:
        figure.savefig(temporary, dpi=150)
        os.replace(temporary, png_path)
    finally:
        plt.close(figure)
        if os.path.exists(temporary):
            os.remove(temporary)
