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

// Reads an integer as atoi does (leading blanks, a sign, digits, the rest
// ignored, no digits reads 0) but saturates instead of wrapping around.
long long readInteger(const char* text);
