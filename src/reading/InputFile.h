#pragma once

#include <fstream>
#include <string>

// Opens `path` for reading as a regular stream of bytes. Fails (returns false)
// when the path cannot be opened or names a directory: the C++ library opens a
// directory without complaint and then reads it as an empty file, which would
// turn a wrong path into an empty network.
bool openInputFile(const std::string& path, std::ifstream& in);
