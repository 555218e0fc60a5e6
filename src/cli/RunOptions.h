#pragma once

#include <string>

// The run parameters, with their defaults, as set by the option pairs that
// follow the two network paths on the command line.
struct RunOptions {
    double lambda = 0.1;
    double alpha = 0.7;
    int degreeLimit = 10;
    std::string similarityFile;
};

// Reads the option pairs from argv[3] on, left to right. On a malformed
// option word or a rejected value it prints the message and returns false.
bool readOptions(int argc, char** argv, RunOptions& options);

// True when argv[position] is `-` and one more byte, with a value after it.
bool isShortOptionWord(int position, int argc, char** argv);

// Applies one short option word (`-` and `letter`) to `options`; on a
// rejected value it prints the message and returns false.
bool readShortOption(char letter, const char* value, RunOptions& options);

// The response to a word that is no option: a line with the word's length,
// its position + 1 and the argument count, then the word itself.
void reportMalformedWord(int position, int argc, char** argv);

// Reads an integer as atoi does (leading blanks, a sign, digits, the rest
// ignored, no digits reads 0) but saturates instead of wrapping around.
long long readInteger(const char* text);
