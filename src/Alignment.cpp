#include "Alignment.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "BlockLog.h"
#include "GreedyAligner.h"
#include "GroupByRow.h"
#include "InputFile.h"
#include "LineBlocks.h"
#include "ResultFileError.h"
#include "RowSort.h"
#include "ScoreText.h"

Alignment::Alignment(Network first, Network second)
{
    swapped = second.nodeCount < first.nodeCount;
    if (swapped) {
        g1 = std::move(second);
        g2 = std::move(first);
    } else {
        g1 = std::move(first);
        g2 = std::move(second);
    }
    similarity = SparseSimilarity(g1.nodeCount);
}

namespace {

// Splits a similarity line into its two names and the text of its score.
// Lines without two tabs are unusable.
bool splitSimilarityLine(std::string_view line, std::string_view& name1, std::string_view& name2,
                         std::string_view& scoreText)
{
    const std::size_t tab = line.find('\t');
    const std::size_t secondTab = tab == std::string_view::npos ? tab : line.find('\t', tab + 1);
    if (secondTab == std::string_view::npos)
        return false;
    name1 = line.substr(0, tab);
    name2 = line.substr(tab + 1, secondTab - tab - 1);
    scoreText = line.substr(secondTab + 1);
    return true;
}

}  // namespace

// The listed scores of known pairs in file order, in blocks of 2^19 (6 MB,
// three huge pages with nothing left over), and where each row's run of
// consecutive lines starts, as long as no row has two runs: similarity
// files list a g1 node's hits together, so the rows are usually read
// where they start rather than grouped by a copy of them all.
class Alignment::ListedScores {
public:
    static constexpr std::size_t none = ~std::size_t(0);

    explicit ListedScores(int rowCount) : runStart(static_cast<std::size_t>(rowCount) + 1, none) {}

    void push_back(const ListedScore& score)
    {
        if (score.row != lastRow) {
            std::size_t& start = runStart[static_cast<std::size_t>(score.row)];
            if (start != none)
                split = true;
            start = scores.size();
            lastRow = score.row;
        }
        scores.push_back(score);
    }
    // Starts fetching where the start of a run of `row` is noted.
    void prefetchRun(int row) const { __builtin_prefetch(&runStart[static_cast<std::size_t>(row)]); }

    BlockLog<ListedScore, std::size_t(1) << 19> scores;
    // With one more element than the rows; `none` for a row without lines.
    std::vector<std::size_t> runStart;
    // Some row has lines in two runs.
    bool split = false;

private:
    int lastRow = -1;
};

// Consecutive usable lines, looked up together so that the name look-ups of
// a batch overlap their cache misses; they still count in file order.
// Similarity files list each g1 node's hits together, so a first name equal
// to the previous line's is given the index found for it already.
class Alignment::SimilarityBatch {
public:
    SimilarityBatch(const NodeNames& names1, const NodeNames& names2) : names1(names1), names2(names2) {}

    void add(std::string_view name1, std::string_view name2, float score, ListedScores& listed,
             float& maximum)
    {
        if (first.empty() || name1 != first.back())
            first.push_back(name1);
        firstOfLine.push_back(first.size() - 1);
        second.push_back(name2);
        scores.push_back(score);
        if (second.size() == capacity)
            flush(listed, maximum);
    }

    void flush(ListedScores& listed, float& maximum)
    {
        found1.resize(first.size());
        found2.resize(second.size());
        names1.findAll(first.data(), first.size(), found1.data());
        names2.findAll(second.data(), second.size(), found2.data());
        for (const int row : found1)
            if (row >= 0)
                listed.prefetchRun(row);
        for (std::size_t k = 0; k < found2.size(); ++k) {
            const int row = found1[firstOfLine[k]];
            // Proteins absent from the networks are common in such files;
            // they must neither land on some node nor set the scale.
            if (row < 0 || found2[k] < 0)
                continue;
            if (scores[k] > maximum)
                maximum = scores[k];
            listed.push_back({row, found2[k], scores[k]});
        }
        first.clear();
        firstOfLine.clear();
        second.clear();
        scores.clear();
    }

private:
    static constexpr std::size_t capacity = 256;
    const NodeNames& names1;
    const NodeNames& names2;
    // The distinct consecutive first names, and each line's place there.
    std::vector<std::string_view> first;
    std::vector<std::size_t> firstOfLine;
    std::vector<std::string_view> second;
    std::vector<float> scores;
    std::vector<int> found1, found2;
};

