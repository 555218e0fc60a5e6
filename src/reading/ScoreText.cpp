#include "ScoreText.h"

#include <cstdint>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A digit string of at most 2^24 is a float exactly, and so is every power
// of ten up to 10^10 (5^10 < 2^24): their quotient, rounded once, is the
// correctly rounded value of the decimal, which is what the stream's
// conversion gives.
constexpr std::uint32_t exactLimit = std::uint32_t(1) << 24;
constexpr int fractionLimit = 10;
constexpr float powersOfTen[fractionLimit + 1] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                  1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// Adds the digits from `at` on to `value`; false once it passes the limit.
bool takeDigits(std::string_view text, std::size_t& at, std::uint32_t& value, int& count)
{
    for (; at < text.size() && isDigit(text[at]); ++at) {
        value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
        ++count;
        if (value > exactLimit)
            return false;
    }
    return true;
}

}  // namespace

bool ScoreReader::readPlainDecimal(std::string_view text, float& score)
{
    std::size_t at = 0;
    std::uint32_t value = 0;
    int whole = 0, fraction = 0;
    if (!takeDigits(text, at, value, whole) || whole == 0)
        return false;
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (!takeDigits(text, at, value, fraction) || fraction > fractionLimit)
            return false;
    }
    // An exponent, a second point or any other character the extraction
    // might still take leaves the text to the stream.
    if (at < text.size() && text[at] != ' ' && text[at] != '\t' && text[at] != '\r')
        return false;
    score = static_cast<float>(value) / powersOfTen[fraction];
    return true;
}

bool ScoreReader::readByStream(std::string_view text, float& score)
{
    buffer.show(text);
    stream.clear();
    return static_cast<bool>(stream >> score);
}
