#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

// e^x for x <= 0 from additions, multiplications and an exact scaling by a
// power of two only, so that the acceptance test gives the same answer in
// every build (library exp may differ in the last bit between versions).
// Relative error below 1e-15 over [-700, 0]; 0 below that.
double portableExp(double x);

// e^x for x in [-40, 0] (0 below) by linear interpolation in a table of
// portableExp at steps of 1/256: relative error below 3e-6, a few
// nanoseconds per call, and the same in every build. For the acceptance
// test, where a probability needs no more digits than that.
double tableExp(double x);

// The refusal test of the acceptance rule, chance >= tableExp(x) with every
// x <= -40 refused, answered for most x without the table: from the
// exponent and top eight mantissa bits of the chance, ln(chance) lies
// within a known interval (a 257-entry table of ln(1 + j / 256)); widened
// by a margin far above tableExp's relative error (3e-6), it brackets every
// x whose answer could go either way. Outside it the answer is certain;
// inside it (about 0.4 % of the chance's range) tableExp decides as before,
// so the answers are those of the direct test on every input, whatever the
// last bits of the library log that filled the table. Set up once per
// chance; a test is two comparisons, and the 2 KB table stays in L1 where
// tableExp's 80 KB would evict the walks' rows.
class ChanceThreshold {
public:
    static constexpr int mantissaSteps = 256;

    explicit ChanceThreshold(double chance)
    {
        constexpr double ln2 = 0.693147180559945309417;
        // Zero, and anything not a normal number in (0, 1), always asks the table.
        if (!(chance >= std::numeric_limits<double>::min() && chance < 1)) {
            surelyBelow = -std::numeric_limits<double>::infinity();
            surelyAbove = std::numeric_limits<double>::infinity();
            return;
        }
        std::uint64_t bits;
        std::memcpy(&bits, &chance, sizeof bits);
        const int binaryExponent = static_cast<int>(bits >> 52) - 1023;
        const int step = static_cast<int>((bits >> 44) & (mantissaSteps - 1));
        const double scale = binaryExponent * ln2;
        surelyBelow = scale + logSteps.value[step] - bandMargin;
        // Every x above -40 asks the table, so no certain answer lies below it.
        surelyAbove = std::max(scale + logSteps.value[step + 1] + bandMargin, -40.0);
    }

    // chance' >= tableExp(x), or x <= -40, for any chance' within a relative
    // 1e-6 below the chance (the bound tests scale it down by 1e-9).
    bool refuses(double x, double scaledChance) const
    {
        if (x < surelyBelow)
            return true;
        if (x > surelyAbove)
            return false;
        return !(x > -40) || scaledChance >= tableExp(x);
    }

private:
    // Far above both tableExp's relative error and the 1e-6 by which a
    // chance may be scaled down, far below a mantissa step (1 / 256).
    static constexpr double bandMargin = 1e-4;
    // ln(1 + j / 256) for j in [0, 256].
    struct LogSteps {
        LogSteps();
        double value[mantissaSteps + 1];
    };
    static const LogSteps logSteps;

    double surelyBelow;
    double surelyAbove;
};
