#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "MaxTree.h"
#include "ScanRule.h"
#include "ScoreTable.h"

// The pair scores that differ from what the two importances alone give:
// pairs with a listed similarity and pairs raised by a neighbour boost. Only
// rows of free g1 nodes are kept; a row is released when its node is
// aligned, and entries of aligned g2 nodes are dropped whenever a row is
// rebuilt.
//
// Each row keeps its few highest eligible scores, and a bound that every
// other eligible score of the row stays at or below. Scores only rise, so
// both are kept exact by the boosts themselves; an aligned column merely
// leaves a stale entry among the few. A MaxTree over the rows' bests finds
// the rows that can hold the winner; a row whose best column was aligned is
// settled from its few when they suffice and rescanned only when they don't.
// Memory: 12 bytes per slot of each row's table (about 1.4 to 2.9 slots
// per entry) and O(n1) beside.
class RaisedScores {
public:
    RaisedScores() = default;
    explicit RaisedScores(int rowCount);

    // Stores a score; the row's best is brought up to date by `rebuild`.
    void store(int row, int column, double score);
    void rebuild(int row, const std::vector<char>& columnAligned, std::size_t room = 0);

    // Adds `boost` to the row's score of each column; a column the row does
    // not hold yet starts from `unraised(column)`. A row that would have to
    // grow first sheds its aligned columns.
    template <typename Unraised>
    void raise(int row, const std::vector<int>& columns, float boost, const Unraised& unraised,
               const std::vector<char>& columnAligned)
    {
        Row& r = rows[row];
        if (!r.scores.hasRoomFor(columns.size()))
            shedAlignedColumns(row, columnAligned, columns.size());
        bool created;
        const std::size_t ahead = 8;
        for (std::size_t k = 0; k < columns.size() && k < ahead; ++k)
            r.scores.prefetch(static_cast<std::uint32_t>(columns[k]));
        for (std::size_t k = 0; k < columns.size(); ++k) {
            // The columns are known in advance, so their slots are fetched a
            // few steps ahead: the table is larger than the caches.
            if (k + ahead < columns.size())
                r.scores.prefetch(static_cast<std::uint32_t>(columns[k + ahead]));
            const int column = columns[k];
            ScoreTable::Slot& slot = r.scores.insert(static_cast<std::uint32_t>(column), 0.0, created);
            const double before = created ? unraised(column) : slot.score();
            const double after = static_cast<double>(boost) + before;
            slot.setScore(after);
            r.offer(column, after);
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
    static constexpr int kept = 8;

    // The top has a fixed number of places; an empty one holds column -1
    // and no score.
    struct Row {
        ScoreTable scores;
        std::array<int, kept> topColumn;
        std::array<double, kept> topScore;
        int lowest = 0;                      // place of the lowest score in the top
        double othersBound = MaxTree::none;  // no eligible score outside the top exceeds this

        Row() { clearTop(); }
        void offer(int column, double score);
        void clearTop();
        void findLowest();
        double topBest() const;
        int topBestPlace() const;
    };

    bool isStale(int row, const std::vector<char>& columnAligned) const;
    void shedAlignedColumns(int row, const std::vector<char>& columnAligned, std::size_t room);
    void settle(int row, const std::vector<char>& columnAligned);

    std::vector<Row> rows;
    MaxTree bests;
};
