#include "RaisedScores.h"

#include <algorithm>
#include <limits>

#include "BranchFreeSearch.h"

namespace {

int columnOf(const SparseSimilarity::Entry& entry)
{
    return entry.column;
}

int columnOf(const FreeNeighbourRows::Entry& entry)
{
    return entry.column;
}

// Calls `step(k, element, shared)` for pairs of a place k of `columns` and
// an element of `list`, both ascending, as one merge meets them: for every
// place k whose column `list` holds too, once with that element and
// `shared` true, and for others with `shared` false. The merge takes no
// branch on the columns it compares: which list steps next is as good as
// random, and on the 200,000-node duplication pair a wrong guess per step
// cost more than the steps the merge makes.
template <typename List, typename Step>
void mergeWithColumns(const List& list, const std::vector<int>& columns, Step step)
{
    auto at = list.begin();
    const auto end = list.end();
    std::size_t k = 0;
    while (at != end && k < columns.size()) {
        const int listed = columnOf(*at), column = columns[k];
        step(k, *at, listed == column);
        at += listed <= column;
        k += column <= listed;
    }
}

// Calls `shared(k, element)` for each place k of `columns` whose column
// `list` holds too; both ascend, so one merge finds them. The inner loop
// skips the list's elements below a column, a branch guessed right while
// the list is much longer than the columns.
template <typename List, typename Shared>
void forEachShared(const List& list, const std::vector<int>& columns, Shared shared)
{
    auto at = list.begin();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        while (at != list.end() && columnOf(*at) < columns[k])
            ++at;
        if (at == list.end())
            return;
        if (columnOf(*at) == columns[k])
            shared(k, *at);
    }
}

}  // namespace

RaisedScores::RaisedScores(int rowCount, const PairScorer& scorer, const AdjacencyRows& columnNeighbours)
    : rows((static_cast<std::size_t>(std::max(rowCount, 0)) + rowsPerBlock - 1) / rowsPerBlock * rowsPerBlock),
      blockBests(static_cast<int>(rows.size() / rowsPerBlock)),
      scorer(scorer),
      columnNeighbours(columnNeighbours),
      seedNeighbours(columnNeighbours.size(), columnNeighbours.size() == 0 ? 0 : columnNeighbours.starts().back()),
      anyListed(scorer.similarity->rowCount() > 0 &&
                scorer.similarity->row(0).begin() != scorer.similarity->row(scorer.similarity->rowCount() - 1).end())
{
    if (!anyListed)
        return;
    listedBase = scorer.similarity->row(0).begin();
    const int listedRows = scorer.similarity->rowCount();
    const auto offsetOf = [this](const SparseSimilarity::Entry* at) {
        return static_cast<std::size_t>(at - listedBase);
    };
    // Past 2^32 listed pairs the offsets would not fit; the similarity's own
    // are read then, at the cost of a wait that could not be fetched ahead.
    if (offsetOf(scorer.similarity->row(listedRows - 1).end()) > std::numeric_limits<std::uint32_t>::max())
        return;
    listedStart.resize(static_cast<std::size_t>(listedRows) + 1);
    for (int i = 0; i < listedRows; ++i)
        listedStart[static_cast<std::size_t>(i)] =
            static_cast<std::uint32_t>(offsetOf(scorer.similarity->row(i).begin()));
    listedStart[static_cast<std::size_t>(listedRows)] =
        static_cast<std::uint32_t>(offsetOf(scorer.similarity->row(listedRows - 1).end()));
}

SparseSimilarity::Row RaisedScores::listedRow(int row) const
{
    if (!anyListed)
        return SparseSimilarity::Row(nullptr, nullptr);
    if (listedStart.empty())
        return scorer.similarity->row(row);
    const std::size_t i = static_cast<std::size_t>(row);
    return SparseSimilarity::Row(listedBase + listedStart[i], listedBase + listedStart[i + 1]);
}

void RaisedScores::Row::clearTop()
{
    topColumn.fill(-1);
    topScore.fill(MaxTree::none);
    lowest = 0;
    othersBound = MaxTree::none;
}

