/*
 * Reads the short option pairs into `RunOptions`, with the lenient number reading of `atof` and
 * `atoi`. `readOptions` walks the pairs by itself, while the helpers it uses can also be called
 * one word at a time by a reader that mixes in long options. A value is stored before or after its
 * range test depending on the option, so `options` should not be used after a false result.
 */
#include "RunOptions.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>

long long readInteger(const char* text)
{
    // Digits are dropped once the value reaches 2^40, so it stays below about 1.1e13 and cannot
    // overflow. Twenty nines read as thirteen nines, still far above any limit tested here.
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

bool isShortOptionWord(int position, int argc, char** argv)
{
    return std::strlen(argv[position]) == 2 && argv[position][0] == '-' && position + 1 < argc;
}

void reportMalformedWord(int position, int argc, char** argv)
{
    // The three numbers run together: `-abc` at position 3 of 5 arguments prints 445.
    std::cout << std::strlen(argv[position]) << position + 1 << argc << std::endl;
    std::cout << "Error in argument : " << argv[position] << std::endl;
}

bool readShortOption(char letter, const char* value, RunOptions& options)
{
    switch (letter) {
    case 'l':
        // Text without a number reads as 0, which is in range and accepted.
        options.lambda = std::atof(value);
        // Written so that NaN, which passes both bound tests, fails too.
        if (!(options.lambda >= 0 && options.lambda <= 1)) {
            std::cout << "Error : value of a must be between 0 and 1" << std::endl;
            return false;
        }
        return true;
    case 'a':
        options.alpha = std::atof(value);
        return true;
    case 'd': {
        const long long limit = readInteger(value);
        if (limit < 0 || limit > 100) {
            std::cout << "Error : value of t must be between 0 and 100" << std::endl;
            return false;
        }
        // The range was tested on the wide value, so the narrowing loses nothing.
        options.degreeLimit = static_cast<int>(limit);
        return true;
    }
    case 'b':
        options.similarityFile = value;
        return true;
    default:
        // An unknown letter is accepted and its value skipped, so `-z 5` changes nothing.
        return true;
    }
}

bool readOptions(int argc, char** argv, RunOptions& options)
{
    for (int position = 3; position < argc; position += 2) {
        if (!isShortOptionWord(position, argc, argv)) {
            reportMalformedWord(position, argc, argv);
            return false;
        }
        if (!readShortOption(argv[position][1], argv[position + 1], options))
            return false;
    }
    return true;
}
