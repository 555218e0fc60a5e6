/*
 * Builds random test problems as plain text: two tab-separated edge lists, maybe a similarity
 * file, and the options that go with them. The three entry points fill graphs whose edges are
 * index pairs into a name list, and the assemble overloads turn those into text. A node without an
 * edge never reaches the edge list. Every draw comes from one shared engine, so a case depends on
 * the seed and on all cases made before it, and adding or reordering a draw changes what follows.
 */
#include "RandomCase.h"

#include <algorithm>
#include <set>
#include <sstream>

// Gives 0 to bound - 1. A bound of zero or less gives 0 without drawing, which avoids a modulo by
// zero but is no valid index into an empty list, so callers check for emptiness first.
int RandomCaseGenerator::below(int bound)
{
    return bound <= 0 ? 0 : static_cast<int>(random() % static_cast<std::uint64_t>(bound));
}

bool RandomCaseGenerator::chance(int percent)
{
    return below(100) < percent;
}

// Graph families: 0 sparse random, 1 tree, 2 path numbered at random,
// 3 star, 4 clique, 5 ring lattice (regular), 6 dense random, 7 disjoint
// copies of a small clique, 8 grid.
void RandomCaseGenerator::addFamilyEdges(Graph& g, int family)
{
    const int n = static_cast<int>(g.names.size());
    if (n == 0)
        return;
    auto add = [&g](int a, int b) { g.edges.push_back({a, b}); };
    switch (family) {
    case 0: {
        // Both ends are drawn independently, so self-loops and repeated edges can occur here too.
        const int m = below(3 * n + 1);
        for (int e = 0; e < m; ++e)
            add(below(n), below(n));
        break;
    }
    // Joining each node to an earlier one gives n - 1 edges, connected and free of cycles.
    case 1:
        for (int i = 1; i < n; ++i)
            add(i, below(i));
        break;
    case 2: {
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        for (int i = 1; i < n; ++i)
            add(order[i - 1], order[i]);
        break;
    }
    case 3: {
        const int centre = below(n);
        for (int i = 0; i < n; ++i)
            if (i != centre)
                add(centre, i);
        break;
    }
    case 4: {
        // The clique takes 2 to 15 nodes, or all of a smaller graph. Each remaining node hangs
        // from an earlier one, so trees grow out of the clique.
        const int k = std::min(n, 2 + below(14));
        for (int i = 0; i < k; ++i)
            for (int j = i + 1; j < k; ++j)
                add(i, j);
        for (int i = k; i < n; ++i)
            add(i, below(i));
        break;
    }
    case 5: {
        const int half = 1 + below(4);
        addRingLattice(g, half);
        break;
    }
    case 6: {
        const int percent = 10 + below(60);
        // Looking at most 39 nodes ahead keeps the edge count linear in n instead of quadratic.
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n && j < i + 40; ++j)
                if (chance(percent))
                    add(i, j);
        // The closing ring gives every node an edge even when the draws above gave none. A single
        // node gets a self-loop.
        for (int i = 0; i < n; ++i)
            add(i, (i + 1) % n);
        break;
    }
    case 7: {
        const int k = 2 + below(5);
        for (int base = 0; base + k <= n; base += k)
            for (int i = 0; i < k; ++i)
                for (int j = i + 1; j < k; ++j)
                    add(base + i, base + j);
        // The nodes left over after the last whole clique each join a random node, perhaps
        // themselves. With n = 11 and k = 4 the cliques start at 0 and 4, and nodes 8, 9 and 10
        // are left over.
        for (int i = n - n % k; i < n; ++i)
            add(i, below(n));
        break;
    }
    default: {
        const int width = 1 + below(8);
        addGrid(g, width);
        // A grid of one node has no edges, so a self-loop keeps the node in the edge list.
        if (n == 1)
            add(0, 0);
        break;
    }
    }
}

// Every node joined to the next `half` nodes around a ring: a regular graph.
void RandomCaseGenerator::addRingLattice(Graph& g, int half)
{
    const int n = static_cast<int>(g.names.size());
    // The modulo closes the ring. In small graphs it also wraps onto earlier targets: with n = 3
    // and half = 4, node 0 is joined to 1, 2, 0 and 1 again.
    for (int i = 0; i < n; ++i)
        for (int s = 1; s <= half; ++s)
            g.edges.push_back({i, (i + s) % n});
}

