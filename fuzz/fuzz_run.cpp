// A whole run in memory: two networks (edge lists or LEDA graphs) and a
// similarity file, with the run parameters taken from the first three bytes.
//
// Layout: byte 0 picks lambda (0..255 onto [0, 1], both ends reachable),
// byte 1 picks alpha from a table of ordinary and awkward values, byte 2 the
// degree limit (0..100). The rest is the first edge list, the second edge
// list and the similarity text, separated by the line "%%" (that is, the
// bytes LF % % LF); missing parts are empty. A part whose first line is
// LEDA.GRAPH is a LEDA graph.
//
// The greedy's alignment is then refined for a small step budget, with the
// objective, similarity weight, seed, chain count and a partial start (some
// partners dropped, to be filled again) drawn from the same three bytes.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Alignment.h"
#include "Annealer.h"
#include "FuzzSupport.h"
#include "Network.h"
#include "SearchState.h"
#include "StartFill.h"

namespace {

const double alphas[] = {0.0,
                         0.7,
                         1.0,
                         -0.5,
                         1.5,
                         0.1,
                         std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()};

// Either format, told apart as the network constructor tells them.
bool readNetwork(const std::string& text, int degreeLimit, Network& g)
{
    std::istringstream in(text);
    std::string head;
    const bool isLeda = takeLedaHeader(in, head);
    if (isLeda ? g.readLeda(in).found() : g.readEdges(in, head) != EdgeListFault::None)
        return false;
    g.allocateSkeletonState();
    g.skeletonInitialValue();
    g.makeSkeleton(degreeLimit);
    fuzz::checkNetworkRecord(g, isLeda);
    fuzz::checkSkeletonOutcome(g, degreeLimit);
    return true;
}

std::vector<std::string> splitParts(const std::string& body)
{
    static const std::string separator = "\n%%\n";
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (parts.size() < 2) {
        const std::size_t at = body.find(separator, start);
        if (at == std::string::npos)
            break;
        parts.push_back(body.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(body.substr(start));
    parts.resize(3);
    return parts;
}

bool hasSelfLoop(const Network& g)
{
    for (int i = 0; i < g.nodeCount; ++i)
        if (std::binary_search(g.neighbors[i].begin(), g.neighbors[i].end(), i))
            return true;
    return false;
}

bool adjacent(const Network& g, int a, int b)
{
    return std::binary_search(g.neighbors[a].begin(), g.neighbors[a].end(), b);
}

void checkAlignment(const Alignment& a)
{
    const Network& g1 = a.g1;
    const Network& g2 = a.g2;
    const int n1 = g1.nodeCount;
    const int n2 = g2.nodeCount;
    fuzz::require(n1 <= n2, "g1 is the larger network", n1, n2);
    fuzz::require(static_cast<int>(a.mapping.size()) == n1, "mapping size differs from g1",
                  static_cast<double>(a.mapping.size()), n1);
    std::vector<int> partnerOf(n2, -1);
    for (int i = 0; i < n1; ++i) {
        const int partner = a.mapping[i];
        if (partner == -1)
            continue;
        fuzz::require(partner >= 0 && partner < n2, "partner out of range", i, partner);
        fuzz::require(partnerOf[partner] == -1, "a g2 node is used twice", i, partner);
        partnerOf[partner] = i;
    }

    // The measures again, counted the plain way from the mapping alone.
    int conservedEntries = 0;
    int inducedEntries = 0;
    for (int u = 0; u < n1; ++u) {
        if (a.mapping[u] == -1)
            continue;
        for (int v : g1.neighbors[u])
            if (a.mapping[v] != -1 && adjacent(g2, a.mapping[u], a.mapping[v]))
                ++conservedEntries;
        for (int w : g2.neighbors[a.mapping[u]])
            if (partnerOf[w] != -1)
                ++inducedEntries;
    }
    const int m = std::min(g1.edgeCount, g2.edgeCount);
    if (m > 0) {
        const float ec = static_cast<float>(conservedEntries) / static_cast<float>(2 * m);
        fuzz::require(a.ec == ec, "EC differs from the conserved entries", a.ec, ec);
        const int conserved = conservedEntries / 2;
        const float denominator =
            (static_cast<float>(m) + static_cast<float>(inducedEntries / 2)) - static_cast<float>(conserved);
        fuzz::require(denominator >= static_cast<float>(m), "S3 denominator below m", denominator, m);
        fuzz::require(a.s3 == static_cast<float>(conserved) / denominator, "S3 differs from its counts", a.s3);
    }

    fuzz::require(a.ec >= 0, "EC is negative", a.ec);
    // A conserved self-loop is one entry, half an edge, and the edge counts
    // drop the odd half: with self-loops on both sides EC may pass 1 by that
    // half edge, never more. Without them it is a true share.
    const bool halfEdges = hasSelfLoop(g1) && hasSelfLoop(g2);
    if (m > 0) {
        const float bound = halfEdges ? static_cast<float>(2 * m + 1) / static_cast<float>(2 * m) : 1.0f;
        fuzz::require(a.ec <= bound, "EC above its bound", a.ec, bound);
    }
    fuzz::require(a.s3 >= 0 && a.s3 <= 1, "S3 out of [0, 1]", a.s3);
    fuzz::require(a.ccce >= 0, "negative conserved component edges", a.ccce);
    fuzz::require(a.ccce <= conservedEntries / 2, "component holds more conserved edges than there are", a.ccce);
    fuzz::require(a.cccv >= 0 && a.cccv <= n1, "conserved component nodes out of range", a.cccv, n1);
    fuzz::require(n1 == 0 || a.cccv >= 1, "no largest component in a non-empty g1", a.cccv);
}

// Refines the greedy's alignment with drawn options and checks that the
// result is a complete one-to-one alignment whose tracked counts equal a
// plain recount and whose objective is no worse than its start's.
void checkRefinement(Alignment& a, const std::uint8_t* data, bool similarityRead)
{
    static const Objective objectives[] = {Objective::S3, Objective::EC, Objective::ICS};
    static const double weights[] = {0.0, 0.3, 1.0, 0.75};
    const Objective objective = objectives[data[0] % 3];
    const double weight = similarityRead ? weights[(data[1] / 16) % 4] : 0.0;
    const std::uint64_t seed = static_cast<std::uint64_t>(data[0]) * 257 + data[2];
    const int chains = 1 + data[2] / 101;

    std::vector<int> start = a.mapping;
    for (std::size_t u = data[1] % 3; u < start.size(); u += 3)
        start[u] = -1;
    fillUnaligned(start, a.g2.nodeCount, a.similarity);
    std::vector<char> used(a.g2.nodeCount, 0);
    for (int partner : start) {
        fuzz::require(partner >= 0 && partner < a.g2.nodeCount && !used[partner], "filled start not one-to-one", partner);
        used[partner] = 1;
    }

    const SearchProblem problem(a.g1, a.g2, a.similarity, objective, weight);
    const std::atomic<bool> neverStop{false};
    Annealer annealer(problem, start, seed, chains);
    const SearchOutcome outcome = annealer.run(SearchBudget{std::nullopt, 3000}, neverStop, [](const SearchProgress&) {});
    fuzz::require(outcome.last.bestValue >= outcome.startValue, "refinement ended below its start",
                  outcome.last.bestValue, outcome.startValue);
    std::fill(used.begin(), used.end(), 0);
    for (int partner : outcome.mapping) {
        fuzz::require(partner >= 0 && partner < a.g2.nodeCount && !used[partner], "refined alignment not one-to-one",
                      partner);
        used[partner] = 1;
    }
    const SearchState recounted(problem, outcome.mapping);
    fuzz::require(recounted.counts() == outcome.last.bestCounts, "tracked counts differ from a recount");
    fuzz::require(recounted.value() == outcome.last.bestValue, "tracked objective differs from a recount",
                  recounted.value(), outcome.last.bestValue);

    a.mapping = outcome.mapping;
    a.evaluate();
    checkAlignment(a);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The aligner's passes grow with the node counts; small inputs keep each
    // run short and the search fast.
    if (size < 3 || size > 4096)
        return 0;
    const double lambda = data[0] / 255.0;
    const double alpha = alphas[data[1] % (sizeof alphas / sizeof alphas[0])];
    const int degreeLimit = data[2] % 101;
    const std::vector<std::string> parts =
        splitParts(std::string(reinterpret_cast<const char*>(data) + 3, size - 3));

    Network first, second;
    if (!readNetwork(parts[0], degreeLimit, first) || !readNetwork(parts[1], degreeLimit, second))
        return 0;

    Alignment alignment(first, second);
    if (alpha != 1) {
        fuzz::TemporaryFile file(reinterpret_cast<const std::uint8_t*>(parts[2].data()), parts[2].size());
        alignment.readblast(file.name());
    }
    alignment.align(lambda, alpha);
    checkAlignment(alignment);
    if (alignment.g1.nodeCount > 0)
        checkRefinement(alignment, data, alpha != 1);
    return 0;
}
