#pragma once

#include <string>

// Checks, before any work, that the directory part of an --output stem names
// an existing directory, so that a mistyped path fails in a moment instead of
// after a whole run. Prints the message and returns false when it does not.
bool checkOutputDirectory(const std::string& prefix);
