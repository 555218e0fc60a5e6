#pragma once

#include <string>
#include <vector>

#include "Alignment.h"
#include "CommandLine.h"
#include "Network.h"

// Reads the alignment file at `path` against `alignment`'s networks into
// `mapping`; on a fault prints its one-line message and returns false.
bool readMappingOrReport(const std::string& path, const Alignment& alignment, std::vector<int>& mapping);

// The --evaluate run: scores the alignment in options.evaluateFile, adding
// node correctness against --truth and the mean similarity of -b when
// given, writes `stem`.eval and prints the report. Returns the exit status:
// 1 for a faulty alignment or truth file.
int scoreAlignmentFile(Network first, Network second, const CommandLine& options, const std::string& stem);
