#pragma once

#include <cstdint>
#include <vector>

#include "MaxTree.h"
#include "OpenHashMap.h"
#include "ScanRule.h"

// The pair scores that differ from what the two importances alone give:
// pairs with a listed similarity and pairs raised by a neighbour boost. Only
// rows of free g1 nodes are kept; a row is released when its node is
// aligned, and entries of aligned g2 nodes are dropped whenever a row is
// re-examined. Each row remembers its best eligible score, which may be
// stale (too high) once that score's column is aligned; a MaxTree over the
// rows' bests finds the rows that can hold the winner, and stale rows are
// re-examined only when they surface there.
// Memory: 12 bytes per slot of each row's hash map (about 1.4 to 2.9 slots
// per entry) and O(n1) beside.
class RaisedScores {
public:
    RaisedScores() = default;
    explicit RaisedScores(int rowCount);

    // Stores a score; the row's best is brought up to date by `refresh`.
    void store(int row, int column, double score);
    void refresh(int row);

    // Adds `boost` to the row's score of each column; a column the row does
    // not hold yet starts from `unraised(column)`. A row that would have to
    // grow first sheds its aligned columns.
    template <typename Unraised>
    void raise(int row, const std::vector<int>& columns, float boost, const Unraised& unraised,
               const std::vector<char>& columnAligned)
    {
        Row& r = rows[row];
        if (!r.scores.hasRoomFor(columns.size()))
            reexamine(row, columnAligned, columns.size());
        for (int column : columns) {
            const auto slot = r.scores.insert(static_cast<std::uint32_t>(column), 0.0);
            if (slot.second)
                *slot.first = unraised(column);
            *slot.first = static_cast<double>(boost) + *slot.first;
            const double score = *slot.first;
            if (isEligible(score) && score > r.best) {
                r.best = score;
                r.bestColumn = column;
            }
        }
        bests.set(row, r.best);
    }

    void dropRow(int row);

    // The largest eligible score of a free pair, or false when there is none.
    bool maximum(const std::vector<char>& columnAligned, double& value);
    // The lowest or highest row holding a score the rule accepts, or -1.
    int extremeRow(const ScanRule& rule, bool highest, const std::vector<char>& columnAligned);
    // The lowest or highest free column of `row` whose score the rule accepts.
    int extremeColumn(int row, const ScanRule& rule, bool highest, const std::vector<char>& columnAligned) const;

    const double* find(int row, int column) const
    {
        return rows[row].scores.find(static_cast<std::uint32_t>(column));
    }

private:
    struct Row {
        OpenHashMap<std::uint32_t, double> scores;
        double best = MaxTree::none;
        int bestColumn = -1;
    };

    bool isStale(int row, const std::vector<char>& columnAligned) const
    {
        return rows[row].bestColumn >= 0 && columnAligned[rows[row].bestColumn];
    }
    void reexamine(int row, const std::vector<char>& columnAligned, std::size_t room = 0);

    std::vector<Row> rows;
    MaxTree bests;
};
