#include "GreedyAligner.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "ImportanceOrder.h"

// Importance of every node: its own weight, then its row of pair weights
// added column by column, the running sum narrowed to float after each.
// Columns without weight add 0 * lambda, which leaves the sum unchanged, so
// only the stored pairs are visited, still in ascending column order, and
// straight from the weights, without a copy of their rows.
HugeVector<float> GreedyAligner::importancesOf(const Network& g, double lambda)
{
    HugeVector<float> importance(g.nodeCount);
    for (int i = 0; i < g.nodeCount; ++i)
        importance[i] = static_cast<float>(static_cast<double>(g.nodeWeight[i]) * (1 - lambda));
    g.edgeWeight.forEachByColumn(g.nodeCount, [&](int i, const PairWeights::Entry& entry) {
        float& sum = importance[static_cast<std::size_t>(i)];
        sum = static_cast<float>(static_cast<double>(entry.weight) * lambda + static_cast<double>(sum));
    });
    return importance;
}

namespace {

// The nodes with a neighbour of degree one, as a bit set: a pass looks two
// of them up at random.
IndexSet nodesWithLeavesOf(const Network& g)
{
    IndexSet withLeaf(g.nodeCount);
    for (int i = 0; i < g.nodeCount; ++i)
        if (g.degree[i] == 1)
            for (int n : g.neighbors[i])
                withLeaf.insert(n);
    return withLeaf;
}

}  // namespace

GreedyAligner::GreedyAligner(const Network& g1, const Network& g2, const SparseSimilarity& similarity,
                             HugeVector<float> importances1, HugeVector<float> importances2, double alpha)
    : g1(g1),
      g2(g2),
      similarity(similarity),
      alpha(alpha),
      importance1(std::move(importances1)),
      importance2(std::move(importances2)),
      withLeaf1(nodesWithLeavesOf(g1)),
      withLeaf2(nodesWithLeavesOf(g2)),
      mapping(g1.nodeCount, -1),
      aligned2(g2.nodeCount)
{
    const int edgeRatio = g1.edgeCount == 0 ? 0 : g2.edgeCount / g1.edgeCount;
    scaleImportances();
    neighborBoost = static_cast<float>(edgeRatio) / maxImportance;
    raised = RaisedScores(g1.nodeCount, PairScorer{&importance1, &importance2, &similarity, alpha, neighborBoost},
                          g2.neighbors);
    rankSides();
    markLeaves();
    scoreListedRows();
}

void GreedyAligner::scaleImportances()
{
    for (float value : importance1)
        if (value > maxImportance)
            maxImportance = value;
    for (float value : importance2)
        if (value > maxImportance)
            maxImportance = value;
    for (float& value : importance1)
        value = value / maxImportance;
    for (float& value : importance2)
        value = value / maxImportance;
}

namespace {

// The nodes of `row` that `keep` accepts, in order. No branch depends on a
// look-up, so the look-ups, scattered over the set, are all under way at
// once.
template <typename Keep>
void keepMembers(AdjacencyRows::Row row, Keep keep, std::vector<int>& kept)
{
    kept.resize(row.size());
    std::size_t count = 0;
    for (int node : row) {
        kept[count] = node;
        count += keep(node);
    }
    kept.resize(count);
}

// Ranks the nodes with a number as importance by ascending importance; the
// others (NaN) get the ranks after them, or none when `rankNaN` is false.
void rankByImportance(const HugeVector<float>& importance, bool rankNaN, HugeVector<float>& sorted,
                      HugeVector<int>& rank, HugeVector<int>& nodeAt, int& rankedCount)
{
    HugeVector<int> order = nodesByImportance(importance);
    rankedCount = static_cast<int>(order.size());
    rank.assign(importance.size(), -1);
    sorted.clear();
    for (int r = 0; r < rankedCount; ++r) {
        rank[order[r]] = r;
        sorted.push_back(importance[order[r]]);
    }
    if (rankNaN) {
        for (int i = 0; i < static_cast<int>(importance.size()); ++i)
            if (rank[i] < 0) {
                rank[i] = static_cast<int>(order.size());
                order.push_back(i);
            }
    }
    nodeAt = std::move(order);
}

}  // namespace

