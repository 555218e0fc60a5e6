#pragma once

#include <cstdint>

#include "CommandLine.h"

// The counts a search tracks, all exact integers: conserved neighbour
// entries R (each edge from both ends, a self-loop once), induced entries
// (g2 neighbour entries between two partners, counted the same way), and the
// sum of the aligned pairs' similarities in fixed point.
struct TrackedCounts {
    std::int64_t conservedEntries = 0;
    std::int64_t inducedEntries = 0;
    std::int64_t similaritySum = 0;

    bool operator==(const TrackedCounts& other) const
    {
        return conservedEntries == other.conservedEntries && inducedEntries == other.inducedEntries &&
               similaritySum == other.similaritySum;
    }
};

// (1 - W) x T + W x Sim, with T one of S3, EC or ICS computed from the
// halved counts exactly as the measures halve them, and Sim the mean
// similarity over all g1 nodes. Only + - * / of doubles, so every build
// agrees on every value.
struct RefinementObjective {
    // Similarities are held as multiples of 2^-32: exact sums, no drift.
    static constexpr double similarityScale = 4294967296.0;

    Objective kind = Objective::S3;
    double similarityWeight = 0;
    std::int64_t smallerEdgeCount = 0;
    std::int64_t g1NodeCount = 0;

    double topology(const TrackedCounts& counts) const
    {
        const std::int64_t conserved = counts.conservedEntries / 2;
        const std::int64_t induced = counts.inducedEntries / 2;
        switch (kind) {
        case Objective::EC:
            return smallerEdgeCount == 0 ? 0.0
                                         : static_cast<double>(counts.conservedEntries) / (2.0 * smallerEdgeCount);
        case Objective::ICS:
            return induced == 0 ? 0.0 : static_cast<double>(conserved) / static_cast<double>(induced);
        case Objective::S3:
        default: {
            const std::int64_t denominator = smallerEdgeCount + induced - conserved;
            return denominator <= 0 ? 0.0 : static_cast<double>(conserved) / static_cast<double>(denominator);
        }
        }
    }

    double meanSimilarity(const TrackedCounts& counts) const
    {
        return g1NodeCount == 0 ? 0.0
                                : static_cast<double>(counts.similaritySum) / similarityScale / static_cast<double>(g1NodeCount);
    }

    double value(const TrackedCounts& counts) const
    {
        if (similarityWeight == 0)
            return topology(counts);
        return (1 - similarityWeight) * topology(counts) + similarityWeight * meanSimilarity(counts);
    }
};
