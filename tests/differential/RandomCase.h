#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// A random alignment problem written as the files and arguments of one run:
// two edge lists, maybe a similarity file, and options. Families are chosen
// to provoke massive ties and rounding corners (regular graphs, cliques,
// stars, equal importances, alpha outside [0, 1]) as well as ordinary
// sparse graphs with duplicates, self-loops and unknown names.
struct RandomCase {
    std::string firstNetwork;
    std::string secondNetwork;
    bool hasSimilarity = false;
    std::string similarity;
    std::vector<std::string> options;
    std::string description;
};

class RandomCaseGenerator {
public:
    explicit RandomCaseGenerator(std::uint64_t seed) : random(seed) {}

    // A case whose networks have at most `maxNodes` nodes each.
    RandomCase next(int maxNodes);
    // A case of two networks of about `nodes` nodes without leaves, so that
    // the aligner needs well over a thousand passes.
    RandomCase large(int nodes);
    // Two networks of about `nodes` nodes of a shape in which most nodes tie
    // in importance (leaves on a few centres, long chains, grids, regular
    // rings, many short chains), run with the options of row `optionSet` of
    // a table that covers both signs of alpha, alpha 0 and 1, lambda 0 and 1
    // and degree limits from 0 to 100.
    RandomCase manyTies(int nodes, int optionSet);
    static int tieOptionSets();

private:
    struct Graph {
        std::vector<std::string> names;
        std::vector<std::pair<int, int>> edges;
    };

    int below(int bound);
    bool chance(int percent);
    Graph makeGraph(int nodes, const std::string& prefix);
    void addFamilyEdges(Graph& g, int family);
    std::string edgeList(const Graph& g);
    std::string similarityFile(const Graph& rows, const Graph& columns);
    std::vector<std::string> makeOptions(bool& needsSimilarity);
    RandomCase assemble(const Graph& first, const Graph& second);
    RandomCase assemble(const Graph& first, const Graph& second, std::vector<std::string> options,
                        bool needsSimilarity);
    void addTieShape(Graph& g, int shape);
    static void addRingLattice(Graph& g, int half);
    static void addGrid(Graph& g, int width);
    static int nodeCountOf(const Graph& g);

    std::mt19937_64 random;
};