// Searched in a local: the place is a byte, which the compiler would
// otherwise write back at every step, as a byte may alias the scores.
void RaisedScores::Row::findLowest()
{
    int place = 0;
    for (int k = 1; k < topSize; ++k)
        if (topScore[k] < topScore[place])
            place = k;
    lowest = static_cast<std::uint8_t>(place);
}

// Keeps the top exact under a rising score: the column's entry is updated,
// or it enters in place of the lowest, whose score then bounds the others.
// Every score in the top stays at or above the bound, and scores only rise,
// so a score below the bound is neither in the top nor news to the bound.
void RaisedScores::Row::enter(int column, double score)
{
    int place = -1;
    for (int k = 0; k < topSize; ++k)
        if (topColumn[k] == column)
            place = k;
    if (place >= 0) {
        topScore[place] = score;
        if (place == lowest)
            findLowest();
    } else {
        enterAbsent(column, score);
    }
}

void RaisedScores::Row::enterAbsent(int column, double score)
{
    if (score > topScore[lowest]) {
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

// Visits each free entry of a row without a table with its column's
// importance, its tally (its listed flag and the number of the row's seed
// columns it neighbours) and its similarity. Every list met ascends, so the
// entries are merged list by list, each read in order: a tally by column
// would wait on memory at random for every entry. The last merge is
// visited as it goes, never stored.
template <typename Visit>
void RaisedScores::forEachSeededEntry(int row, const IndexSet& columnAligned, Visit visit)
{
    const Row& r = rows[row];
    // The seed columns' rows lie anywhere and are merged one after the
    // other; fetching where all of them lie, then their first entries, lets
    // the waits overlap instead of each merge waiting on its own.
    for (int k = 0; k < r.seedCount; ++k)
        seedNeighbours.prefetch(static_cast<std::size_t>(r.seeds[k]));
    for (int k = 0; k < r.seedCount; ++k)
        seedNeighbours.prefetchRow(static_cast<std::size_t>(r.seeds[k]));
    if (r.seedCount <= 1) {
        visitOneSeedEntries(row, columnAligned, visit);
        return;
    }
    const SparseSimilarity::Row listed = listedRow(row);
    std::size_t count = 0;
    if (seededEntries.size() < listed.size())
        seededEntries.resize(listed.size());
    for (const SparseSimilarity::Entry& entry : listed)
        if (!columnAligned.contains(entry.column))
            seededEntries[count++] = {entry.column, (*scorer.importance2)[static_cast<std::size_t>(entry.column)],
                                      entry.value, PairScorer::listedFlag};
    for (int k = 0; k + 1 < r.seedCount; ++k) {
        const std::size_t most = count + seedNeighbours[static_cast<std::size_t>(r.seeds[k])].size();
        if (mergedEntries.size() < most)
            mergedEntries.resize(most);
        SeededEntry* out = mergedEntries.data();
        mergeSeedNeighbours(r.seeds[k], columnAligned, seededEntries.data(), seededEntries.data() + count,
                            [&out](const SeededEntry& entry) {
                                *out++ = entry;
                                return true;
                            });
        count = static_cast<std::size_t>(out - mergedEntries.data());
        seededEntries.swap(mergedEntries);
    }
    mergeSeedNeighbours(r.seeds[r.seedCount - 1], columnAligned, seededEntries.data(), seededEntries.data() + count,
                        [&visit](const SeededEntry& entry) {
                            return visit(entry.column, entry.importance, entry.tally, entry.similarity);
                        });
}

// Merges the seed column's free neighbours, each one more boost, into the
// entries from `first` to `last`, and passes on the result in order until
// `emit` returns false.
template <typename Emit>
void RaisedScores::mergeSeedNeighbours(int seed, const IndexSet& columnAligned, const SeededEntry* first,
                                       const SeededEntry* last, Emit emit)
{
    const bool toTheEnd =
        seedNeighbours.walkFree(static_cast<std::size_t>(seed), columnAligned, [&](FreeNeighbourRows::Entry neighbour) {
            for (; first != last && first->column < neighbour.column; ++first)
                if (!emit(*first))
                    return false;
            if (first != last && first->column == neighbour.column) {
                SeededEntry raised = *first++;
                ++raised.tally;
                return emit(raised);
            }
            return emit(SeededEntry{neighbour.column, neighbour.importance, 0.0f, 1});
        });
    if (!toTheEnd)
        return;
    for (; first != last; ++first)
        if (!emit(*first))
            return;
}

// The entries of a row with at most one seed column: its listed pairs and
// the seed's free neighbours, two ascending lists merged, the scratch
// spared.
template <typename Visit>
void RaisedScores::visitOneSeedEntries(int row, const IndexSet& columnAligned, Visit visit)
{
    const Row& r = rows[row];
    const SparseSimilarity::Row listed = listedRow(row);
    auto entry = listed.begin();
    // Whether every listed pair below `bound` was visited without a stop.
    const auto visitListedBelow = [&](int bound) {
        for (; entry != listed.end() && entry->column < bound; ++entry)
            if (!columnAligned.contains(entry->column) &&
                !visit(entry->column, (*scorer.importance2)[static_cast<std::size_t>(entry->column)],
                       PairScorer::listedFlag, entry->value))
                return false;
        return true;
    };
    if (r.seedCount == 1 && !seedNeighbours.walkFree(static_cast<std::size_t>(r.seeds[0]), columnAligned,
                                                     [&](FreeNeighbourRows::Entry neighbour) {
                                                         if (!visitListedBelow(neighbour.column))
                                                             return false;
                                                         std::uint32_t tally = 1;
                                                         float pairSimilarity = 0.0f;
                                                         if (entry != listed.end() &&
                                                             entry->column == neighbour.column) {
                                                             tally |= PairScorer::listedFlag;
                                                             pairSimilarity = entry->value;
                                                             ++entry;
                                                         }
                                                         return visit(neighbour.column, neighbour.importance, tally,
                                                                      pairSimilarity);
                                                     }))
        return;
    visitListedBelow(std::numeric_limits<int>::max());
}

// Visits the row's entries with their scores: the free ones, and in a table
// also those of aligned columns not shed yet. A row without a table is
// visited in ascending column order and ends early when a visit returns
// false; a table's order is its own, and it visits every entry.
template <typename Visit>
void RaisedScores::forEachFreeEntry(int row, const IndexSet& columnAligned, Visit visit)
{
    const Row& r = rows[row];
    if (r.hasTable)
        tables[r.table].scores.forEach([&](std::uint32_t column, std::uint32_t tally) {
            visit(static_cast<int>(column), scoreOf(r, row, column, tally));
        });
    else
        forEachSeededEntry(row, columnAligned,
                           [&](int column, float columnImportance, std::uint32_t tally, float pairSimilarity) {
                               return visit(column, scorer.scoreFrom(row, columnImportance, pairSimilarity, tally));
                           });
}

// Chooses the top afresh from the row's free entries.
void RaisedScores::rebuild(int row, const IndexSet& columnAligned)
{
    rescan(row, columnAligned, rows[row].topBest());
}

// The same, for a row whose best was `oldBest` before settle() emptied
// places of its top.
void RaisedScores::rescan(int row, const IndexSet& columnAligned, double oldBest)
{
    Row& r = rows[row];
    // A long walk over seed columns would be repeated, aligned columns and
    // all, by every later rescan; a table sheds them. Most rows are aligned
    // soon after their first rescan, so only a second one makes the table.
    if (r.hasTable)
        shedAlignedColumns(row, columnAligned, 0);
    else if (r.rescanned && seededLength(r) > longWalk)
        moveToTable(r, row, columnAligned, 0);
    r.rescanned = true;
    r.clearTop();
    // A rescan meets each column once, into a top it cleared.
    forEachFreeEntry(row, columnAligned, [&r](int column, double score) {
        r.offerAbsent(column, score);
        return true;
    });
    updateBest(row, oldBest);
}

// A risen best changes its block's largest only when it exceeds it; a
// fallen one only when it was that largest and no row of the block still
// holds as much, which reads the block's eight rows. No value is NaN, so
// the comparisons are exact.
void RaisedScores::updateBest(int row, double oldBest)
{
    const double best = rows[row].topBest();
    if (best == oldBest)
        return;
    const int block = row / static_cast<int>(rowsPerBlock);
    const double held = blockBests.at(block);
    if (best > oldBest) {
        if (best > held)
            blockBests.set(block, best);
    } else if (oldBest >= held) {
        blockBests.set(block, largestInBlock(static_cast<std::size_t>(block)));
    }
}

// Pairs, then pairs of pairs, as in the tree's own blocks.
double RaisedScores::largestInBlock(std::size_t block) const
{
    static_assert(rowsPerBlock == 8, "the pairs below cover a block of eight");
    const Row* const r = &rows[block * rowsPerBlock];
    return std::max(std::max(std::max(r[0].topBest(), r[1].topBest()), std::max(r[2].topBest(), r[3].topBest())),
                    std::max(std::max(r[4].topBest(), r[5].topBest()), std::max(r[6].topBest(), r[7].topBest())));
}

void RaisedScores::prefetchListedPlace(int row) const
{
    if (!listedStart.empty())
        __builtin_prefetch(&listedStart[static_cast<std::size_t>(row)]);
}

void RaisedScores::prefetch(int row) const
{
    __builtin_prefetch(&rows[static_cast<std::size_t>(row)]);
    // Where a row's listed pairs lie is itself a read at random, fetched a
    // few rows earlier by prefetchListedPlace, and spared when no pair is
    // listed.
    if (anyListed)
        __builtin_prefetch(listedRow(row).begin());
    __builtin_prefetch(&(*scorer.importance1)[static_cast<std::size_t>(row)]);
    blockBests.prefetch(row / static_cast<int>(rowsPerBlock));
}

void RaisedScores::prefetchSeeds(int row) const
{
    const Row& r = rows[static_cast<std::size_t>(row)];
    if (r.hasTable)
        return;
    for (int k = 0; k < r.seedCount; ++k)
        seedNeighbours.prefetch(static_cast<std::size_t>(r.seeds[k]));
}

void RaisedScores::prefetchSeedRows(int row) const
{
    const Row& r = rows[static_cast<std::size_t>(row)];
    if (r.hasTable)
        return;
    for (int k = 0; k < r.seedCount; ++k)
        seedNeighbours.prefetchRow(static_cast<std::size_t>(r.seeds[k]));
}

void RaisedScores::addSeedColumn(int seedColumn, const std::vector<int>& columns)
{
    seedNeighbours.add(static_cast<std::size_t>(seedColumn), columns, *scorer.importance2);
}

void RaisedScores::raise(int row, int seedColumn, const std::vector<int>& columns,
                         const IndexSet& columnAligned)
{
    Row& r = rows[row];
    const double oldBest = r.topBest();
    if (!r.hasTable && r.seedCount == seedLimit)
        moveToTable(r, row, columnAligned, columns.size());
    if (r.hasTable) {
        raiseInTable(r, row, columns, columnAligned);
    } else {
        raiseBySeeds(r, row, columns);
        r.seeds[r.seedCount++] = seedColumn;
    }
    updateBest(row, oldBest);
}

// Gives each column one more boost in the row's table. A table that would
// have to grow first sheds its aligned columns.
void RaisedScores::raiseInTable(Row& r, int row, const std::vector<int>& columns,
                                const IndexSet& columnAligned)
{
    OpenHashMap<std::uint32_t, std::uint32_t>& scores = tables[r.table].scores;
    if (!scores.hasRoomFor(columns.size()))
        shedAlignedColumns(row, columnAligned, columns.size());
    const std::size_t ahead = 8;
    for (std::size_t k = 0; k < columns.size() && k < ahead; ++k)
        scores.prefetch(static_cast<std::uint32_t>(columns[k]));
    for (std::size_t k = 0; k < columns.size(); ++k) {
        // The columns are known in advance, so their slots are fetched a
        // few steps ahead: the table is larger than the caches.
        if (k + ahead < columns.size())
            scores.prefetch(static_cast<std::uint32_t>(columns[k + ahead]));
        const int column = columns[k];
        std::uint32_t& tally = *scores.insert(static_cast<std::uint32_t>(column), 0).first;
        r.offer(column, boostOnce(r, row, column, tally));
    }
}

std::size_t RaisedScores::seededLength(const Row& r) const
{
    std::size_t length = 0;
    for (int k = 0; k < r.seedCount; ++k)
        length += columnNeighbours[r.seeds[k]].size();
    return length;
}

// Each column's tally after this boost: one for it, one per earlier seed
// column it neighbours, and the listed flag. The columns and every list met
// ascend, so merges find the matches without a look-up per column.
void RaisedScores::raiseBySeeds(Row& r, int row, const std::vector<int>& columns)
{
    raisedTally.assign(columns.size(), 1);
    for (int k = 0; k < r.seedCount; ++k)
        countNeighbours(seedNeighbours[static_cast<std::size_t>(r.seeds[k])], columns);
    flagListed(row, columns);
    for (std::size_t k = 0; k < columns.size(); ++k)
        r.offer(columns[k], scorer.scoreWith(row, columns[k], raisedSimilarity[k], raisedTally[k]));
}

// Counts the columns that an earlier seed column neighbours; a neighbour
// row much longer than the columns is searched instead of walked.
void RaisedScores::countNeighbours(RowView<FreeNeighbourRows::Entry> seeded, const std::vector<int>& columns)
{
    if (seeded.size() <= 4 * columns.size()) {
        mergeWithColumns(seeded, columns, [this](std::size_t k, const FreeNeighbourRows::Entry&, bool shared) {
            raisedTally[k] += shared;
        });
        return;
    }
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const int column = columns[k];
        const auto* at = lastAtMost(seeded.begin(), seeded.size(), column,
                                    [](const FreeNeighbourRows::Entry& entry) { return entry.column; });
        raisedTally[k] += at->column == column;
    }
}

void RaisedScores::flagListed(int row, const std::vector<int>& columns)
{
    raisedSimilarity.assign(columns.size(), 0.0f);
    if (!anyListed)
        return;
    // Not the branch-free merge: on SCerevisiae x HSapiens with -b, whose
    // similarity rows hold 8.6 pairs on average (the generated dd pairs 3.2),
    // it took 1.5 to 1.8 times this loop's perf samples, outputs alike.
    forEachShared(listedRow(row), columns, [this](std::size_t k, const SparseSimilarity::Entry& entry) {
        raisedTally[k] |= PairScorer::listedFlag;
        raisedSimilarity[k] = entry.value;
    });
}

// Gives the row a table of its free entries, with room for `room` more; the
// top and its bound stay valid, as no free score changed.
void RaisedScores::moveToTable(Row& r, int row, const IndexSet& columnAligned, std::size_t room)
{
    shedScratch.clear();
    forEachSeededEntry(row, columnAligned, [this](int column, float, std::uint32_t tally, float) {
        shedScratch.push_back({static_cast<std::uint32_t>(column), tally});
        return true;
    });
    std::uint32_t place;
    if (unusedTables.empty()) {
        place = static_cast<std::uint32_t>(tables.size());
        tables.emplace_back();
    } else {
        place = unusedTables.back();
        unusedTables.pop_back();
    }
    Table& table = tables[place];
    table.scores.clearFor(shedScratch.size() + room);
    for (const auto& [column, tally] : shedScratch)
        table.scores.insert(column, tally);
    r.table = place;
    r.hasTable = true;
    r.seedCount = 0;
}

// Makes room for `room` more entries and drops those of aligned columns on
// the way; the top and its bound stay valid, as no free score changed.
void RaisedScores::shedAlignedColumns(int row, const IndexSet& columnAligned, std::size_t room)
{
    Row& r = rows[row];
    shedScratch.clear();
    std::unique_ptr<OpenHashMap<std::uint32_t, double>> keptRemaining;
    Table& table = tables[r.table];
    table.scores.forEach([&](std::uint32_t column, std::uint32_t tally) {
        if (columnAligned.contains(column))
            return;
        shedScratch.push_back({column, tally});
        if (!(tally & PairScorer::asideFlag))
            return;
        if (!keptRemaining)
            keptRemaining = std::make_unique<OpenHashMap<std::uint32_t, double>>();
        keptRemaining->insert(column, *table.keptScores->find(column));
    });
    // Reinserted in the order they were met, into a table sized as a new one
    // would be: the same slots, so the same order for every later walk.
    table.scores.clearFor(shedScratch.size() + room);
    for (const auto& [column, tally] : shedScratch)
        table.scores.insert(column, tally);
    table.keptScores = std::move(keptRemaining);
}

void RaisedScores::dropTable(Row& r)
{
    if (!r.hasTable)
        return;
    Table& table = tables[r.table];
    table.scores.release();
    table.keptScores.reset();
    unusedTables.push_back(r.table);
    r.hasTable = false;
    r.seeds = {};
}

void RaisedScores::dropRow(int row)
{
    Row& r = rows[row];
    const double oldBest = r.topBest();
    dropTable(r);
    r.rescanned = false;
    r.seedCount = 0;
    r.clearTop();
    updateBest(row, oldBest);
}

bool RaisedScores::isStale(int row, const IndexSet& columnAligned) const
{
    const Row& r = rows[row];
    const int column = r.topColumn[r.topBestPlace()];
    return column >= 0 && columnAligned.contains(column);
}

// Drops aligned columns from the top; when the free ones left there no
// longer reach the bound on the others, the whole row is rescanned.
void RaisedScores::settle(int row, const IndexSet& columnAligned)
{
    Row& r = rows[row];
    const double oldBest = r.topBest();
    for (int k = 0; k < topSize; ++k)
        if (r.topColumn[k] >= 0 && columnAligned.contains(r.topColumn[k])) {
            r.topColumn[k] = -1;
            r.topScore[k] = MaxTree::none;
        }
    r.findLowest();
    const int best = r.topBestPlace();
    if (r.topColumn[best] < 0 || r.topScore[best] < r.othersBound)
        rescan(row, columnAligned, oldBest);
    else
        updateBest(row, oldBest);
}

// The tree's top is the largest score unless its row is stale, and the
// rule it gives is wrong then. The extreme row is found first: it holds the
// top itself in most passes (five in six on the 1,000,000-node duplication
// pair), and a free row holding the top proves the top true, which spares
// a second descent, to the top's own row, and its test. Settling only
// lowers a row's best to its true value, so the loop ends. Once the floor
// is at least the top, no raised score decides the largest. Cost: one
// descent, two when the extreme row holds less than the top, and one more
// per stale row met; each descent ends reading up to eight rows of one
// block, reads that do not wait on each other.
RaisedScores::Lead RaisedScores::lead(double floor, const IndexSet& columnAligned)
{
    for (;;) {
        const double top = blockBests.maximum();
        if (top == MaxTree::none)
            return {floor, -1};
        const double largest = top > floor ? top : floor;
        const ScanRule rule = ScanRule::forMaximum(largest);
        const auto accepts = [&rule](double best) { return rule.accepts(best); };
        const int row = rule.highestWins() ? highestRow(accepts) : lowestRow(accepts);
        if (row < 0)
            return {largest, -1};
        if (top > floor && rows[row].topBest() != top) {
            const int topRow = lowestRow([top](double best) { return best >= top; });
            if (isStale(topRow, columnAligned)) {
                settle(topRow, columnAligned);
                continue;
            }
        }
        if (!isStale(row, columnAligned))
            return {largest, row};
        settle(row, columnAligned);
    }
}

int RaisedScores::extremeColumn(int row, const ScanRule& rule, bool highest,
                                const IndexSet& columnAligned)
{
    int chosen = -1;
    // Whether a later entry, of a higher column when the walk ascends, can
    // still be chosen: when the lowest wins, the first accepted one ends it.
    const auto consider = [&](int column, double score) {
        if (columnAligned.contains(column) || !rule.accepts(score))
            return true;
        if (chosen < 0 || (highest ? column > chosen : column < chosen))
            chosen = column;
        return highest;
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
    // Keeping, from each rescan, the lowest and highest columns tied at the
    // row's best and the largest score below it spared few of these walks:
    // the grid pair with -a 1 ran 4 % slower, the scale-free pairs no faster.
    forEachFreeEntry(row, columnAligned, consider);
    return chosen;
}
