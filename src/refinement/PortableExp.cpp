/*
 * Computes e^x for x at or below zero, answering 1 for any x from 0 up. The table behind tableExp
 * is filled from portableExp, so the fast version inherits its reproducibility. The logarithm
 * table for ChanceThreshold is filled separately, during static initialisation.
 */
#include "PortableExp.h"

#include <cmath>

double portableExp(double x)
{
    // Written as a negation so that a NaN also returns 0.
    if (!(x > -700.0))
        return 0.0;
    if (x >= 0.0)
        return 1.0;
    // x = k ln2 + r with |r| <= ln2 / 2; ln2 is split so that k * ln2High is exact.
    constexpr double ln2High = 0.693147180369123816490;
    constexpr double ln2Low = 1.90821492927058770002e-10;
    constexpr double inverseLn2 = 1.44269504088896338700;
    // For x = -1, k = floor(-0.943) = -1 and r = -0.307; the series gives 0.736, which ldexp
    // halves to 0.368.
    const double k = std::floor(x * inverseLn2 + 0.5);
    const double r = (x - k * ln2High) - k * ln2Low;
    // Taylor series to r^13 / 13!: the remainder is below 2^-53 for |r| <= 0.35.
    static constexpr double inverse[14] = {0,       1.0 / 1,  1.0 / 2,  1.0 / 3,  1.0 / 4,  1.0 / 5,  1.0 / 6,
                                           1.0 / 7, 1.0 / 8,  1.0 / 9,  1.0 / 10, 1.0 / 11, 1.0 / 12, 1.0 / 13};
    double sum = 1.0;
    double term = 1.0;
    for (int i = 1; i <= 13; ++i) {
        term = term * r * inverse[i];
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

namespace {

constexpr int tableStepsPerUnit = 256;
constexpr int tableUnits = 40;

struct ExpTable {
    double value[tableUnits * tableStepsPerUnit + 2];
    ExpTable()
    {
        for (int i = 0; i <= tableUnits * tableStepsPerUnit + 1; ++i)
            value[i] = portableExp(-static_cast<double>(i) / tableStepsPerUnit);
    }
};

}  // namespace

double tableExp(double x)
{
    // Built on the first call, which pays for 10242 evaluations.
    static const ExpTable table;
    if (!(x > -tableUnits))
        return 0.0;
    if (x >= 0.0)
        return 1.0;
    const double position = -x * tableStepsPerUnit;
    // For x = -0.01, position is 2.56: entries 2 and 3 are blended with fraction 0.56. Since x >
    // -40, index + 1 is at most 10240.
    const int index = static_cast<int>(position);
    const double fraction = position - index;
    return table.value[index] + (table.value[index + 1] - table.value[index]) * fraction;
}

ChanceThreshold::LogSteps::LogSteps()
{
    for (int j = 0; j <= mantissaSteps; ++j)
        value[j] = std::log(1 + static_cast<double>(j) / mantissaSteps);
}

const ChanceThreshold::LogSteps ChanceThreshold::logSteps;