// A g1 node with a NaN importance gives NaN with every partner, so it can
// never be a seed and stays out of the row index. A g2 node with a NaN
// importance loses every comparison, so the pair takes the g1 importance:
// it acts as the most important column of all.
void GreedyAligner::rankSides()
{
    for (RankedSide* side : {&rows, &columns}) {
        const bool isRows = side == &rows;
        HugeVector<int> rank;
        rankByImportance(isRows ? importance1 : importance2, !isRows, side->sortedImportance, rank, side->nodeAt,
                         side->rankedCount);
        side->free = FreeNodeIndex(rank);
        side->freeRanks = IndexSet::filled(static_cast<int>(side->nodeAt.size()));
    }
}

// A free leaf is marked in its side's index, so that the leaf pairing and
// the boost of one seed find a neighbour's two flags in one word, and the
// pair's removal clears both at once. A g1 leaf with a NaN importance is
// marked without being in.
void GreedyAligner::markLeaves()
{
    for (int i = 0; i < g1.nodeCount; ++i)
        if (g1.degree[i] == 1)
            rows.free.mark(i);
    for (int i = 0; i < g2.nodeCount; ++i)
        if (g2.degree[i] == 1)
            columns.free.mark(i);
}

int GreedyAligner::RankedSide::freeRankBelow(int end) const
{
    int rank = freeRanks.lastBefore(end);
    for (; rank >= 0 && !free.contains(nodeAt[rank]); rank = freeRanks.lastBefore(rank))
        freeRanks.erase(rank);
    return rank;
}

int GreedyAligner::RankedSide::freeRankFrom(int from) const
{
    int rank = freeRanks.nextFrom(from);
    for (; rank >= 0 && !free.contains(nodeAt[rank]); rank = freeRanks.nextFrom(rank + 1))
        freeRanks.erase(rank);
    return rank;
}

// The listed pairs are read from the similarity itself; each row holding
// some needs only its best scores chosen. The rows come in order, but the
// importances of their columns lie anywhere, so those of a row a few on
// are fetched ahead.
void GreedyAligner::scoreListedRows()
{
    const int ahead = 4;
    for (int i = 0; i < g1.nodeCount; ++i) {
        if (i + ahead < g1.nodeCount)
            for (const SparseSimilarity::Entry& entry : similarity.row(i + ahead))
                __builtin_prefetch(&importance2[static_cast<std::size_t>(entry.column)]);
        if (rows.free.contains(i) && !similarity.row(i).empty())
            raised.rebuild(i, aligned2);
    }
}

// The score of any unlisted pair whose smaller importance is `smaller`.
double GreedyAligner::importanceOnlyScoreOf(float smaller) const
{
    return pairScore(smaller, smaller, 0.0f, alpha);
}

