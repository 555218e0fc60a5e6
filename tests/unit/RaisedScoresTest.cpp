#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "AdjacencyRows.h"
#include "IndexSet.h"
#include "RaisedScores.h"
#include "SparseSimilarity.h"

namespace {

// A random g1 side and g2 side with listed pairs, a few importances and
// similarities so that scores tie, and a dense g2 with hubs so that rows
// are boosted often enough to get tables and keep scores aside. With near
// ties, every g1 importance is 1 and the g2 ones are 0.1 apart: with alpha 1
// and a boost of 0.1, pairs boosted a different number of times score
// differently as doubles and the same narrowed to float.
struct RandomSides {
    int rows = 0, columns = 0;
    HugeVector<float> importance1, importance2;
    SparseSimilarity similarity;
    std::vector<std::vector<int>> neighbours2;
    AdjacencyRows columnNeighbours;

    RandomSides(int rowCount, int columnCount, int edges, bool nearTies, std::mt19937& random)
        : rows(rowCount), columns(columnCount), similarity(rowCount),
          neighbours2(static_cast<std::size_t>(columnCount))
    {
        const float levels[] = {0.25f, 0.5f, 1.0f, 0.3f, 0.7f, 0.55f};
        const float nearLevels[] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f};
        for (int i = 0; i < rows; ++i)
            importance1.push_back(nearTies ? 1.0f : levels[random() % 6]);
        for (int j = 0; j < columns; ++j)
            importance2.push_back(nearTies ? nearLevels[random() % 5] : levels[random() % 6]);
        for (int i = 0; i < rows; ++i) {
            std::vector<SparseSimilarity::Entry> listed;
            for (int j = 0; j < columns; ++j)
                if (random() % 6 == 0)
                    listed.push_back({j, levels[random() % 6] - 0.25f});
            similarity.setRow(i, std::move(listed));
        }
        for (int e = 0; columns > 0 && e < edges; ++e) {
            const int a = e % 3 == 0 ? static_cast<int>(random() % std::min(columns, 3))
                                     : static_cast<int>(random() % columns);
            const int b = static_cast<int>(random() % columns);
            neighbours2[static_cast<std::size_t>(a)].push_back(b);
            if (a != b)
                neighbours2[static_cast<std::size_t>(b)].push_back(a);
        }
        std::vector<std::size_t> start{0};
        std::vector<int> entries;
        for (std::vector<int>& row : neighbours2) {
            std::sort(row.begin(), row.end());
            row.erase(std::unique(row.begin(), row.end()), row.end());
            entries.insert(entries.end(), row.begin(), row.end());
            start.push_back(entries.size());
        }
        columnNeighbours.assign(start, entries);
    }
};

// The plain recount: every pair's number of boosts, scored from scratch.
struct PlainScores {
    const RandomSides& sides;
    const PairScorer& scorer;
    std::vector<std::vector<int>> boosts;
    std::vector<bool> rowAligned;

    PlainScores(const RandomSides& sides, const PairScorer& scorer)
        : sides(sides), scorer(scorer),
          boosts(static_cast<std::size_t>(sides.rows), std::vector<int>(static_cast<std::size_t>(sides.columns), 0)),
          rowAligned(static_cast<std::size_t>(sides.rows), false)
    {
    }

    bool isRaised(int row, int column) const
    {
        return boosts[row][column] > 0 || sides.similarity.isListed(row, column);
    }
    double score(int row, int column) const
    {
        double value = pairScore(sides.importance1[row], sides.importance2[column],
                                 sides.similarity.at(row, column), scorer.alpha);
        for (int k = 0; k < boosts[row][column]; ++k)
            value = static_cast<double>(scorer.boost) + value;
        return value;
    }
    // Calls `visit(row, column, score)` on every raised free pair with an
    // eligible score.
    template <typename Visit>
    void forEachCandidate(const IndexSet& columnAligned, Visit visit) const
    {
        for (int i = 0; i < sides.rows; ++i)
            for (int j = 0; j < sides.columns; ++j)
                if (!rowAligned[i] && !columnAligned.contains(j) && isRaised(i, j) && isEligible(score(i, j)))
                    visit(i, j, score(i, j));
    }
};

