#pragma once

// The whole run of the tessarel command: reads the command line, then either
// aligns the two networks (and refines the result when asked) or scores a
// given alignment, and writes the result files. Returns the exit status.
int runTessarel(int argc, char** argv);