// The extreme free pair, without a listed similarity, whose importance-only
// score the rule accepts. With alpha >= 0 that score rises with the smaller
// importance, so the pairs accepted are those whose row and column both
// pass; with alpha < 0 it falls, and a pair passes when its row or its
// column does.
bool GreedyAligner::importanceOnlyExtreme(const ScanRule& rule, bool highest, Pair& found) const
{
    const auto passesAt = [&](float importance) { return rule.accepts(importanceOnlyScoreOf(importance)); };
    const auto firstPassing = [&](const RankedSide& side) {
        const auto begin = side.sortedImportance.begin();
        return static_cast<int>(
            std::partition_point(begin, begin + side.rankedCount, [&](float v) { return !passesAt(v); }) - begin);
    };
    const auto lastPassing = [&](const RankedSide& side) {
        const auto begin = side.sortedImportance.begin();
        return static_cast<int>(
                   std::partition_point(begin, begin + side.rankedCount, [&](float v) { return passesAt(v); }) -
                   begin) - 1;
    };
    const auto first = [highest](const FreeNodeIndex& index, int size, FreeNodeIndex::Cut cut) {
        return highest ? index.lastBefore(size, cut) : index.firstFrom(0, cut);
    };
    const auto next = [highest](const FreeNodeIndex& index, int after, FreeNodeIndex::Cut cut) {
        return highest ? index.lastBefore(after, cut) : index.firstFrom(after + 1, cut);
    };
    const FreeNodeIndex::Cut everyNode{0, true};
    const bool rising = !(alpha < 0);

    FreeNodeIndex::Cut rowCut, columnCut, rowsToTry;
    if (rising) {
        rowCut = {firstPassing(rows), true};
        columnCut = {firstPassing(columns), true};
        // Without a passing free column no pair passes, and trying every
        // passing row in vain would cost a walk over all of them.
        if (columns.free.firstFrom(0, columnCut) < 0)
            return false;
        rowsToTry = rowCut;
    } else {
        rowCut = {lastPassing(rows), false};
        columnCut = {lastPassing(columns), false};
        const bool someColumnPasses = columns.free.firstFrom(0, columnCut) >= 0;
        rowsToTry = someColumnPasses ? everyNode : rowCut;
    }
    const int n1 = g1.nodeCount, n2 = g2.nodeCount;
    for (int row = first(rows.free, n1, rowsToTry); row >= 0; row = next(rows.free, row, rowsToTry)) {
        const bool wholeRow = !rising && rows.free.keyOf(row) <= rowCut.key;
        const FreeNodeIndex::Cut columnsToTry = wholeRow ? everyNode : columnCut;
        for (int column = first(columns.free, n2, columnsToTry); column >= 0;
             column = next(columns.free, column, columnsToTry))
            if (!similarity.isListed(row, column)) {
                found = {row, column};
                return true;
            }
    }
    return false;
}

bool GreedyAligner::hasUnlistedFreeColumn(int row) const
{
    const FreeNodeIndex::Cut any{0, true};
    for (int column = columns.free.firstFrom(0, any); column >= 0; column = columns.free.firstFrom(column + 1, any))
        if (!similarity.isListed(row, column))
            return true;
    return false;
}

bool GreedyAligner::hasUnlistedFreeRow(int column) const
{
    const FreeNodeIndex::Cut any{0, true};
    for (int row = rows.free.firstFrom(0, any); row >= 0; row = rows.free.firstFrom(row + 1, any))
        if (!similarity.isListed(row, column))
            return true;
    return false;
}

// The largest smaller importance over free pairs without a listed
// similarity: rows are walked from the most important down, each paired
// with its most important unlisted column, until no later row can do
// better. A listed similarity costs one step of a walk, so the walks stay
// short however the pairs at the top are taken.
bool GreedyAligner::largestSmallerImportance(float& smaller) const
{
    const int topColumnRank = columns.freeRankBelow(static_cast<int>(columns.nodeAt.size()));
    if (topColumnRank < 0)
        return false;
    const auto smallerWith = [this](float rowImportance, int columnRank) {
        // A NaN column loses the comparison, so the row's importance is taken.
        if (columnRank >= columns.rankedCount)
            return rowImportance;
        const float columnImportance = columns.sortedImportance[columnRank];
        return rowImportance > columnImportance ? columnImportance : rowImportance;
    };
    bool found = false;
    for (int rowRank = rows.freeRankBelow(rows.rankedCount); rowRank >= 0; rowRank = rows.freeRankBelow(rowRank)) {
        const float rowImportance = rows.sortedImportance[rowRank];
        if (found && !(smallerWith(rowImportance, topColumnRank) > smaller))
            break;
        const int row = rows.nodeAt[rowRank];
        for (int columnRank = topColumnRank; columnRank >= 0; columnRank = columns.freeRankBelow(columnRank)) {
            const float candidate = smallerWith(rowImportance, columnRank);
            if (found && !(candidate > smaller))
                break;
            if (!similarity.isListed(row, columns.nodeAt[columnRank])) {
                smaller = candidate;
                found = true;
                break;
            }
        }
    }
    return found;
}