struct Expected {
    bool any = false;
    double largest = 0;
    int row = -1, column = -1;
};

// With `floor` a score found elsewhere, or MaxTree::none.
Expected plainWinner(const PlainScores& plain, const IndexSet& columnAligned, double floor)
{
    Expected expected;
    expected.any = floor != MaxTree::none;
    expected.largest = floor;
    plain.forEachCandidate(columnAligned, [&](int, int, double score) {
        if (!expected.any || score > expected.largest)
            expected.largest = score;
        expected.any = true;
    });
    if (!expected.any)
        return expected;
    const ScanRule rule = ScanRule::forMaximum(expected.largest);
    plain.forEachCandidate(columnAligned, [&](int row, int, double score) {
        if (rule.accepts(score) && (expected.row < 0 || rule.highestWins()))
            expected.row = row;
    });
    plain.forEachCandidate(columnAligned, [&](int row, int column, double score) {
        if (row == expected.row && rule.accepts(score) && (expected.column < 0 || rule.highestWins()))
            expected.column = column;
    });
    return expected;
}

// A floor for the search as the importance-only side would give it: none,
// or one of the free pairs' scores, the largest of them or next to it, so
// that it ties, narrows with or exceeds the raised maximum.
double randomFloor(const PlainScores& plain, const IndexSet& columnAligned, std::mt19937& random)
{
    std::vector<double> scores;
    plain.forEachCandidate(columnAligned, [&](int, int, double score) { scores.push_back(score); });
    if (scores.empty() || random() % 2 == 0)
        return MaxTree::none;
    const double largest = *std::max_element(scores.begin(), scores.end());
    switch (random() % 4) {
    case 0:
        return largest;
    case 1:
        return std::nextafter(largest, largest + 1);
    case 2:
        return std::nextafter(largest, largest - 1);
    default:
        return scores[random() % scores.size()];
    }
}