// The nodes in rows of `width`, each joined to its right and lower neighbour.
void RandomCaseGenerator::addGrid(Graph& g, int width)
{
    const int n = static_cast<int>(g.names.size());
    for (int i = 0; i < n; ++i) {
        // The last node of a row gets no right neighbour. With width 1 every node ends its row, so
        // only the downward edges remain and the grid is a path.
        if ((i + 1) % width != 0 && i + 1 < n)
            g.edges.push_back({i, i + 1});
        if (i + width < n)
            g.edges.push_back({i, i + width});
    }
}

RandomCaseGenerator::Graph RandomCaseGenerator::makeGraph(int nodes, const std::string& prefix)
{
    Graph g;
    // The "p" names ignore the prefix, so two graphs made with different prefixes can share a name
    // such as p4.
    for (int i = 0; i < nodes; ++i)
        g.names.push_back(chance(30) ? "p" + std::to_string(i) : prefix + std::to_string(i));
    addFamilyEdges(g, below(9));
    if (chance(30))
        for (int k = below(4); k > 0 && nodes > 0; --k) {
            const int v = below(nodes);
            g.edges.push_back({v, v});
        }
    if (chance(30))
        for (int k = below(6); k > 0 && !g.edges.empty(); --k) {
            // The edge is copied by value: swapping its ends must leave the original alone, and
            // push_back may move the vector's storage.
            auto e = g.edges[below(static_cast<int>(g.edges.size()))];
            if (chance(50))
                std::swap(e.first, e.second);
            g.edges.push_back(e);
        }
    std::shuffle(g.edges.begin(), g.edges.end(), random);
    return g;
}

// Counts only nodes that some edge uses, as the edge list shows them. Five names with edges 0-1
// and 1-1 count as 2.
int RandomCaseGenerator::nodeCountOf(const Graph& g)
{
    std::set<int> used;
    for (const auto& e : g.edges) {
        used.insert(e.first);
        used.insert(e.second);
    }
    return static_cast<int>(used.size());
}

std::string RandomCaseGenerator::edgeList(const Graph& g)
{
    std::string text;
    const bool crlf = chance(5);
    for (const auto& e : g.edges) {
        text += g.names[e.first] + '\t' + g.names[e.second];
        if (chance(2))
            text += "\textra";
        text += crlf ? "\r\n" : "\n";
    }
    return text;
}

std::string RandomCaseGenerator::similarityFile(const Graph& rows, const Graph& columns)
{
    std::ostringstream text;
    const int style = below(7);
    // Every pair listed, with scores of both signs: the search among pairs
    // without a similarity then has nothing, or nearly nothing, to find.
    if (style == 6 && rows.names.size() * columns.names.size() <= 400) {
        // Leaves out about one pair in twenty; the scores run from -10 to 10.
        for (const std::string& a : rows.names)
            for (const std::string& b : columns.names)
                if (!chance(5))
                    text << a << '\t' << b << '\t' << below(21) - 10 << '\n';
        return text.str();
    }
    // With 10 row names there are at most 60 lines. Without row names the bound is 1 and no line
    // is written, so "none" can only appear for the columns.
    const int lines = below(static_cast<int>(rows.names.size() * (1 + below(6))) + 1);
    const char* fixedScores[] = {"1", "0.5", "2", "0", "-1", "1e-5", "3.25", "100"};
    for (int k = 0; k < lines; ++k) {
        const std::string& a = rows.names.empty() ? std::string("none") : rows.names[below(static_cast<int>(rows.names.size()))];
        const std::string& b = columns.names.empty() ? std::string("none") : columns.names[below(static_cast<int>(columns.names.size()))];
        std::string score;
        switch (style) {
        case 0:
            score = fixedScores[below(8)];
            break;
        case 1:
            score = std::to_string(below(1000) - (chance(20) ? 500 : 0));
            break;
        case 2:
            score = "-" + std::to_string(1 + below(50));
            break;
        // Styles 3 to 5 come here, and so does style 6 when the full table would exceed 400 pairs.
        // Scores run from 0 to 99.999.
        default:
            score = std::to_string(below(100000) / 1000.0);
            break;
        }
        // A few lines are irregular on purpose: an unknown name, a missing score, a score that is
        // no number, or an additional column.
        if (chance(3))
            text << "unknown" << k << '\t' << b << '\t' << score << '\n';
        else if (chance(2))
            text << a << '\t' << b << '\n';
        else if (chance(2))
            text << a << '\t' << b << "\tabc\n";
        else
            text << a << '\t' << b << '\t' << score << (chance(10) ? "\tcolumn\n" : "\n");
    }
    return text.str();
}