// The smallest smaller importance over free pairs without a listed
// similarity: the least important row that has such a pair, or the least
// important column that has one, whichever is less.
bool GreedyAligner::smallestSmallerImportance(float& smaller) const
{
    bool found = false;
    for (int rank = rows.freeRankFrom(0); rank >= 0; rank = rows.freeRankFrom(rank + 1))
        if (hasUnlistedFreeColumn(rows.nodeAt[rank])) {
            smaller = rows.sortedImportance[rank];
            found = true;
            break;
        }
    if (!found)
        return false;
    for (int rank = columns.freeRankFrom(0); rank >= 0 && rank < columns.rankedCount;
         rank = columns.freeRankFrom(rank + 1))
        if (hasUnlistedFreeRow(columns.nodeAt[rank])) {
            const float columnImportance = columns.sortedImportance[rank];
            if (smaller > columnImportance)
                smaller = columnImportance;
            break;
        }
    return true;
}

// The largest importance-only score among free pairs without a listed
// similarity. That score is monotone in the pair's smaller importance,
// rising for alpha >= 0 and falling below, so it is the score of the
// largest or of the smallest such importance.
bool GreedyAligner::importanceOnlyMaximum(double& value) const
{
    float smaller;
    const bool any = alpha < 0 ? smallestSmallerImportance(smaller) : largestSmallerImportance(smaller);
    if (!any)
        return false;
    value = importanceOnlyScoreOf(smaller);
    return isEligible(value);
}

bool GreedyAligner::findSeed(Pair& seed)
{
    double unraisedBest = 0;
    const bool unraisedAny = importanceOnlyMaximum(unraisedBest);
    // The raised side finds the largest score and its own extreme row in
    // one go, the importance-only maximum given as a floor.
    const RaisedScores::Lead lead = raised.lead(unraisedAny ? unraisedBest : MaxTree::none, aligned2);
    if (lead.largest == MaxTree::none)
        return false;

    const ScanRule rule = ScanRule::forMaximum(lead.largest);
    const bool highest = rule.highestWins();
    Pair fromUnraised{-1, -1};
    // The rule accepts every score above one it accepts, so when it turns
    // down the largest importance-only score no such pair can win.
    const bool hasUnraised =
        unraisedAny && rule.accepts(unraisedBest) && importanceOnlyExtreme(rule, highest, fromUnraised);
    const int raisedRow = lead.row;
    if (raisedRow < 0) {
        seed = fromUnraised;
        return hasUnraised;
    }
    // The raised row's entries are scanned only when that row can win.
    const bool unraisedRowWins = highest ? fromUnraised.row > raisedRow : fromUnraised.row < raisedRow;
    if (hasUnraised && unraisedRowWins) {
        seed = fromUnraised;
        return true;
    }
    const Pair fromRaised{raisedRow, raised.extremeColumn(raisedRow, rule, highest, aligned2)};
    const bool raisedFirst = fromRaised.row != fromUnraised.row ? fromRaised.row < fromUnraised.row
                                                                : fromRaised.column < fromUnraised.column;
    seed = !hasUnraised || raisedFirst != highest ? fromRaised : fromUnraised;
    return true;
}

void GreedyAligner::alignPair(int row, int column)
{
    // The removals below wait on three words far apart; all are fetched
    // first so that the waits overlap.
    rows.free.prefetch(row);
    columns.free.prefetch(column);
    aligned2.prefetch(column);
    mapping[row] = column;
    aligned2.insert(column);
    rows.free.remove(row);
    columns.free.remove(column);
    raised.dropRow(row);
}

