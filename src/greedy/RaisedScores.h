#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "MaxTree.h"
#include "OpenHashMap.h"
#include "ScanRule.h"
#include "SparseSimilarity.h"

// Recomputes a raised pair's exact score: its score from importances and
// similarity, then the boost added once per boost it has had, each addition
// rounded on its own, just as the running score was built.
struct PairScorer {
    const std::vector<float>* importance1 = nullptr;
    const std::vector<float>* importance2 = nullptr;
    const SparseSimilarity* similarity = nullptr;
    double alpha = 0;
    float boost = 0;

    // A tally is the number of boosts and two flags.
    static constexpr std::uint32_t listedFlag = 0x80000000u;  // the pair has a similarity
    static constexpr std::uint32_t asideFlag = 0x40000000u;    // the score itself is kept aside
    static constexpr std::uint32_t boostMask = 0x3FFFFFFFu;

    double score(int row, int column, std::uint32_t tally) const
    {
        const float s = (tally & listedFlag) ? similarity->at(row, column) : 0.0f;
        return boosted(pairScore((*importance1)[row], (*importance2)[column], s, alpha), tally & boostMask);
    }
    double boosted(double value, std::uint32_t times) const
    {
        for (; times > 0; --times)
            value = static_cast<double>(boost) + value;
        return value;
    }
};

// The pairs whose scores differ from what the two importances alone give:
// pairs with a listed similarity and pairs raised by a neighbour boost. Only
// rows of free g1 nodes are kept; a row is released when its node is
// aligned, and entries of aligned g2 nodes are dropped whenever a row is
// rebuilt. A pair is stored as its number of boosts, not as its score: the
// boosts of one pair are few (19 at most on the largest interactomes), so
// recomputing costs little and the tables stay small. A pair boosted often
// (dense graphs) has its score kept aside once recomputing would cost more
// than a look-up, so no boost costs more than a bounded number of steps.
//
// Each row keeps its few highest eligible scores, and a bound that every
// other eligible score of the row stays at or below. Scores only rise, so
// both are kept exact by the boosts themselves; an aligned column merely
// leaves a stale entry among the few. A MaxTree over the rows' bests finds
// the rows that can hold the winner; a row whose best column was aligned is
// settled from its few when they suffice and rescanned only when they don't.
// Memory: 8 bytes per slot of each row's table (about 1.2 to 2.4 slots per
// entry), 16 per slot for the few scores kept aside, and O(n1) beside.
class RaisedScores {
public:
    RaisedScores() = default;
    RaisedScores(int rowCount, const PairScorer& scorer);

    // Marks a pair with a listed similarity; the row's best is brought up to
    // date by `rebuild`.
    void storeListed(int row, int column);
    void rebuild(int row, const std::vector<char>& columnAligned, std::size_t room = 0);

    // Gives each of the columns one more boost in the row. A row that would
    // have to grow first sheds its aligned columns.
    void raise(int row, const std::vector<int>& columns, const std::vector<char>& columnAligned)
    {
        Row& r = rows[row];
        if (!r.scores.hasRoomFor(columns.size()))
            shedAlignedColumns(row, columnAligned, columns.size());
        const std::size_t ahead = 8;
        for (std::size_t k = 0; k < columns.size() && k < ahead; ++k)
            r.scores.prefetch(static_cast<std::uint32_t>(columns[k]));
        for (std::size_t k = 0; k < columns.size(); ++k) {
            // The columns are known in advance, so their slots are fetched a
            // few steps ahead: the table is larger than the caches.
            if (k + ahead < columns.size())
                r.scores.prefetch(static_cast<std::uint32_t>(columns[k + ahead]));
            const int column = columns[k];
            std::uint32_t& tally = *r.scores.insert(static_cast<std::uint32_t>(column), 0).first;
            r.offer(column, boostOnce(r, row, column, tally));
        }
        bests.set(row, r.topBest());
    }

    void dropRow(int row);

    // The largest eligible score of a free pair, or false when there is none.
    bool maximum(const std::vector<char>& columnAligned, double& value);
    // The lowest or highest row holding a score the rule accepts, or -1.
    int extremeRow(const ScanRule& rule, bool highest, const std::vector<char>& columnAligned);
    // The lowest or highest free column of `row` whose score the rule
    // accepts; the row must just have been found by extremeRow.
    int extremeColumn(int row, const ScanRule& rule, bool highest, const std::vector<char>& columnAligned) const;

private:
    static constexpr int topSize = 8;

    // The top has a fixed number of places; an empty one holds column -1
    // and no score.
    struct Row {
        OpenHashMap<std::uint32_t, std::uint32_t> scores;  // column to tally
        // Made on the first score kept aside; most rows never need one.
        std::unique_ptr<OpenHashMap<std::uint32_t, double>> keptScores;
        std::array<int, topSize> topColumn;
        std::array<double, topSize> topScore;
        int lowest = 0;                      // place of the lowest score in the top
        double othersBound = MaxTree::none;  // no eligible score outside the top exceeds this

        Row() { clearTop(); }
        void offer(int column, double score);
        void clearTop();
        void findLowest();
        double topBest() const;
        int topBestPlace() const;
    };

    static constexpr std::uint32_t keepAsideFrom = 12;

    double boostOnce(Row& r, int row, int column, std::uint32_t& tally)
    {
        if (tally & PairScorer::asideFlag) {
            double& score = *r.keptScores->find(static_cast<std::uint32_t>(column));
            score = static_cast<double>(scorer.boost) + score;
            return score;
        }
        ++tally;
        const double score = scorer.score(row, column, tally);
        if ((tally & PairScorer::boostMask) >= keepAsideFrom) {
            tally |= PairScorer::asideFlag;
            if (!r.keptScores)
                r.keptScores = std::make_unique<OpenHashMap<std::uint32_t, double>>();
            *r.keptScores->insert(static_cast<std::uint32_t>(column), score).first = score;
        }
        return score;
    }
    double scoreOf(const Row& r, int row, std::uint32_t column, std::uint32_t tally) const
    {
        return (tally & PairScorer::asideFlag) ? *r.keptScores->find(column) : scorer.score(row, static_cast<int>(column), tally);
    }
    bool isStale(int row, const std::vector<char>& columnAligned) const;
    void shedAlignedColumns(int row, const std::vector<char>& columnAligned, std::size_t room);
    void settle(int row, const std::vector<char>& columnAligned);

    std::vector<Row> rows;
    // The free entries of the row being shed, reused from row to row.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> shedScratch;
    MaxTree bests;
    PairScorer scorer;
};