void Alignment::readblast(std::string path)
{
    std::ifstream in;
    if (!openInputFile(path, in))
        throw std::runtime_error("cannot open similarity file " + path);

    // The listed pairs of known nodes in file order; a later line for a pair
    // replaces an earlier one once they are grouped.
    ListedScores listed(g1.nodeCount);
    float maximum = 0;
    SimilarityBatch batch(g1.names, g2.names);
    ScoreReader scoreText;
    const auto onLine = [&](std::string_view line) {
        std::string_view name1, name2, text;
        float score = 0;
        if (splitSimilarityLine(line, name1, name2, text) && scoreText.read(text, score))
            batch.add(name1, name2, score, listed, maximum);
        return true;
    };
    // The batch refers into the block, which is about to move.
    forEachLine(in, {}, onLine, [&] { batch.flush(listed, maximum); });
    if (!(maximum > 0))
        return;
    setSimilarityRows(listed, maximum);
}

void Alignment::keepRow(std::vector<ListedScore>::iterator first, std::vector<ListedScore>::iterator last,
                        float maximum, std::vector<SparseSimilarity::Entry>& byRow)
{
    const auto byColumn = [](const ListedScore& a, const ListedScore& b) { return a.column < b.column; };
    stableSortRow(first, last, byColumn);
    for (auto at = first; at != last; ++at) {
        if (at + 1 != last && (at + 1)->column == at->column)
            continue;
        const float normalised = at->score / maximum;
        // A zero cell is what every unlisted pair holds already.
        if (normalised != 0)
            byRow.push_back({at->column, normalised});
    }
}

// O(n1 + p log p) for p listed lines: a stable grouping by row, then a
// stable sort by column within each row, so that the last line of a pair is
// the last of its run.
void Alignment::setSimilarityRows(ListedScores& listed, float maximum)
{
    if (!listed.split) {
        setSimilarityRowsFromRuns(listed, maximum);
        return;
    }
    std::vector<ListedScore> grouped;
    std::vector<std::size_t> start;
    groupVisitedByRow([&listed](auto visit) { listed.scores.forEach(visit); }, listed.scores.size(),
                      static_cast<std::size_t>(g1.nodeCount), [](const ListedScore& entry) { return entry.row; },
                      grouped, start);
    listed.scores.release();
    std::vector<SparseSimilarity::Entry> byRow;
    byRow.reserve(grouped.size());
    // The offsets become those of the kept entries as the rows are done.
    std::size_t unread = 0;
    for (int i = 0; i < g1.nodeCount; ++i) {
        const std::size_t rowEnd = start[i + 1];
        keepRow(grouped.begin() + static_cast<std::ptrdiff_t>(unread),
                grouped.begin() + static_cast<std::ptrdiff_t>(rowEnd), maximum, byRow);
        start[i + 1] = byRow.size();
        unread = rowEnd;
    }
    similarity.assign(std::move(start), std::move(byRow));
}

// O(n1 + p log p) as well, with one pass over the rows that reads each run
// where it lies: a random access per row, fetched a few rows ahead, in
// place of the grouping's copy of all lines. The run starts become the
// offsets of the kept entries as the rows are done.
void Alignment::setSimilarityRowsFromRuns(ListedScores& listed, float maximum)
{
    constexpr int runsAhead = 8;
    const int n1 = g1.nodeCount;
    std::vector<std::size_t>& start = listed.runStart;
    const std::size_t total = listed.scores.size();
    std::vector<SparseSimilarity::Entry> byRow;
    byRow.reserve(total);
    std::vector<ListedScore> row;
    std::size_t from = start[0];
    start[0] = 0;
    for (int i = 0; i < n1; ++i) {
        if (i + runsAhead < n1 && start[i + runsAhead] != ListedScores::none)
            __builtin_prefetch(&listed.scores[start[i + runsAhead]]);
        row.clear();
        // A run ends where a line of another row follows.
        for (std::size_t at = from; at < total && listed.scores[at].row == i; ++at)
            row.push_back(listed.scores[at]);
        keepRow(row.begin(), row.end(), maximum, byRow);
        from = start[i + 1];
        start[i + 1] = byRow.size();
    }
    listed.scores.release();
    similarity.assign(std::move(start), std::move(byRow));
}