// The seed's two neighbour rows lie anywhere and are read by the leaf
// pairing and the boost; they are fetched first, so that the waits overlap
// each other and the seed's removals.
void GreedyAligner::fetchSeedRows(const Pair& seed) const
{
    g1.neighbors.prefetchRow(static_cast<std::size_t>(seed.row));
    g2.neighbors.prefetchRow(static_cast<std::size_t>(seed.column));
}

// Each free degree-one neighbour of the seed's g1 node, in ascending order,
// takes the lowest free degree-one neighbour of its partner.
void GreedyAligner::pairDegreeOneNeighbours(const Pair& seed)
{
    // Most seeds have no leaf on one side or the other; their rows are not
    // walked.
    if (!withLeaf1.contains(seed.row) || !withLeaf2.contains(seed.column))
        return;
    keepMembers(g1.neighbors[seed.row], [this](int n) { return rows.free.marked(n); }, leaves1);
    keepMembers(g2.neighbors[seed.column], [this](int n) { return columns.free.marked(n); }, leaves2);
    for (std::size_t k = 0; k < leaves1.size() && k < leaves2.size(); ++k)
        alignPair(leaves1[k], leaves2[k]);
}

// Raising a pair with an aligned node changes nothing later, so only free
// pairs are raised; a zero boost leaves every score as it is.
void GreedyAligner::boostNeighbours(const Pair& seed)
{
    if (neighborBoost == 0)
        return;
    keepMembers(g1.neighbors[seed.row], [this](int n) { return rows.free.contains(n); }, freeRows);
    if (freeRows.empty())
        return;
    // Each raise waits on memory far apart. Where the first rows' listed
    // pairs lie is fetched while the g2 side is gathered; then the rows a
    // few places on are fetched while this one is raised, where their
    // listed pairs lie twice as far on (fetching the pairs reads it), and
    // the seed columns of the rows one and two on: where their neighbours
    // lie, which only the fetched row names, then the neighbours themselves.
    const std::size_t ahead = 3, placesAhead = 2 * ahead;
    for (std::size_t k = 0; k < freeRows.size() && k < placesAhead; ++k)
        raised.prefetchListedPlace(freeRows[k]);
    keepMembers(g2.neighbors[seed.column], [this](int n) { return columns.free.contains(n); }, freeColumns);
    if (freeColumns.empty())
        return;
    raised.addSeedColumn(seed.column, freeColumns);
    for (std::size_t k = 0; k < freeRows.size() && k < ahead; ++k)
        raised.prefetch(freeRows[k]);
    for (std::size_t k = 0; k < freeRows.size(); ++k) {
        if (k + placesAhead < freeRows.size())
            raised.prefetchListedPlace(freeRows[k + placesAhead]);
        if (k + ahead < freeRows.size())
            raised.prefetch(freeRows[k + ahead]);
        if (k + 2 < freeRows.size())
            raised.prefetchSeeds(freeRows[k + 2]);
        if (k + 1 < freeRows.size())
            raised.prefetchSeedRows(freeRows[k + 1]);
        raised.raise(freeRows[k], seed.column, freeColumns, aligned2);
    }
}

std::vector<int> GreedyAligner::run()
{
    int passCount = 0;
    bool fixedPair;
    do {
        Pair seed{-1, -1};
        fixedPair = findSeed(seed);
        if (fixedPair) {
            fetchSeedRows(seed);
            alignPair(seed.row, seed.column);
            pairDegreeOneNeighbours(seed);
            boostNeighbours(seed);
        }
        ++passCount;
        if (passCount % 1000 == 0)
            std::cout << passCount << std::endl;
    } while (fixedPair);
    return std::vector<int>(mapping.begin(), mapping.end());
}
