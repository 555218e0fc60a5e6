#pragma once

#include <istream>
#include <streambuf>
#include <string_view>

// Reads a similarity score from the text after a line's second tab with
// exactly the result of the stream's formatted extraction of a float: the
// same value to the bit, and failure on the same texts. The common plain
// decimals are converted directly; every other text goes through the
// stream itself.
class ScoreReader {
public:
    ScoreReader() : stream(&buffer) {}

    bool read(std::string_view text, float& score)
    {
        return readPlainDecimal(text, score) || readByStream(text, score);
    }

    // The stream's extraction alone, without the direct conversion.
    bool readByStream(std::string_view text, float& score);

private:
    // Converts digits with an optional point and fraction, ended by the
    // text's end or a blank, tab or carriage return, when they hold at most
    // 2^24 as an integer and at most ten fraction digits; false for any
    // other text, whatever the stream would make of it.
    static bool readPlainDecimal(std::string_view text, float& score);

    struct ViewBuffer : std::streambuf {
        void show(std::string_view text)
        {
            char* begin = const_cast<char*>(text.data());
            setg(begin, begin, begin + text.size());
        }
    };
    ViewBuffer buffer;
    std::istream stream;
};
