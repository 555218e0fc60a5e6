#pragma once

#include <vector>

#include "Alignment.h"
#include "Annealer.h"
#include "CommandLine.h"

// The similarity weight W of a run: the one given, else 1 - alpha clamped
// to [0, 1] when a similarity file was read, else 0.
double similarityWeightOf(const CommandLine& options, bool similarityRead);

struct RefinementRun {
    std::vector<int> startMapping;
    SearchOutcome outcome;
};

// Completes alignment.mapping (see fillUnaligned), which then holds the
// start, and refines it within the budget of `options`, showing progress on
// standard output. The best alignment found is in outcome.mapping.
RefinementRun refineAlignment(Alignment& alignment, const CommandLine& options, double similarityWeight);
