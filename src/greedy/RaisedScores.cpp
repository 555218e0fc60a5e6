#include "RaisedScores.h"

RaisedScores::RaisedScores(int rowCount, const PairScorer& scorer) : rows(rowCount), bests(rowCount), scorer(scorer) {}

void RaisedScores::Row::clearTop()
{
    topColumn.fill(-1);
    topScore.fill(MaxTree::none);
    lowest = 0;
    othersBound = MaxTree::none;
}

void RaisedScores::Row::findLowest()
{
    lowest = 0;
    for (int k = 1; k < topSize; ++k)
        if (topScore[k] < topScore[lowest])
            lowest = k;
}

// Keeps the top exact under a rising score: the column's entry is updated,
// or it enters in place of the lowest, whose score then bounds the others.
// Every score in the top stays at or above the bound, and scores only rise,
// so a score below the bound is neither in the top nor news to the bound.
void RaisedScores::Row::offer(int column, double score)
{
    if (!isEligible(score) || score < othersBound)
        return;
    int place = -1;
    for (int k = 0; k < topSize; ++k)
        if (topColumn[k] == column)
            place = k;
    if (place >= 0) {
        topScore[place] = score;
        if (place == lowest)
            findLowest();
    } else if (score > topScore[lowest]) {
        if (topScore[lowest] > othersBound)
            othersBound = topScore[lowest];
        topColumn[lowest] = column;
        topScore[lowest] = score;
        findLowest();
    } else {
        othersBound = score;
    }
}

double RaisedScores::Row::topBest() const
{
    return topScore[topBestPlace()];
}

int RaisedScores::Row::topBestPlace() const
{
    int best = 0;
    for (int k = 1; k < topSize; ++k)
        if (topScore[k] > topScore[best])
            best = k;
    return best;
}

void RaisedScores::storeListed(int row, int column)
{
    *rows[row].scores.insert(static_cast<std::uint32_t>(column), 0).first |= PairScorer::listedFlag;
}

// Rebuilds the row without its aligned columns, with room for `room` more
// entries, and chooses its top afresh.
void RaisedScores::rebuild(int row, const std::vector<char>& columnAligned, std::size_t room)
{
    shedAlignedColumns(row, columnAligned, room);
    Row& r = rows[row];
    r.clearTop();
    r.scores.forEach([&](std::uint32_t column, std::uint32_t tally) {
        r.offer(static_cast<int>(column), scoreOf(r, row, column, tally));
    });
    bests.set(row, r.topBest());
}

// Makes room for `room` more entries and drops those of aligned columns on
// the way; the top and its bound stay valid, as no free score changed.
void RaisedScores::shedAlignedColumns(int row, const std::vector<char>& columnAligned, std::size_t room)
{
    Row& r = rows[row];
    shedScratch.clear();
    std::unique_ptr<OpenHashMap<std::uint32_t, double>> keptRemaining;
    r.scores.forEach([&](std::uint32_t column, std::uint32_t tally) {
        if (columnAligned[column])
            return;
        shedScratch.push_back({column, tally});
        if (!(tally & PairScorer::asideFlag))
            return;
        if (!keptRemaining)
            keptRemaining = std::make_unique<OpenHashMap<std::uint32_t, double>>();
        keptRemaining->insert(column, *r.keptScores->find(column));
    });
    // Reinserted in the order they were met, into a table sized as a new one
    // would be: the same slots, so the same order for every later walk.
    r.scores.clearFor(shedScratch.size() + room);
    for (const auto& [column, tally] : shedScratch)
        r.scores.insert(column, tally);
    r.keptScores = std::move(keptRemaining);
}

void RaisedScores::dropRow(int row)
{
    rows[row].scores.release();
    rows[row].keptScores.reset();
    rows[row].clearTop();
    bests.set(row, MaxTree::none);
}

bool RaisedScores::isStale(int row, const std::vector<char>& columnAligned) const
{
    const Row& r = rows[row];
    const int column = r.topColumn[r.topBestPlace()];
    return column >= 0 && columnAligned[column];
}

// Drops aligned columns from the top; when the free ones left there no
// longer reach the bound on the others, the whole row is rescanned.
void RaisedScores::settle(int row, const std::vector<char>& columnAligned)
{
    Row& r = rows[row];
    for (int k = 0; k < topSize; ++k)
        if (r.topColumn[k] >= 0 && columnAligned[r.topColumn[k]]) {
            r.topColumn[k] = -1;
            r.topScore[k] = MaxTree::none;
        }
    r.findLowest();
    const int best = r.topBestPlace();
    if (r.topColumn[best] < 0 || r.topScore[best] < r.othersBound)
        rebuild(row, columnAligned);
    else
        bests.set(row, r.topScore[best]);
}

bool RaisedScores::maximum(const std::vector<char>& columnAligned, double& value)
{
    for (;;) {
        const double top = bests.maximum();
        if (top == MaxTree::none)
            return false;
        const int row = bests.lowest([top](double best) { return best >= top; });
        if (!isStale(row, columnAligned)) {
            value = top;
            return true;
        }
        settle(row, columnAligned);
    }
}

int RaisedScores::extremeRow(const ScanRule& rule, bool highest, const std::vector<char>& columnAligned)
{
    const auto accepts = [&rule](double best) { return rule.accepts(best); };
    for (;;) {
        const int row = highest ? bests.highest(accepts) : bests.lowest(accepts);
        if (row < 0 || !isStale(row, columnAligned))
            return row;
        settle(row, columnAligned);
    }
}

int RaisedScores::extremeColumn(int row, const ScanRule& rule, bool highest,
                                const std::vector<char>& columnAligned) const
{
    int chosen = -1;
    const auto consider = [&](int column, double score) {
        if (columnAligned[column] || !rule.accepts(score))
            return;
        if (chosen < 0 || (highest ? column > chosen : column < chosen))
            chosen = column;
    };
    const Row& r = rows[row];
    // Scores outside the top never exceed the bound, so when the rule turns
    // the bound down every accepted score is in the top.
    if (!rule.accepts(r.othersBound)) {
        for (int k = 0; k < topSize; ++k)
            if (r.topColumn[k] >= 0)
                consider(r.topColumn[k], r.topScore[k]);
        return chosen;
    }
    r.scores.forEach([&](std::uint32_t column, std::uint32_t tally) {
        consider(static_cast<int>(column), scoreOf(r, row, column, tally));
    });
    return chosen;
}
