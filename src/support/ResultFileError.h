#pragma once

#include <stdexcept>
#include <string>

// A result file that could not be created or written. Its own type, so that
// the driver can name the file when the user chose where results go, while
// every other failure keeps the one general message.
class ResultFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
