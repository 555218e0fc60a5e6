#pragma once

#include <ostream>

// A command line of the single word `--help` or `--version` asks about the
// tool instead of running it: prints the usage text or the version line on
// `out` and returns true. Any other command line returns false and prints
// nothing; the words mean nothing special elsewhere on a command line.
bool printInformation(int argc, char** argv, std::ostream& out);
