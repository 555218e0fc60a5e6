// Arbitrary words after the two paths into the command-line reader: the
// input is split at NUL bytes into words. An accepted line must leave every
// value in its range and the options' rules kept; a refused one must say so
// in one or two lines of text (two only for a malformed word).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "FuzzSupport.h"

namespace {

std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> words = {"tessarel", "a.tab", "b.tab"};
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

void checkAccepted(const CommandLine& options)
{
    const RunOptions& run = options.run;
    fuzz::require(run.lambda >= 0 && run.lambda <= 1, "lambda out of range", run.lambda);
    fuzz::require(run.degreeLimit >= 0 && run.degreeLimit <= 100, "degree limit out of range", run.degreeLimit);
    fuzz::require(options.threads >= 1 && options.threads <= CommandLine::maxThreads, "threads out of range",
                  options.threads);
    if (options.refineSeconds)
        fuzz::require(*options.refineSeconds >= 0 && std::isfinite(*options.refineSeconds),
                      "refinement seconds out of range", *options.refineSeconds);
    if (options.similarityWeight) {
        const double w = *options.similarityWeight;
        fuzz::require(w >= 0 && w <= 1, "similarity weight out of range", w);
        fuzz::require(w == 0 || !run.similarityFile.empty(), "similarity weight without a similarity file", w);
    }
    fuzz::require(options.startFile.empty() || options.refines(), "a start without a budget");
    fuzz::require(!options.evaluatesFile() || (!options.refines() && options.startFile.empty()),
                  "evaluation combined with refinement");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    std::vector<std::string> words = splitWords(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    std::ostringstream printed;
    std::streambuf* const previous = std::cout.rdbuf(printed.rdbuf());
    CommandLine options;
    const bool accepted = readCommandLine(static_cast<int>(words.size()), argv.data(), options);
    std::cout.rdbuf(previous);

    const std::string text = printed.str();
    if (accepted) {
        fuzz::require(text.empty(), "an accepted command line printed something");
        checkAccepted(options);
        return 0;
    }
    fuzz::require(!text.empty() && text.back() == '\n', "a refusal without a message");
    const bool malformedWord = text.find("Error in argument : ") != std::string::npos;
    std::size_t lineEnds = 0;
    for (const char c : text)
        lineEnds += c == '\n';
    // A word may itself hold line feeds, which the malformed-word answer repeats.
    if (!malformedWord)
        fuzz::require(lineEnds == 1, "a refused value took more than one line", static_cast<double>(lineEnds));
    return 0;
}
