/*
 * Checks that nodesByImportance lists node indices by rising importance, keeps tied nodes in index
 * order and leaves out nodes whose importance is NaN. Each test passes its values to
 * expectStableOrder, which compares the result with a std::stable_sort of the same values. The
 * inputs run from none at all to random mixes of 100000.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "ImportanceOrder.h"

namespace {

// The plain order: a stable sort of the nodes by importance, NaN left out.
std::vector<int> stableOrderOf(const HugeVector<float>& importance)
{
    // NaN has to go before the sort: it compares false with everything, which breaks the strict
    // weak ordering that stable_sort requires.
    std::vector<int> nodes;
    for (int i = 0; i < static_cast<int>(importance.size()); ++i)
        if (!std::isnan(importance[i]))
            nodes.push_back(i);
    // The two zeros compare equal here, so their nodes keep index order.
    std::stable_sort(nodes.begin(), nodes.end(), [&](int a, int b) { return importance[a] < importance[b]; });
    return nodes;
}

void expectStableOrder(const HugeVector<float>& importance)
{
    const HugeVector<int> order = nodesByImportance(importance);
    EXPECT_EQ(std::vector<int>(order.begin(), order.end()), stableOrderOf(importance));
}

TEST(ImportanceOrderTest, EmptyOneNodeAndOnlyNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    expectStableOrder({});
    expectStableOrder({0.5f});
    expectStableOrder({nan});
    expectStableOrder({nan, nan, 1.0f, nan});
}

TEST(ImportanceOrderTest, SignedZerosTieAndKeepNodeOrder)
{
    // The expected order is 4, 0, 1, 2, 3, 5: the tiny negative first, the four zeros as they
    // stood, the tiny positive last.
    expectStableOrder({0.0f, -0.0f, 0.0f, -0.0f, -1e-30f, 1e-30f});
    expectStableOrder({-0.0f, -0.0f, -0.0f});
}

// Values drawn from a few classes so that ties, signs, extremes and NaN mix
// in every size, up to one that needs every digit of the key.
TEST(ImportanceOrderTest, MatchesAStableSortOnRandomValues)
{
    const float special[] = {0.0f,
                             -0.0f,
                             1.0f,
                             -1.0f,
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::denorm_min(),
                             -std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 random(17);
    for (int size : {2, 3, 100, 2049, 100000}) {
        SCOPED_TRACE(size);
        for (int trial = 0; trial < 4; ++trial) {
            HugeVector<float> importance(size);
            for (float& value : importance) {
                switch (random() % 4) {
                case 0:
                    value = special[random() % (sizeof special / sizeof special[0])];
                    break;
                case 1:
                    // Only seven values are possible, 0 to 0.75 in steps of 0.125.
                    value = static_cast<float>(random() % 7) / 8.0f;  // many ties
                    break;
                default:
                    value = std::uniform_real_distribution<float>(-1e6f, 1e6f)(random);
                }
            }
            expectStableOrder(importance);
        }
    }
}

}  // namespace