// The greedy takes nothing from the skeleton but the importances, so this
// alignment's share of a network's skeleton state (the pair weights above
// all) is let go as soon as that network's importances are known, before
// the other's are summed and the greedy's own state is built: a network
// that only the alignment holds frees it there, some 20 bytes per edge of
// a sparse network, and the run's peak no longer holds it.
void Alignment::align(double lambda, double alpha)
{
    HugeVector<float> importance1 = GreedyAligner::importancesOf(g1, lambda);
    g1.releaseSkeletonState();
    HugeVector<float> importance2 = GreedyAligner::importancesOf(g2, lambda);
    g2.releaseSkeletonState();
    // The aligner's state goes with it, before the measures are taken.
    mapping = GreedyAligner(g1, g2, similarity, std::move(importance1), std::move(importance2), alpha).run();
    evaluate();
}

// One byte per g1 adjacency entry, in row order: whether the entry (u, v)
// is conserved. The component search and the counts all read these, so
// each entry's look-up in its partner row is done once: O(m1 log d2) time
// for largest g2 degree d2, m1 bytes. With `inducedEntries` the same pass
// also counts the g2 entries between partners, from the row of each g1
// node's partner, which is in hand already. A partner's row is the one
// random access per node, so it is fetched a few nodes ahead, its offsets
// before that, together with the partners of the entries to come.
std::vector<unsigned char> Alignment::conservedFlags(int* inducedEntries) const
{
    std::vector<unsigned char> flags(g1.neighbors.size() == 0 ? 0 : g1.neighbors.starts().back(), 0);
    std::vector<char> isPartner;
    if (inducedEntries) {
        isPartner = partnerMarks();
        *inducedEntries = 0;
    }
    constexpr int rowsAhead = 4, offsetsAhead = 8;
    const int n1 = g1.nodeCount;
    std::size_t entry = 0;
    for (int u = 0; u < n1; ++u) {
        if (u + offsetsAhead < n1 && mapping[u + offsetsAhead] != -1)
            g2.neighbors.prefetch(static_cast<std::size_t>(mapping[u + offsetsAhead]));
        if (u + rowsAhead < n1) {
            if (mapping[u + rowsAhead] != -1)
                g2.neighbors.prefetchRow(static_cast<std::size_t>(mapping[u + rowsAhead]));
            for (const int v : g1.neighbors[u + rowsAhead])
                __builtin_prefetch(&mapping[v]);
        }
        const AdjacencyRows::Row row = g1.neighbors[u];
        if (mapping[u] != -1) {
            // The row of u's partner is found once for all of u's entries.
            const AdjacencyRows::Row partnerRow = g2.neighbors[mapping[u]];
            for (std::size_t k = 0; k < row.size(); ++k)
                flags[entry + k] = isConservedEntry(partnerRow, row[k]);
            if (inducedEntries)
                for (const int w : partnerRow)
                    *inducedEntries += isPartner[w];
        }
        entry += row.size();
    }
    return flags;
}

std::vector<char> Alignment::partnerMarks() const
{
    std::vector<char> isPartner(g2.nodeCount, 0);
    for (int partner : mapping)
        if (partner != -1)
            isPartner[partner] = 1;
    return isPartner;
}

// The flags with the induced count, the component search on them, then one
// pass over them for the counts of all three other measures: O(n1 + n2 +
// m1 log d2 + m2) in all.
void Alignment::evaluate()
{
    int inducedEntries = 0;
    const std::vector<unsigned char> flags = conservedFlags(&inducedEntries);
    cccv = componentsOf(flags);
    int inLargest = 0;
    const int conservedEntries = countConservedEntries(flags, largestComponent + 1, inLargest);
    ccce = g1.nodeCount == 0 ? 0 : inLargest / 2;
    ec = ecOf(conservedEntries);
    s3 = s3Of(conservedEntries / 2, inducedEntries / 2);
}

