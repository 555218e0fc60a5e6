#pragma once

#include <istream>
#include <string>
#include <vector>

#include "Alignment.h"

// An alignment file as read against the two networks of `alignment`: one
// pair of names per line, a name of the first network on the command line,
// then a name of the second, separated by a tab or by one blank. A side left
// empty leaves the node on the other side unaligned.
struct AlignmentFileRead {
    bool ok = false;
    // The whole one-line message when !ok, naming the file, the line and the fault.
    std::string fault;
    // Indexed by g1 node: its g2 partner, or -1.
    std::vector<int> mapping;
};

// Reads the file at `path` in full. Costs time linear in the file's bytes
// (plus one hash of every node name when a line without a tab holds several
// blanks) and memory linear in the node counts and the longest line.
AlignmentFileRead readAlignmentFile(const std::string& path, const Alignment& alignment);

// The same from a stream; `path` only names the file in a fault.
AlignmentFileRead readAlignmentFile(std::istream& in, const std::string& path, const Alignment& alignment);
