/*
 * Keeps one table of scores per row and, in a `MaxTree`, the best score of each row, so that the
 * highest pair is found without scanning every table. Entries whose column has since been aligned
 * stay in the tables, so a row's best can be out of date. The queries settle this lazily: they
 * take the row the tree offers, rebuild it if it is stale and ask again. `store` leaves the best
 * untouched, so a row needs `refresh` after its stores.
 */
#include "RaisedScores.h"

RaisedScores::RaisedScores(int rowCount) : rows(rowCount), bests(rowCount) {}

void RaisedScores::store(int row, int column, double score)
{
    *rows[row].scores.insert(static_cast<std::uint32_t>(column), score).first = score;
}

// The comparison is strict, so among equal scores the column visited first is kept. A row with no
// eligible score ends with `none` and column -1, and the tree learns of that too.
void RaisedScores::refresh(int row)
{
    Row& r = rows[row];
    r.best = MaxTree::none;
    r.bestColumn = -1;
    r.scores.forEach([&r](std::uint32_t column, double score) {
        if (isEligible(score) && score > r.best) {
            r.best = score;
            r.bestColumn = static_cast<int>(column);
        }
    });
    bests.set(row, r.best);
}

void RaisedScores::dropRow(int row)
{
    rows[row].scores.release();
    rows[row].best = MaxTree::none;
    rows[row].bestColumn = -1;
    bests.set(row, MaxTree::none);
}

// Rebuilds the row without its aligned columns, with room for `room` more
// entries, and finds its true best.
void RaisedScores::reexamine(int row, const std::vector<char>& columnAligned, std::size_t room)
{
    Row& r = rows[row];
    OpenHashMap<std::uint32_t, double> kept;
    std::size_t freeEntries = 0;
    r.scores.forEach([&](std::uint32_t column, double) { freeEntries += columnAligned[column] ? 0 : 1; });
    // Counting the kept entries first lets the new table be sized once instead of growing while it
    // is filled.
    kept.reserve(freeEntries + room);
    r.scores.forEach([&](std::uint32_t column, double score) {
        if (!columnAligned[column])
            kept.insert(column, score);
    });
    r.scores = std::move(kept);
    refresh(row);
}

bool RaisedScores::maximum(const std::vector<char>& columnAligned, double& value)
{
    for (;;) {
        const double top = bests.maximum();
        if (top == MaxTree::none)
            return false;
        // `top` is the maximum, so `>=` accepts just the rows that tie with it.
        const int row = bests.lowest([top](double best) { return best >= top; });
        if (!isStale(row, columnAligned)) {
            value = top;
            return true;
        }
        // The rebuild can lower this row's best, so the search starts again from the tree.
        reexamine(row, columnAligned);
    }
}

int RaisedScores::extremeRow(const ScanRule& rule, bool highest, const std::vector<char>& columnAligned)
{
    const auto accepts = [&rule](double best) { return rule.accepts(best); };
    for (;;) {
        const int row = highest ? bests.highest(accepts) : bests.lowest(accepts);
        if (row < 0 || !isStale(row, columnAligned))
            return row;
        reexamine(row, columnAligned);
    }
}

int RaisedScores::extremeColumn(int row, const ScanRule& rule, bool highest,
                                const std::vector<char>& columnAligned) const
{
    int chosen = -1;
    rows[row].scores.forEach([&](std::uint32_t key, double score) {
        const int column = static_cast<int>(key);
        // Aligned columns are skipped here as well, since a row that is not stale may still hold
        // some.
        if (columnAligned[column] || !rule.accepts(score))
            return;
        if (chosen < 0 || (highest ? column > chosen : column < chosen))
            chosen = column;
    });
    return chosen;
}