namespace {

// Whether the ascending row holds `value`, by a binary search whose steps
// choose by a conditional move rather than a branch: most rows are a few
// entries long and the looked-up values fall anywhere in them, so each
// step's branch would be a coin toss. O(log size).
bool sortedRowHolds(AdjacencyRows::Row row, int value)
{
    const int* first = row.begin();
    std::size_t size = row.size();
    if (size == 0)
        return false;
    while (size > 1) {
        const std::size_t half = size / 2;
        first = first[half] <= value ? first + half : first;
        size -= half;
    }
    return *first == value;
}

}  // namespace

bool Alignment::isConservedEntry(AdjacencyRows::Row partnerRow, int v) const
{
    return mapping[v] != -1 && sortedRowHolds(partnerRow, mapping[v]);
}

// Counts conserved neighbour entries, each edge from both ends; those
// leaving nodes of component `label` are also counted into `inLabel`.
int Alignment::countConservedEntries(const std::vector<unsigned char>& flags, int label, int& inLabel) const
{
    int count = 0;
    inLabel = 0;
    std::size_t entry = 0;
    for (int u = 0; u < g1.nodeCount; ++u) {
        const std::size_t rowEnd = entry + g1.neighbors[u].size();
        int conserved = 0;
        for (; entry < rowEnd; ++entry)
            conserved += flags[entry];
        count += conserved;
        if (label != 0 && component[u] == label)
            inLabel += conserved;
    }
    return count;
}

int Alignment::getCCCV()
{
    return componentsOf(conservedFlags());
}

// Union-find over the conserved entries, taken in row order: every pass
// over the entries is sequential and only the parents are read at random,
// where a breadth-first search reads each node's row and flags at a random
// place. A root is always linked below the smaller one, so every root is
// its component's smallest node, and labelling the nodes in ascending order
// numbers the components by their smallest node. O(n1 + m1 log n1) time at
// worst for m1 adjacency entries, near-linear in practice; 4 bytes per node.
int Alignment::componentsOf(const std::vector<unsigned char>& flags)
{
    const int n1 = g1.nodeCount;
    std::vector<int> parent(n1);
    for (int u = 0; u < n1; ++u)
        parent[u] = u;
    const auto rootOf = [&parent](int u) {
        // Path halving: each step also points a node at its grandparent.
        while (parent[u] != u)
            u = parent[u] = parent[parent[u]];
        return u;
    };
    std::size_t entry = 0;
    for (int u = 0; u < n1; ++u) {
        const AdjacencyRows::Row row = g1.neighbors[u];
        for (std::size_t k = 0; k < row.size(); ++k) {
            if (!flags[entry + k])
                continue;
            const int a = rootOf(u), b = rootOf(row[k]);
            if (a < b)
                parent[b] = a;
            else if (b < a)
                parent[a] = b;
        }
        entry += row.size();
    }
    component.assign(n1, 0);
    int nextLabel = 1;
    for (int u = 0; u < n1; ++u) {
        const int root = rootOf(u);
        component[u] = root == u ? nextLabel++ : component[root];
    }

    const int labels = nextLabel - 1;
    std::vector<int> size(labels, 0);
    for (int i = 0; i < n1; ++i)
        size[component[i] - 1]++;
    largestComponent = 0;
    for (int p = 0; p < labels; ++p)
        if (size[p] > size[largestComponent])
            largestComponent = p;
    return labels == 0 ? 0 : size[largestComponent];
}

int Alignment::getCCCE()
{
    if (g1.nodeCount == 0)
        return 0;
    int inLargest = 0;
    countConservedEntries(conservedFlags(), largestComponent + 1, inLargest);
    return inLargest / 2;
}

float Alignment::getEC()
{
    return ecOf(countConservedEntries());
}

