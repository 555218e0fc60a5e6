#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "RunOptions.h"

// What a refinement improves: the topological measure of (1 - W) x T + W x Sim.
enum class Objective { S3, EC, ICS };

// Everything the command line sets: the short options of an alignment run
// and the long options (`--name VALUE`) that score, refine and place results.
struct CommandLine {
    static constexpr std::uint64_t defaultSeed = 1;
    static constexpr int maxThreads = 256;

    RunOptions run;
    std::string evaluateFile;
    std::string truthFile;
    std::string outputPrefix;
    std::string startFile;
    std::optional<double> refineSeconds;
    std::optional<std::uint64_t> refineSteps;
    std::uint64_t seed = defaultSeed;
    Objective objective = Objective::S3;
    std::optional<double> similarityWeight;
    int threads = 1;

    bool refines() const { return refineSeconds.has_value() || refineSteps.has_value(); }
    bool evaluatesFile() const { return !evaluateFile.empty(); }
};

// Reads every option from argv[3] on, left to right: short words as an
// alignment run always has, long words with strictly read values, then the
// rules that tie options together. On the first fault it prints one message
// and returns false; nothing has been read or written by then.
bool readCommandLine(int argc, char** argv, CommandLine& options);

// Strict readers for the values of long options: the whole text must be the
// value, with no blanks around it.
std::optional<double> readStrictNumber(const char* text);
std::optional<std::uint64_t> readStrictCount(const char* text);
std::optional<std::uint64_t> readStrictSeed(const char* text);