// Drives the structure as the aligner does: a seed's row and column are
// aligned, then the free rows chosen get one boost on the seed column's
// free neighbours. After every seed the maximum, the winning row and its
// winning column equal those of a plain recount of every pair, half the
// time with a floor from outside that ties, narrows with or exceeds the
// raised maximum. Half the seeds are the winner itself, half are chosen at
// random, so rows are also dropped and columns aligned out of the
// structure's order.
TEST(RaisedScoresTest, FindsThePlainWinnerAfterManyBoostsAndAlignments)
{
    struct Case {
        int rows, columns, edges;
        double alpha;
        float boost;
        bool nearTies = false;
    };
    // The empty sides, one node each, then sides small and dense enough for
    // tables, kept-aside scores and scores that round down to float; last,
    // many rows over few columns, so that equal bests lie in many blocks of
    // rows and the tree over those blocks is three layers deep.
    const Case cases[] = {{0, 0, 0, 0.5, 0.1f},   {1, 1, 1, 1.0, 0.1f},    {1, 1, 0, 0.0, 0.1f},
                          {6, 8, 20, 1.0, 1.0f / 3}, {30, 40, 400, 1.0, 0.1f}, {30, 40, 400, 0.5, 1.0f / 3},
                          {40, 30, 300, 0.0, 0.7f},  {40, 50, 600, -0.5, 0.2f}, {25, 25, 250, 1.0, 0.0f},
                          {90, 80, 2000, 1.0, 0.1f}, {90, 80, 2000, 0.5, 1.0f / 3}, {90, 60, 1500, -0.5, 0.2f},
                          {60, 60, 900, 0.3, 0.1f},   {60, 60, 900, 0.7, 1.0f / 3},
                          {40, 40, 500, 1.0, 0.1f, true}, {90, 60, 1500, 1.0, 0.1f, true},
                          {601, 30, 200, 1.0, 0.1f},      {523, 20, 150, 1.0, 0.1f, true}};
    std::mt19937 random(23);
    for (const Case& c : cases) {
        // A winner below a row's best but narrowing with it is rare even
        // among near ties, so those sides get many more rounds.
        for (int round = 0; round < (c.nearTies ? 40 : 4); ++round) {
            SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns << " alpha " << c.alpha << " round "
                                            << round);
            const RandomSides sides(c.rows, c.columns, c.edges, c.nearTies, random);
            const PairScorer scorer{&sides.importance1, &sides.importance2, &sides.similarity, c.alpha, c.boost};
            RaisedScores raised(c.rows, scorer, sides.columnNeighbours);
            PlainScores plain(sides, scorer);
            IndexSet columnAligned(c.columns);
            for (int i = 0; i < c.rows; ++i)
                if (!sides.similarity.row(i).empty())
                    raised.rebuild(i, columnAligned);
            std::vector<int> freeRows, freeColumns;
            for (;;) {
                const double floor = randomFloor(plain, columnAligned, random);
                const Expected expected = plainWinner(plain, columnAligned, floor);
                const RaisedScores::Lead lead = raised.lead(floor, columnAligned);
                ASSERT_EQ(lead.largest != MaxTree::none, expected.any);
                ASSERT_EQ(lead.row, expected.row);
                int seedRow = -1, seedColumn = -1;
                if (expected.any) {
                    ASSERT_EQ(lead.largest, expected.largest);
                }
                if (lead.row >= 0) {
                    const ScanRule rule = ScanRule::forMaximum(lead.largest);
                    ASSERT_EQ(raised.extremeColumn(lead.row, rule, rule.highestWins(), columnAligned),
                              expected.column);
                    seedRow = lead.row;
                    seedColumn = expected.column;
                }
                freeRows.clear();
                for (int i = 0; i < c.rows; ++i)
                    if (!plain.rowAligned[i])
                        freeRows.push_back(i);
                std::vector<int> columnsLeft;
                for (int j = 0; j < c.columns; ++j)
                    if (!columnAligned.contains(j))
                        columnsLeft.push_back(j);
                if (freeRows.empty() || columnsLeft.empty())
                    break;
                if (seedRow < 0 || random() % 2 == 0) {
                    seedRow = freeRows[random() % freeRows.size()];
                    seedColumn = columnsLeft[random() % columnsLeft.size()];
                }
                plain.rowAligned[seedRow] = true;
                raised.dropRow(seedRow);
                columnAligned.insert(seedColumn);
                freeRows.erase(std::find(freeRows.begin(), freeRows.end(), seedRow));
                // Now and then another pair is aligned with no boost, as
                // leaves are paired beside a seed.
                if (random() % 4 == 0 && !freeRows.empty()) {
                    const std::size_t place = random() % freeRows.size();
                    const int leafColumn = columnsLeft[random() % columnsLeft.size()];
                    plain.rowAligned[freeRows[place]] = true;
                    raised.dropRow(freeRows[place]);
                    freeRows.erase(freeRows.begin() + static_cast<std::ptrdiff_t>(place));
                    if (!columnAligned.contains(leafColumn))
                        columnAligned.insert(leafColumn);
                }

                freeColumns.clear();
                for (int j : sides.neighbours2[static_cast<std::size_t>(seedColumn)])
                    if (!columnAligned.contains(j))
                        freeColumns.push_back(j);
                if (freeColumns.empty())
                    continue;
                raised.addSeedColumn(seedColumn, freeColumns);
                for (int i : freeRows) {
                    if (random() % 3 == 0)
                        continue;
                    raised.raise(i, seedColumn, freeColumns, columnAligned);
                    for (int j : freeColumns)
                        ++plain.boosts[i][j];
                }
            }
        }
    }
}

}  // namespace
