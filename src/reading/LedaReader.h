#pragma once

#include <istream>
#include <string>

class NetworkBuilder;

// The first fault of a LEDA file: its 1-based line and what is wrong there.
struct LedaFault {
    long long line = 0;
    std::string what;

    bool found() const { return line != 0; }
    // One line for the user, naming the fault and where it is.
    std::string message() const;
};

// Takes the first line of `in` when it is exactly LEDA.GRAPH, with or without
// a carriage return: the one sign that a network file is a LEDA graph. At
// most 12 bytes are taken, and only up to the first line feed; all of them
// are left in `head`, so that an edge list can be read on from there.
bool takeLedaHeader(std::istream& in, std::string& head);

// Reads a LEDA graph from `in`, just after its LEDA.GRAPH line, and hands
// its names (in the order of the node lines) and its edges to `builder`:
//   node type, edge type (any text; both ignored)
//   -1 or -2 (directed or undirected; both are read as undirected)
//   the node count n, then n lines |{name}|
//   the edge count m, then m lines: source target reversal |{label}|, with
//   source and target from 1 to n; the reversal and label are ignored.
// Lines end with LF or CR LF; lines starting with # are comments; blanks
// (spaces, tabs) may surround the fields; empty lines may follow the last
// edge. A name must be non-empty, hold no tab, and belong to one node.
// Stops at the first fault. One pass; memory for one line beside the builder.
LedaFault readLedaGraph(std::istream& in, NetworkBuilder& builder);
