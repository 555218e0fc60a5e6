/*
 * Turns the words after the two network paths into a `CommandLine`, refusing the first one that is
 * wrong. `readCommandLine` offers each word with a value to the long options first, then to the
 * short options of `RunOptions`, and ends with the rules between options. A rejected value has its
 * message printed where it is found, and only a false result travels back up. The strict readers
 * print nothing and return an empty optional, so the caller can name the option in the message.
 */
#include "CommandLine.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

namespace {

// Empty text counts as blank. `strtod` would skip leading blanks, and on empty text it would leave
// `end` at the terminator, which looks like a complete read. The cast is needed because `isspace`
// is undefined for negative `char` values.
bool startsWithBlank(const char* text)
{
    return *text == '\0' || std::isspace(static_cast<unsigned char>(*text));
}

// Refuses signs and blanks, which `strtoull` would take: it reads "-1" as 18446744073709551615.
bool isDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A bare `--` is not a long word; with a value after it, it passes as a short option word instead.
// Each test guards the next, so nothing past the terminator is read.
bool isLongWord(const char* word)
{
    return word[0] == '-' && word[1] == '-' && word[2] != '\0';
}

// Returns false so that a caller can report and fail in a single return.
bool rejectValue(const char* option, const char* rule)
{
    std::cout << "Error : value of " << option << " must be " << rule << std::endl;
    return false;
}

bool readPath(const char* option, const char* value, std::string& path)
{
    if (*value == '\0')
        return rejectValue(option, "a non-empty path");
    path = value;
    return true;
}

// A stem ending in '/' would name hidden files ".eval" and ".alignment"
// inside a directory, which is never what was meant.
bool readOutputPrefix(const char* value, std::string& prefix)
{
    const std::string_view text(value);
    // An empty stem skips this test, as `back()` needs at least one character, and is then refused
    // by `readPath`.
    if (!text.empty() && text.back() == '/')
        return rejectValue("--output", "a file name stem, not a directory");
    return readPath("--output", value, prefix);
}

// The match is exact, so "S3" in capitals is refused. `objective` is left unchanged on failure.
bool readObjective(const char* value, Objective& objective)
{
    const std::string_view word(value);
    if (word == "s3")
        objective = Objective::S3;
    else if (word == "ec")
        objective = Objective::EC;
    else if (word == "ics")
        objective = Objective::ICS;
    else
        return rejectValue("--objective", "one of s3, ec, ics");
    return true;
}

// `Unknown` lets the caller go on to the short options; `Rejected` means that the message is
// already printed.
enum class LongWord { Unknown, Accepted, Rejected };

LongWord readLongOption(std::string_view word, const char* value, CommandLine& options)
{
    const auto verdict = [](bool accepted) { return accepted ? LongWord::Accepted : LongWord::Rejected; };
    if (word == "--evaluate")
        return verdict(readPath("--evaluate", value, options.evaluateFile));
    if (word == "--truth")
        return verdict(readPath("--truth", value, options.truthFile));
    if (word == "--output")
        return verdict(readOutputPrefix(value, options.outputPrefix));
    if (word == "--start")
        return verdict(readPath("--start", value, options.startFile));
    if (word == "--objective")
        return verdict(readObjective(value, options.objective));
    if (word == "--refine-seconds") {
        const auto seconds = readStrictNumber(value);
        // `strtod` accepts "nan" and "inf". The negated comparison catches NaN, for which every
        // ordering test is false, and `isfinite` catches infinity.
        if (!seconds || !(*seconds >= 0) || !std::isfinite(*seconds))
            return verdict(rejectValue("--refine-seconds", "a number of seconds, 0 or more"));
        options.refineSeconds = *seconds;
        return LongWord::Accepted;
    }
    if (word == "--refine-steps") {
        const auto steps = readStrictCount(value);
        if (!steps)
            return verdict(rejectValue("--refine-steps", "a whole number of moves, 0 or more"));
        // A count of 0 still sets the optional, so `refines()` is true and the refinement path is
        // taken.
        options.refineSteps = *steps;
        return LongWord::Accepted;
    }
    if (word == "--seed") {
        const auto seed = readStrictSeed(value);
        if (!seed)
            return verdict(rejectValue("--seed", "an integer of at most 64 bits"));
        options.seed = *seed;
        return LongWord::Accepted;
    }
    if (word == "--similarity-weight") {
        const auto weight = readStrictNumber(value);
        // Negating the whole range test refuses NaN along with values outside 0 to 1.
        if (!weight || !(*weight >= 0 && *weight <= 1))
            return verdict(rejectValue("--similarity-weight", "a number between 0 and 1"));
        options.similarityWeight = *weight;
        return LongWord::Accepted;
    }
    if (word == "--threads") {
        const auto threads = readStrictCount(value);
        // The range is tested in 64 bits before the cast, so a huge count cannot wrap into a valid
        // `int`.
        if (!threads || *threads < 1 || *threads > static_cast<std::uint64_t>(CommandLine::maxThreads))
            return verdict(rejectValue("--threads", "a whole number from 1 to 256"));
        options.threads = static_cast<int>(*threads);
        return LongWord::Accepted;
    }
    return LongWord::Unknown;
}

bool reportConflict(const char* message)
{
    std::cout << "Error : " << message << std::endl;
    return false;
}

// The rules between options, checked once all of them are known.
bool checkCombination(const CommandLine& options)
{
    // An empty string can stand for "not given" because `readPath` refuses empty values.
    if (!options.startFile.empty() && !options.refines())
        return reportConflict("--start needs a budget: --refine-seconds or --refine-steps");
    if (options.evaluatesFile() && (options.refines() || !options.startFile.empty()))
        return reportConflict("--evaluate scores a given alignment and cannot be combined with refinement");
    // An explicit weight of 0 passes without a similarity file.
    if (options.similarityWeight && *options.similarityWeight > 0 && options.run.similarityFile.empty())
        return reportConflict("--similarity-weight above 0 needs a similarity file (-b)");
    return true;
}

}  // namespace

