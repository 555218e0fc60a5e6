/*
 * Opens a file as raw bytes after stat has ruled out missing paths and directories.
 */
#include "InputFile.h"

#include <sys/stat.h>

bool openInputFile(const std::string& path, std::ifstream& in)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    in.open(path, std::ios::in | std::ios::binary);
    return in.is_open();
}
