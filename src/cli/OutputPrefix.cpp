/*
 * Finds the directory that the result files of an --output stem would go into and tests that it
 * exists.
 */
#include "OutputPrefix.h"

#include <filesystem>
#include <iostream>
#include <system_error>

bool checkOutputDirectory(const std::string& prefix)
{
    // The evaluation file is always the first result written.
    const std::string firstResult = prefix + ".eval";
    const std::filesystem::path directory = std::filesystem::path(firstResult).parent_path();
    std::error_code error;
    // A stem such as `run` has no parent part and means the current directory. With `error`
    // passed, a failed look-up yields false instead of throwing.
    if (directory.empty() || std::filesystem::is_directory(directory, error))
        return true;
    std::cout << "Error : cannot create result file " << firstResult << ": no directory " << directory.string()
              << std::endl;
    return false;
}