std::vector<std::string> RandomCaseGenerator::makeOptions(bool& needsSimilarity)
{
    // The bounds 7 and 16 passed to below must match the lengths of these two arrays.
    static const char* lambdas[] = {"0", "0.1", "0.5", "1", "0.3333", "0.9", "0.01"};
    static const char* alphas[] = {"0.7", "1",   "0",   "0.5", "1.5",  "-0.5",  "0.3", "2",
                                   "-3",  "0.9999999", "0.1", "nan", "inf", "-inf", "1e300", "-1e-300"};
    std::vector<std::string> options;
    if (chance(70))
        options.insert(options.end(), {"-l", lambdas[below(7)]});
    // Stands for a run without "-a", which therefore counts as needing a similarity file.
    std::string alpha = "0.7";
    if (chance(80)) {
        alpha = alphas[below(16)];
        options.insert(options.end(), {"-a", alpha});
    }
    if (chance(70))
        options.insert(options.end(), {"-d", std::to_string(chance(50) ? below(12) : below(101))});
    needsSimilarity = alpha != "1";
    return options;
}

RandomCase RandomCaseGenerator::next(int maxNodes)
{
    const int shape = below(10);
    int n1 = below(maxNodes + 1);
    int n2 = shape < 3 ? n1 : below(maxNodes + 1);
    // Drawn after n2, so the second network keeps its size while the first shrinks to 0, 1 or 2
    // nodes.
    if (chance(10))
        n1 = below(3);
    return assemble(makeGraph(n1, "a"), makeGraph(n2, "b"));
}

RandomCase RandomCaseGenerator::large(int nodes)
{
    static const int families[] = {5, 6, 8};
    Graph first, second;
    for (int i = 0; i < nodes; ++i)
        first.names.push_back("a" + std::to_string(i));
    // The bound is drawn anew at each test, so the second network has at least as many names as
    // the first and usually stops well short of the 199 extra that are possible.
    for (int i = 0; i < nodes + below(200); ++i)
        second.names.push_back(chance(50) ? "a" + std::to_string(i) : "b" + std::to_string(i));
    addFamilyEdges(first, families[below(3)]);
    addFamilyEdges(second, families[below(3)]);
    std::shuffle(first.edges.begin(), first.edges.end(), random);
    std::shuffle(second.edges.begin(), second.edges.end(), random);
    return assemble(first, second);
}

namespace {

// Each row is one run's options; a row without "-a 1" reads a similarity file.
const std::vector<std::vector<std::string>>& tieOptionTable()
{
    // A row with alpha 1 must begin with "-a", "1", because manyTies looks only at the first two
    // entries to decide whether a similarity file is needed.
    static const std::vector<std::vector<std::string>> table = {
        {"-a", "1"},
        {"-a", "1", "-d", "0"},
        {"-a", "0"},
        {"-a", "0.7"},
        {"-a", "-0.5"},
        {"-a", "1", "-l", "0"},
        {"-a", "1", "-l", "1"},
        {"-a", "0.7", "-l", "1", "-d", "100"},
        {"-a", "-2", "-l", "0", "-d", "2"},
        {"-a", "1", "-d", "100"},
        {"-a", "0.5", "-l", "0.5", "-d", "3"},
        {"-a", "0", "-l", "0", "-d", "1"},
    };
    return table;
}

}  // namespace

int RandomCaseGenerator::tieOptionSets()
{
    return static_cast<int>(tieOptionTable().size());
}