std::optional<double> readStrictNumber(const char* text)
{
    if (startsWithBlank(text))
        return std::nullopt;
    char* end = nullptr;
    // `strtod` sets `errno` only on failure, so an old `ERANGE` has to be cleared first. "7x"
    // stops at the x and is refused by the `end` test; "1e999" is refused by `ERANGE`.
    errno = 0;
    const double value = std::strtod(text, &end);
    if (*end != '\0' || errno == ERANGE)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> readStrictCount(const char* text)
{
    if (!isDigits(text))
        return std::nullopt;
    errno = 0;
    const unsigned long long value = std::strtoull(text, nullptr, 10);
    if (errno == ERANGE)
        return std::nullopt;
    return static_cast<std::uint64_t>(value);
}

// Takes -2^63 up to 2^64 - 1: text without a minus is read as unsigned, the rest as signed. "-1"
// becomes 18446744073709551615, and "+5" is refused because only a minus is recognised.
std::optional<std::uint64_t> readStrictSeed(const char* text)
{
    if (text[0] != '-')
        return readStrictCount(text);
    if (!isDigits(text + 1))
        return std::nullopt;
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE)
        return std::nullopt;
    // Negative seeds name the same 64-bit streams as their two's complement.
    return static_cast<std::uint64_t>(value);
}

bool readCommandLine(int argc, char** argv, CommandLine& options)
{
    // Words 0 to 2 are the program and the two networks; from 3 on, option and value alternate. A
    // value is never examined as an option, even if it begins with '-'.
    for (int position = 3; position < argc; position += 2) {
        const char* word = argv[position];
        const bool hasValue = position + 1 < argc;
        // A long word at the very end has no value and falls through to the malformed-word
        // message, as its length is not 2.
        if (isLongWord(word) && hasValue) {
            const LongWord outcome = readLongOption(word, argv[position + 1], options);
            if (outcome == LongWord::Rejected)
                return false;
            if (outcome == LongWord::Accepted)
                continue;
        }
        // An unknown long word gets the answer every malformed word gets.
        if (!isShortOptionWord(position, argc, argv)) {
            reportMalformedWord(position, argc, argv);
            return false;
        }
        if (!readShortOption(word[1], argv[position + 1], options.run))
            return false;
    }
    return checkCombination(options);
}
