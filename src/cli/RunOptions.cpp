#include "RunOptions.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>

long long readInteger(const char* text)
{
    const long long saturation = 1LL << 40;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
        if (value < saturation)
            value = value * 10 + (*text - '0');
    return negative ? -value : value;
}

namespace {

bool isOptionWord(int position, int argc, char** argv)
{
    return std::strlen(argv[position]) == 2 && argv[position][0] == '-' && position + 1 < argc;
}

void reportMalformedWord(int position, int argc, char** argv)
{
    std::cout << std::strlen(argv[position]) << position + 1 << argc << std::endl;
    std::cout << "Error in argument : " << argv[position] << std::endl;
}

}  // namespace

bool readOptions(int argc, char** argv, RunOptions& options)
{
    for (int position = 3; position < argc; position += 2) {
        if (!isOptionWord(position, argc, argv)) {
            reportMalformedWord(position, argc, argv);
            return false;
        }
        const char* value = argv[position + 1];
        switch (argv[position][1]) {
        case 'l':
            options.lambda = std::atof(value);
            // Written so that NaN, which passes both bound tests, fails too.
            if (!(options.lambda >= 0 && options.lambda <= 1)) {
                std::cout << "Error : value of a must be between 0 and 1" << std::endl;
                return false;
            }
            break;
        case 'a':
            options.alpha = std::atof(value);
            break;
        case 'd': {
            const long long limit = readInteger(value);
            if (limit < 0 || limit > 100) {
                std::cout << "Error : value of t must be between 0 and 100" << std::endl;
                return false;
            }
            options.degreeLimit = static_cast<int>(limit);
            break;
        }
        case 'b':
            options.similarityFile = value;
            break;
        default:
            break;
        }
    }
    return true;
}
