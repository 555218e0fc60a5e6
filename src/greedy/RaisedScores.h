#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "AdjacencyRows.h"
#include "FreeNeighbourRows.h"
#include "HugeVector.h"
#include "IndexSet.h"
#include "MaxTree.h"
#include "OpenHashMap.h"
#include "ScanRule.h"
#include "SparseSimilarity.h"

// Recomputes a raised pair's exact score: its score from importances and
// similarity, then the boost added once per boost it has had, each addition
// rounded on its own, just as the running score was built.
struct PairScorer {
    const HugeVector<float>* importance1 = nullptr;
    const HugeVector<float>* importance2 = nullptr;
    const SparseSimilarity* similarity = nullptr;
    double alpha = 0;
    float boost = 0;

    // A tally is the number of boosts and two flags.
    static constexpr std::uint32_t listedFlag = 0x80000000u;  // the pair has a similarity
    static constexpr std::uint32_t asideFlag = 0x40000000u;    // the score itself is kept aside
    static constexpr std::uint32_t boostMask = 0x3FFFFFFFu;

    double score(int row, int column, std::uint32_t tally) const
    {
        return scoreWith(row, column, (tally & listedFlag) ? similarity->at(row, column) : 0.0f, tally);
    }
    // The same, the pair's similarity (0 when not listed) already at hand.
    double scoreWith(int row, int column, float pairSimilarity, std::uint32_t tally) const
    {
        return scoreFrom(row, (*importance2)[column], pairSimilarity, tally);
    }
    // The same, the column's importance at hand too.
    double scoreFrom(int row, float columnImportance, float pairSimilarity, std::uint32_t tally) const
    {
        return boosted(pairScore((*importance1)[row], columnImportance, pairSimilarity, alpha), tally & boostMask);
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
// aligned.
//
// A boost raises, in each free neighbour row of the seed's g1 node, every
// free neighbour column of the seed's g2 node. A row that has had only a few
// boosts keeps just their seed columns: its entries are the free neighbours
// of those columns with their listed pairs, and a pair's number of boosts is
// the number of those columns it neighbours. A column free now was free at
// every earlier boost, so that count is exact. On sparse graphs nearly every
// row stays that way, with no table and nearly no memory of its own. A row
// past the few boosts gets a hash table of its entries, each stored as its
// number of boosts; entries of aligned g2 nodes are dropped whenever it is
// rebuilt. The boosts of one pair are few (19 at most on the largest
// interactomes), so recomputing a score costs little; a pair boosted often
// (dense graphs) has its score kept aside once recomputing would cost more
// than a look-up, so no boost costs more than a bounded number of steps.
//
// Each row keeps its few highest eligible scores, and a bound that every
// other eligible score of the row stays at or below. Scores only rise, so
// both are kept exact by the boosts themselves; an aligned column merely
// leaves a stale entry among the few. A MaxTree over the largest best of
// each block of eight rows, the rows themselves its leaves, finds the rows
// that can hold the winner; a row whose best column was aligned is
// settled from its few when they suffice and rescanned only when they don't.
//
// The seed columns' neighbours are read from a private copy of their rows,
// taken when they seed and dropping aligned columns as walks meet them
// (FreeNeighbourRows): a seed column's row is walked by every raised row it
// seeded, and most of its neighbours are aligned long before the last of
// those walks.
//
// Cost of a boost of m columns: O(m) for a row with a table; for a row of
// seed columns, O(m) plus, per earlier seed column c, O(m + len c), or
// O(m log len c) once len c exceeds 4m, where len c is c's free neighbours
// and those aligned since its row was last walked. A rescan costs the
// row's entries; for a row of k seed columns, O(k) merges, each as long as
// the row's listed pairs and its seed columns' len, read in order, until
// its second rescan gives it a table.
// Memory: 64 bytes per row and about 1.2 per row for the tree of its
// blocks' bests, 40 per table and 8 per slot of it (about 1.2
// to 2.4 slots per entry), 16 per slot for the few scores kept aside, 8
// bytes per g2 node and 8 per neighbour free when its node seeded for the
// private rows, 4 per row for where its listed pairs lie when any is
// listed, and 16 bytes per entry of the largest row merged of scratch.
class RaisedScores {
public:
    RaisedScores() = default;
    RaisedScores(int rowCount, const PairScorer& scorer, const AdjacencyRows& columnNeighbours);

    // Chooses the row's top afresh from its free entries.
    void rebuild(int row, const IndexSet& columnAligned);

    // Takes note of the free neighbours of a new seed column, in ascending
    // order, before its boosts.
    void addSeedColumn(int seedColumn, const std::vector<int>& columns);
    // Gives one more boost, from the seed column `seedColumn`, to each of
    // `columns` (its free neighbours, as just noted) in the row.
    void raise(int row, int seedColumn, const std::vector<int>& columns, const IndexSet& columnAligned);

    void dropRow(int row);

    // Starts fetching where the row's listed pairs lie, a few rows before
    // prefetch(), which reads it.
    void prefetchListedPlace(int row) const;
    // Starts fetching what a raise() of the row reads first: the row, its
    // listed pairs, its importance and its place in the tree of bests.
    void prefetch(int row) const;
    // Then, once the row is at hand, where its seed columns' neighbours lie.
    void prefetchSeeds(int row) const;
    // Then, once that is at hand too, the first of those neighbours.
    void prefetchSeedRows(int row) const;

    // What a seed search needs from the raised pairs, given `floor`, the
    // largest score found elsewhere (MaxTree::none for none): the largest
    // of it and of every eligible score of a free pair, and the lowest or
    // highest row (as that largest's ScanRule has it) holding a score the
    // rule accepts, or -1.
    struct Lead {
        double largest;
        int row;
    };
    Lead lead(double floor, const IndexSet& columnAligned);
    // The lowest or highest free column of `row` whose score the rule
    // accepts; the row must just have been found by lead.
    int extremeColumn(int row, const ScanRule& rule, bool highest, const IndexSet& columnAligned);

private:
    // Two places: with the seed columns they fill one cache line. A larger
    // top rescans less but pages in and waits on a second line per row: on
    // the 200,000-node duplication pair a top of eight in two lines cost
    // about 8 % more instructions and 14 % more last-level misses; a top of
    // three beside four seed columns made more tables and cost more than two
    // beside seven, and a top of one rescanned more.
    static constexpr int topSize = 2;
    // Seed columns a row keeps before it gets a table: as many as fit beside
    // the top in one cache line. Below keepAsideFrom, so a row without a
    // table never has a score kept aside.
    static constexpr int seedLimit = 7;
    // Neighbours of its seed columns past which a row rescanned gets a table.
    static constexpr std::size_t longWalk = 64;

    struct Table {
        OpenHashMap<std::uint32_t, std::uint32_t> scores;  // column to tally
        // Made on the first score kept aside; most tables never need one.
        std::unique_ptr<OpenHashMap<std::uint32_t, double>> keptScores;
    };

    // One cache line: a boost reads and writes it, and a pass meets rows at
    // random, so each line is a wait. The top has a fixed number of places;
    // an empty one holds column -1 and no score. A row holds seed columns
    // until it gets a table, never both, so the two share their place.
    struct alignas(64) Row {
        std::array<double, topSize> topScore;
        double othersBound = MaxTree::none;  // no eligible score outside the top exceeds this
        std::array<int, topSize> topColumn;
        union {
            std::array<int, seedLimit> seeds;  // seed columns of the boosts, while there is no table
            std::uint32_t table;               // its place among the tables, while hasTable
        };
        std::uint8_t seedCount = 0;
        std::uint8_t lowest = 0;  // place of the lowest score in the top
        bool hasTable = false;
        bool rescanned = false;

        Row() : seeds{} { clearTop(); }
        // Most scores offered are below the bound: those return at once.
        void offer(int column, double score)
        {
            if (isEligible(score) && score >= othersBound)
                enter(column, score);
        }
        // The same for a column known to be outside the top.
        void offerAbsent(int column, double score)
        {
            if (isEligible(score) && score >= othersBound)
                enterAbsent(column, score);
        }
        void enter(int column, double score);
        void enterAbsent(int column, double score);
        void clearTop();
        void findLowest();
        double topBest() const;
        int topBestPlace() const;
    };
    static_assert(sizeof(Row) == 64, "a row takes one cache line");

    static constexpr std::uint32_t keepAsideFrom = 12;

    double boostOnce(Row& r, int row, int column, std::uint32_t& tally)
    {
        if (tally & PairScorer::asideFlag) {
            double& score = *tables[r.table].keptScores->find(static_cast<std::uint32_t>(column));
            score = static_cast<double>(scorer.boost) + score;
            return score;
        }
        ++tally;
        const double score = scorer.score(row, column, tally);
        if ((tally & PairScorer::boostMask) >= keepAsideFrom) {
            tally |= PairScorer::asideFlag;
            std::unique_ptr<OpenHashMap<std::uint32_t, double>>& kept = tables[r.table].keptScores;
            if (!kept)
                kept = std::make_unique<OpenHashMap<std::uint32_t, double>>();
            *kept->insert(static_cast<std::uint32_t>(column), score).first = score;
        }
        return score;
    }
    double scoreOf(const Row& r, int row, std::uint32_t column, std::uint32_t tally) const
    {
        return (tally & PairScorer::asideFlag) ? *tables[r.table].keptScores->find(column)
                                                : scorer.score(row, static_cast<int>(column), tally);
    }

    SparseSimilarity::Row listedRow(int row) const;
    void raiseInTable(Row& r, int row, const std::vector<int>& columns, const IndexSet& columnAligned);
    void raiseBySeeds(Row& r, int row, const std::vector<int>& columns);
    void countNeighbours(RowView<FreeNeighbourRows::Entry> seeded, const std::vector<int>& columns);
    void flagListed(int row, const std::vector<int>& columns);
    std::size_t seededLength(const Row& r) const;
    void moveToTable(Row& r, int row, const IndexSet& columnAligned, std::size_t room);
    void dropTable(Row& r);
    // Visit each free entry of a row without a table, with its column's
    // importance, its tally and its similarity, in ascending column order
    // until a visit returns false.
    template <typename Visit>
    void visitOneSeedEntries(int row, const IndexSet& columnAligned, Visit visit);
    template <typename Visit>
    void forEachSeededEntry(int row, const IndexSet& columnAligned, Visit visit);
    // An entry of a row of several seed columns while its lists are merged.
    struct SeededEntry {
        int column;
        float importance;  // the column's
        float similarity;
        std::uint32_t tally;
    };
    template <typename Emit>
    void mergeSeedNeighbours(int seed, const IndexSet& columnAligned, const SeededEntry* first,
                             const SeededEntry* last, Emit emit);
    template <typename Visit>
    void forEachFreeEntry(int row, const IndexSet& columnAligned, Visit visit);

    bool isStale(int row, const IndexSet& columnAligned) const;
    void shedAlignedColumns(int row, const IndexSet& columnAligned, std::size_t room);
    void settle(int row, const IndexSet& columnAligned);
    void rescan(int row, const IndexSet& columnAligned, double oldBest);

    // The rows' bests are the tree's leaves: a block of eight rows, 512
    // contiguous bytes, stands for the bottom layer, which would hold the
    // same values again in a line of its own. A descent then ends on the
    // rows it reads next anyway, and the tree is an eighth of the size.
    static constexpr std::size_t rowsPerBlock = 8;
    // Carries the row's best, once `oldBest`, up the tree of blocks.
    void updateBest(int row, double oldBest);
    double largestInBlock(std::size_t block) const;
    template <typename Test>
    int lowestRow(const Test& passes) const
    {
        const int block = blockBests.lowest(passes);
        if (block < 0)
            return -1;
        std::size_t at = static_cast<std::size_t>(block) * rowsPerBlock;
        while (!passes(rows[at].topBest()))
            ++at;
        return static_cast<int>(at);
    }
    template <typename Test>
    int highestRow(const Test& passes) const
    {
        const int block = blockBests.highest(passes);
        if (block < 0)
            return -1;
        std::size_t at = static_cast<std::size_t>(block) * rowsPerBlock + rowsPerBlock - 1;
        while (!passes(rows[at].topBest()))
            --at;
        return static_cast<int>(at);
    }

    // Rounded up to whole blocks; the rows past the last hold no score.
    HugeVector<Row> rows;
    // The rows' tables, and the places of those released for reuse.
    std::vector<Table> tables;
    std::vector<std::uint32_t> unusedTables;
    // The free entries of the row being shed, reused from row to row.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> shedScratch;
    // The free entries of a row of several seed columns, ascending, as its
    // listed pairs and seed columns' neighbours are merged in one by one;
    // the buffers only grow, and a count says how much of them is in use.
    std::vector<SeededEntry> seededEntries, mergedEntries;
    // The tallies of the columns of the boost being given, by place.
    std::vector<std::uint32_t> raisedTally;
    std::vector<float> raisedSimilarity;  // and their similarities
    MaxTree blockBests;  // the largest best of each block of rows
    PairScorer scorer;
    // The g2 rows in full: their lengths decide when a rescanned row gets a
    // table, as they did before the rows below shed aligned columns.
    AdjacencyRows columnNeighbours;
    FreeNeighbourRows seedNeighbours;
    bool anyListed = false;  // whether the similarity lists a pair at all; its rows lie end to end
    // Where each row's listed pairs lie, from listedBase: a copy of the
    // similarity's own offsets, narrowed to 32 bits, whose place can be
    // fetched ahead without a read. Empty when no pair is listed, or when
    // the offsets would not fit.
    const SparseSimilarity::Entry* listedBase = nullptr;
    HugeVector<std::uint32_t> listedStart;
};
