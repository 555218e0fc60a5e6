/*
 * Checks the measures that Alignment::evaluate leaves in an alignment, first against values worked
 * out by hand for small networks, then against an independent recount on random ones. In both
 * tests a.mapping is filled before evaluate runs, with the g2 partner of each g1 node or -1 for an
 * unaligned one. Expected fractions go through ecOf and s3Of, so floats can be compared exactly.
 * Component labels count from 1, but largestComponent is an index from 0, so index 1 means label
 * 2.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Alignment.h"
#include "Network.h"
#include "TestSupport.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The measures' own float arithmetic, so expected values compare exactly.
float ecOf(int conservedEntries, int m)
{
    // An edge between two nodes gives two entries and a loop only one. A loop can therefore lift
    // the result above 1: 3 entries with m = 1 give 1.5.
    return static_cast<float>(conservedEntries) / static_cast<float>(2 * m);
}

float s3Of(int conserved, int m, int induced)
{
    // The order of these float operations matters, since another grouping could round differently
    // and break the exact comparisons.
    return static_cast<float>(conserved) /
           ((static_cast<float>(m) + static_cast<float>(induced)) - static_cast<float>(conserved));
}

void mapByName(Alignment& a, const Pairs& pairs)
{
    // Nodes that no pair mentions stay at -1, that is unaligned. The first name of each pair must
    // belong to a.g1, because the index found is used unchecked.
    a.mapping.assign(a.g1.nodeCount, -1);
    for (const auto& p : pairs)
        a.mapping[a.g1.findNode(p.first)] = a.g2.findNode(p.second);
}

Pairs identity(const Network& net)
{
    Pairs pairs;
    for (int i = 0; i < net.nodeCount; ++i)
        pairs.emplace_back(net.nameOf(i), net.nameOf(i));
    return pairs;
}

struct EvaluationCase {
    const char* label;
    std::string g1;
    std::string g2;  // empty: the same file as g1, aligned node for node
    Pairs mapping;
    // Number of nodes in the largest component joined by conserved edges; ccce counts the
    // conserved edges inside that component.
    int cccv;
    int ccce;
    float ec;
    float s3;
    int largestComponent;        // -1: not checked
    std::vector<int> component;  // empty: not checked
};

class EvaluationTest : public ::testing::Test {
protected:
    Alignment evaluated(const EvaluationCase& c)
    {
        // With an empty g2 the text of g1 is read twice and the mapping of the case is ignored.
        const bool same = c.g2.empty();
        Alignment a(readNetwork(dir, c.g1), readNetwork(dir, same ? c.g1 : c.g2));
        mapByName(a, same ? identity(a.g1) : c.mapping);
        a.evaluate();
        return a;
    }

    ScratchDir dir;
};

// All ten edges among five nodes, so every edge between their partners in g2 is conserved.
const std::string k5 = "k0\tk1\nk0\tk2\nk0\tk3\nk0\tk4\nk1\tk2\nk1\tk3\nk1\tk4\nk2\tk3\nk2\tk4\nk3\tk4\n";

TEST_F(EvaluationTest, MeasuresOfHandMadeMappings)
{
    // Worked example, "induced g2 edge": a path of 2 edges lies on a triangle, so m = min(2, 3) =
    // 2, 2 edges are conserved and 3 induced. EC is 4 / 4 = 1 and S3 is 2 / (2 + 3 - 2) = 2/3.
    const std::vector<EvaluationCase> cases = {
        // Components {a,b} and {c,d,e,f}; the larger one is not node 0's.
        {"identical networks", "a\tb\nc\td\nd\te\ne\tc\ne\tf\n", "", {}, 4, 4, 1, 1, 1, {1, 1, 2, 2, 2, 2}},
        {"no conserved edge", "a\tb\nb\tc\n", "p\tq\nr\ts\n", {{"a", "p"}, {"b", "r"}, {"c", "q"}}, 1, 0, 0, 0, 0,
         {1, 2, 3}},
        // c unaligned: b-c and c-d are lost and c stands alone.
        {"unaligned node", "a\tb\nb\tc\nc\td\n", "p\tq\nq\tr\nr\ts\n", {{"a", "p"}, {"b", "q"}, {"d", "s"}}, 2, 1,
         ecOf(2, 3), s3Of(1, 3, 1), 0, {1, 1, 2, 3}},
        // A path and a triangle of three nodes each: the lower index wins.
        {"equal largest, path first", "a\tb\nb\tc\nd\te\ne\tf\nf\td\n", "", {}, 3, 2, 1, 1, 0, {1, 1, 1, 2, 2, 2}},
        {"equal largest, triangle first", "d\te\ne\tf\nf\td\na\tb\nb\tc\n", "", {}, 3, 3, 1, 1, 0,
         {1, 1, 1, 2, 2, 2}},
        {"induced g2 edge", "a\tb\nb\tc\n", "p\tq\nq\tr\nr\tp\n", {{"a", "p"}, {"b", "q"}, {"c", "r"}}, 3, 2, 1,
         s3Of(2, 2, 3), 0, {}},
        {"no induced extra", "a\tb\nb\tc\n", "p\tq\nq\tr\n", {{"a", "p"}, {"b", "q"}, {"c", "r"}}, 3, 2, 1, 1, 0,
         {}},
        // g1: 5 nodes, 10 edges; g2: 8 nodes, 7 edges, so m is 7.
        {"m from the smaller edge count", k5, "p0\tp1\np1\tp2\np2\tp3\np3\tp4\np4\tp0\np5\tp6\np6\tp7\n",
         {{"k0", "p0"}, {"k1", "p1"}, {"k2", "p2"}, {"k3", "p3"}, {"k4", "p4"}}, 5, 5, ecOf(10, 7), s3Of(5, 7, 5), 0,
         {}},
        // The loop adds one entry: R = 3 with m = 1.
        {"conserved self-loop", "a\ta\na\tb\n", "", {}, 2, 1, ecOf(3, 1), s3Of(1, 1, 1), 0, {1, 1}},
        // Every node its own component, the last label equal to the node
        // count, and that node's loop conserved.
        {"self-loop on last singleton", "a\tb\nc\tc\n", "p\tq\nr\tr\ns\tt\n", {{"a", "p"}, {"b", "s"}, {"c", "r"}},
         1, 0, ecOf(1, 1), 0, 0, {1, 2, 3}},
        {"g1 without edges, aligned", "a\ta\n", "p\tp\np\tq\n", {{"a", "p"}}, 1, 0, 0, 0, 0, {1}},
        {"g1 without edges, unaligned", "a\ta\n", "p\tp\np\tq\n", {}, 1, 0, 0, 0, 0, {1}},
        {"g1 without nodes", "", "p\tq\n", {}, 0, 0, 0, 0, -1, {}},
    };
    for (const EvaluationCase& c : cases) {
        SCOPED_TRACE(c.label);
        Alignment a = evaluated(c);
        EXPECT_EQ(a.cccv, c.cccv);
        EXPECT_EQ(a.ccce, c.ccce);
        EXPECT_EQ(a.ec, c.ec);
        EXPECT_EQ(a.s3, c.s3);
        if (c.largestComponent >= 0) {
            EXPECT_EQ(a.largestComponent, c.largestComponent);
        }
        if (!c.component.empty()) {
            EXPECT_EQ(a.component, c.component);
        }
    }
}

// An independent recount: conserved edges and loops, induced g2 edges and
// components by union-find, straight from the lines of the two files.
struct Recount {
    // The zeros are also the final answer for a g1 without nodes, where recount returns early.
    int cccv = 0, ccce = 0, largestComponent = 0;
    float ec = 0, s3 = 0;
    std::vector<int> component;
};

int findRoot(std::vector<int>& parent, int x)
{
    // Each step hangs x on its grandparent, which shortens the path for later calls. In the chain
    // 0, 1, 2, 3 a search from 0 visits 2 and then the root 3.
    while (parent[x] != x)
        x = parent[x] = parent[parent[x]];
    return x;
}

// Both matrices must use the node numbers of a.g1 and a.g2, because mapping indexes them directly.
Recount recount(const std::vector<std::vector<bool>>& adj1, const std::vector<std::vector<bool>>& adj2,
                const std::vector<int>& mapping)
{
    const int n1 = static_cast<int>(adj1.size());
    auto conserved = [&](int u, int v) {
        // The tests for -1 come first, as it would be an invalid index into adj2.
        return mapping[u] != -1 && mapping[v] != -1 && adj1[u][v] && adj2[mapping[u]][mapping[v]];
    };
    int edges = 0, loops = 0;
    std::vector<int> parent(n1);
    std::iota(parent.begin(), parent.end(), 0);
    // Starting v at u meets each undirected pair once and each loop once. A loop joins a node to
    // itself and leaves the components unchanged.
    for (int u = 0; u < n1; ++u)
        for (int v = u; v < n1; ++v)
            if (conserved(u, v)) {
                (u == v ? loops : edges)++;
                parent[findRoot(parent, u)] = findRoot(parent, v);
            }

    // An edge of g2 is induced when both its ends are partners of aligned nodes, whether or not g1
    // has a matching edge.
    std::vector<bool> isPartner(adj2.size(), false);
    for (int p : mapping)
        if (p != -1)
            isPartner[p] = true;
    int inducedEdges = 0, inducedLoops = 0;
    for (std::size_t x = 0; x < adj2.size(); ++x)
        for (std::size_t y = x; y < adj2.size(); ++y)
            if (isPartner[x] && isPartner[y] && adj2[x][y])
                (x == y ? inducedLoops : inducedEdges)++;

    const int m = std::min(edgeCountOf(adj1), edgeCountOf(adj2));
    const int entries = 2 * edges + loops;
    // Integer division drops an odd loop: one edge and one loop make 3 entries and count as 1,
    // while two loops together count as 1.
    const int c = entries / 2;
    const int induced = (2 * inducedEdges + inducedLoops) / 2;

    Recount r;
    // Without this guard m = 0 would divide by zero in ecOf, and could do so in s3Of.
    r.ec = m == 0 ? 0 : ecOf(entries, m);
    r.s3 = m == 0 ? 0 : s3Of(c, m, induced);

    // Labels go by the lowest node of each component.
    std::vector<int> labelOfRoot(n1, 0);
    std::vector<int> sizes;
    int next = 0;
    r.component.assign(n1, 0);
    for (int u = 0; u < n1; ++u) {
        const int root = findRoot(parent, u);
        // Zero means that the root has no label yet. Labels start at 1, so the size of a component
        // is kept at its label minus 1.
        if (labelOfRoot[root] == 0) {
            labelOfRoot[root] = ++next;
            sizes.push_back(0);
        }
        r.component[u] = labelOfRoot[root];
        sizes[r.component[u] - 1]++;
    }
    // sizes is empty here, so the lookup of the largest component below would read past its end.
    if (n1 == 0)
        return r;
    // max_element returns the first of equal maxima, so the component with the lower label wins a
    // tie.
    r.largestComponent = static_cast<int>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
    r.cccv = sizes[r.largestComponent];
    int inEdges = 0, inLoops = 0;
    for (int u = 0; u < n1; ++u)
        for (int v = u; v < n1; ++v)
            if (r.component[u] == r.largestComponent + 1 && conserved(u, v))
                (u == v ? inLoops : inEdges)++;
    r.ccce = (2 * inEdges + inLoops) / 2;
    return r;
}

TEST_F(EvaluationTest, MatchesRecountOnRandomMappings)
{
    std::mt19937 rng(4242);
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const EdgeList list1 = randomEdgeList(rng, "u", 2 + round % 7, 2 + round % 15, 12);
        const EdgeList list2 = randomEdgeList(rng, "w", 3 + round % 9, 2 + (round * 5) % 21, 12);
        Network first = readNetwork(dir, list1.text());
        Network second = readNetwork(dir, list2.text());
        Alignment a(first, second);
        // The constructor may exchange the two networks, so the edge lists must follow for adj1 to
        // describe a.g1.
        const EdgeList& l1 = a.swapped ? list2 : list1;
        const EdgeList& l2 = a.swapped ? list1 : list2;
        const std::vector<std::vector<bool>> adj1 = l1.adjacency(a.g1);
        const std::vector<std::vector<bool>> adj2 = l2.adjacency(a.g2);
        // The recount rests on these matrices, so a mismatch ends the test before any measure is
        // compared.
        ASSERT_EQ(a.g1.edgeCount, edgeCountOf(adj1));
        ASSERT_EQ(a.g2.edgeCount, edgeCountOf(adj2));

        // Several mappings on one alignment: nothing may carry over from the
        // previous evaluation.
        for (int trial = 0; trial < 4; ++trial) {
            SCOPED_TRACE("trial " + std::to_string(trial));
            // A shuffled list without repeats gives no two g1 nodes the same partner. Taking its
            // first g1.nodeCount entries requires that g1 has no more nodes than g2.
            std::vector<int> partners(a.g2.nodeCount);
            std::iota(partners.begin(), partners.end(), 0);
            std::shuffle(partners.begin(), partners.end(), rng);
            a.mapping.assign(partners.begin(), partners.begin() + a.g1.nodeCount);
            for (int& p : a.mapping)
                if (rng() % 5 == 0)
                    p = -1;
            a.evaluate();

            const Recount r = recount(adj1, adj2, a.mapping);
            EXPECT_EQ(a.ec, r.ec);
            EXPECT_EQ(a.s3, r.s3);
            EXPECT_EQ(a.cccv, r.cccv);
            EXPECT_EQ(a.ccce, r.ccce);
            EXPECT_EQ(a.largestComponent, r.largestComponent);
            EXPECT_EQ(a.component, r.component);
        }
    }
}

}  // namespace