// Tie shapes: 0 leaves on a few centres joined in a path, 1 one long chain
// (numbered along it or at random), 2 a grid two, three or about sqrt(n)
// wide, 3 a ring lattice, 4 many short chains.
void RandomCaseGenerator::addTieShape(Graph& g, int shape)
{
    const int n = static_cast<int>(g.names.size());
    auto add = [&g](int a, int b) { g.edges.push_back({a, b}); };
    switch (shape) {
    case 0: {
        const int centres = std::min(n, 1 + below(5));
        for (int c = 1; c < centres; ++c)
            add(c - 1, c);
        for (int i = centres; i < n; ++i)
            add(below(centres), i);
        break;
    }
    case 1:
        if (chance(50))
            addFamilyEdges(g, 2);
        else
            for (int i = 1; i < n; ++i)
                add(i - 1, i);
        break;
    case 2: {
        int width = 2 + below(2);
        // Half the time the width grows to the first one whose square reaches n: 50 nodes give
        // width 8.
        if (chance(50))
            while (width * width < n)
                ++width;
        addGrid(g, width);
        break;
    }
    case 3: {
        const int half = 1 + below(3);
        addRingLattice(g, half);
        break;
    }
    default:
        // Chains take 2 to 5 nodes and the last is cut at n. With n = 7 and two chains of 3, node
        // 6 stays without an edge.
        for (int start = 0; start + 1 < n;) {
            const int length = 2 + below(4);
            for (int i = start + 1; i < start + length && i < n; ++i)
                add(i - 1, i);
            start += length;
        }
        break;
    }
}

RandomCase RandomCaseGenerator::manyTies(int nodes, int optionSet)
{
    const int shape = below(5);
    Graph first, second;
    for (int i = 0; i < nodes; ++i)
        first.names.push_back("a" + std::to_string(i));
    const int more = nodes + below(nodes / 10 + 1);
    for (int i = 0; i < more; ++i)
        second.names.push_back(chance(50) ? "a" + std::to_string(i) : "b" + std::to_string(i));
    addTieShape(first, shape);
    addTieShape(second, chance(70) ? shape : below(5));
    if (chance(50))
        std::shuffle(first.edges.begin(), first.edges.end(), random);
    if (chance(50))
        std::shuffle(second.edges.begin(), second.edges.end(), random);
    // Row numbers wrap around the table, so with its 12 rows 14 means row 2. The number must not
    // be negative, as the remainder would be too.
    const std::vector<std::string>& options = tieOptionTable()[optionSet % tieOptionSets()];
    const bool needsSimilarity = !(options.size() >= 2 && options[0] == "-a" && options[1] == "1");
    return assemble(first, second, options, needsSimilarity);
}

RandomCase RandomCaseGenerator::assemble(const Graph& first, const Graph& second)
{
    bool needsSimilarity = false;
    std::vector<std::string> options = makeOptions(needsSimilarity);
    return assemble(first, second, std::move(options), needsSimilarity);
}

RandomCase RandomCaseGenerator::assemble(const Graph& first, const Graph& second, std::vector<std::string> options,
                                         bool needsSimilarity)
{
    RandomCase c;
    c.firstNetwork = edgeList(first);
    c.secondNetwork = edgeList(second);
    c.options = std::move(options);
    // A fifth of the cases that need no similarity file get one anyway.
    if (needsSimilarity || chance(20)) {
        c.hasSimilarity = true;
        // The network with fewer nodes in its edge list supplies the first column, and the first
        // network does so on a tie.
        const bool firstIsRows = nodeCountOf(first) <= nodeCountOf(second);
        // One file in ten is empty, yet hasSimilarity stays true and "-b" is still passed.
        c.similarity = chance(10) ? std::string() : firstIsRows ? similarityFile(first, second) : similarityFile(second, first);
        c.options.insert(c.options.end(), {"-b", "sim.txt"});
    }
    std::ostringstream description;
    description << "nodes " << nodeCountOf(first) << " and " << nodeCountOf(second) << ", options";
    for (const auto& o : c.options)
        description << ' ' << o;
    c.description = description.str();
    return c;
}