float Alignment::ecOf(int conservedEntries) const
{
    const int m = std::min(g1.edgeCount, g2.edgeCount);
    if (m == 0)
        return 0;
    return static_cast<float>(conservedEntries) / static_cast<float>(2 * m);
}

int Alignment::countConservedEntries() const
{
    int unused = 0;
    return countConservedEntries(conservedFlags(), 0, unused);
}

int Alignment::countConservedEdges() const
{
    return countConservedEntries() / 2;
}

int Alignment::countInducedEdges() const
{
    const std::vector<char> isPartner = partnerMarks();
    int inducedEntries = 0;
    for (int u = 0; u < g1.nodeCount; ++u) {
        if (mapping[u] == -1)
            continue;
        for (int w : g2.neighbors[mapping[u]])
            inducedEntries += isPartner[w];
    }
    return inducedEntries / 2;
}

float Alignment::getS3()
{
    return s3Of(countConservedEdges(), countInducedEdges());
}

float Alignment::s3Of(int conserved, int induced)
{
    const int m = std::min(g1.edgeCount, g2.edgeCount);
    conservedEdges = conserved;
    inducedEdges = induced;
    const float denominator = (static_cast<float>(m) + static_cast<float>(induced)) - static_cast<float>(conserved);
    if (denominator == 0)
        return 0;
    return static_cast<float>(conserved) / denominator;
}

namespace {

std::ofstream createResultFile(const std::string& path)
{
    std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open())
        throw ResultFileError("cannot create result file " + path);
    return out;
}

void finishResultFile(std::ofstream& out, const std::string& path)
{
    out.close();
    if (out.fail())
        throw ResultFileError("cannot write result file " + path);
}

}  // namespace

void Alignment::outputEvaluation(std::string outputPrefix)
{
    const std::string path = outputPrefix + ".eval";
    std::ofstream out = createResultFile(path);
    const Network& first = swapped ? g2 : g1;
    const Network& second = swapped ? g1 : g2;
    out << "++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++" << std::endl;
    out << "*** CONNECTED COMPONENTS SIZE : " << std::endl;
    out << "Nodes = " << cccv << std::endl;
    out << "Edges = " << ccce << std::endl;
    out << "===============================================================" << std::endl;
    out << "G1:  Nodes : " << first.nodeCount << "  - Edges : " << first.edgeCount << std::endl;
    out << "G2:  Nodes : " << second.nodeCount << "  - Edges : " << second.edgeCount << std::endl;
    out << "EC : " << ec << std::endl;
    out << "S3 : " << s3 << std::endl;
    finishResultFile(out, path);
}

// The lines are gathered in a 1 MB buffer and written a buffer at a time,
// with one flush at the close: the cost is one copy of each name. A name is
// read from its slot, found through the slot places: g1's places come in
// order, g2's in no useful order, so each slot, and for g2 its place before
// that, is fetched a few lines ahead.
void Alignment::outputAlignment(std::string outputPrefix)
{
    const std::string path = outputPrefix + ".alignment";
    std::ofstream out = createResultFile(path);
    constexpr std::size_t bufferSize = std::size_t(1) << 20;
    std::string buffer;
    buffer.reserve(bufferSize + 256);
    constexpr int slotsAhead = 8, placesAhead = 16;
    const NodeNames& names1 = g1.names;
    const NodeNames& names2 = g2.names;
    for (int i = 0; i < g1.nodeCount; ++i) {
        if (i + placesAhead < g1.nodeCount && names2.holds(mapping[i + placesAhead]))
            names2.prefetchPlace(mapping[i + placesAhead]);
        if (i + slotsAhead < g1.nodeCount) {
            names1.prefetchName(i + slotsAhead);
            if (names2.holds(mapping[i + slotsAhead]))
                names2.prefetchName(mapping[i + slotsAhead]);
        }
        const std::string_view own = names1.nameOf(i);
        const std::string_view partner = names2.holds(mapping[i]) ? names2.nameOf(mapping[i]) : std::string_view();
        buffer.append(swapped ? partner : own).append(1, ' ').append(swapped ? own : partner).append(1, '\n');
        if (buffer.size() >= bufferSize) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    finishResultFile(out, path);
}
