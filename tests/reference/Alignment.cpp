/*
 * Pairs the nodes of two networks one to one with a greedy search and measures how many edges the
 * pairing keeps. The constructor makes the network with fewer nodes g1, and the mapping runs from
 * g1 to g2. Similarity scores, if wanted, have to be read before align, which mixes them with
 * weights taken from the networks, fills the mapping and then evaluates it. The output functions
 * come last, since they print the mapping and the stored measures, and they restore the order in
 * which the networks were given.
 */
#include "Alignment.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "InputFile.h"

Alignment::Alignment(Network first, Network second)
{
    // Networks of 5 and 3 nodes are exchanged, while equal sizes keep their order. With g1 never
    // the larger, g2 has enough nodes to give each g1 node its own partner.
    swapped = second.nodeCount < first.nodeCount;
    if (swapped) {
        g1 = second;
        g2 = first;
    } else {
        g1 = first;
        g2 = second;
    }
    similarity.assign(g1.nodeCount, std::vector<float>(g2.nodeCount, 0.0f));
}

namespace {

// Splits a similarity line into its two names and score. Lines without both
// names or without a readable score are reported as unusable.
bool parseSimilarityLine(const std::string& line, std::string& name1, std::string& name2, float& score)
{
    // Only tabs separate the names, so they may contain spaces. Whatever follows the score is
    // ignored: "A", "B", "12.5" and a further column still give 12.5.
    std::istringstream fields(line);
    if (!std::getline(fields, name1, '\t') || !std::getline(fields, name2, '\t'))
        return false;
    return static_cast<bool>(fields >> score);
}

// Returns -1 for an unknown name; real ids start at 0.
int findNode(const Network& network, const std::string& name)
{
    const auto found = network.nameToId.find(name);
    return found == network.nameToId.end() ? -1 : found->second;
}

}  // namespace

// Scores are divided by the largest one accepted, so 50 and 200 become 0.25 and 1. They are
// gathered in a separate table because that maximum is known only after the last line.
void Alignment::readblast(std::string path)
{
    std::ifstream in;
    if (!openInputFile(path, in))
        throw std::runtime_error("cannot open similarity file " + path);

    std::vector<std::vector<float>> raw(g1.nodeCount, std::vector<float>(g2.nodeCount, 0.0f));
    float maximum = 0;
    std::string line, name1, name2;
    float score = 0;
    while (std::getline(in, line)) {
        if (!parseSimilarityLine(line, name1, name2, score))
            continue;
        const int row = findNode(g1, name1);
        const int column = findNode(g2, name2);
        // Proteins absent from the networks are common in such files; they
        // must neither land on some node nor set the scale.
        if (row < 0 || column < 0)
            continue;
        if (score > maximum)
            maximum = score;
        // A repeated pair keeps its last score, yet an earlier, larger one still sets the scale:
        // 200 followed by 100 ends as 0.5 if nothing else is higher.
        raw[row][column] = score;
    }
    // Without a positive score there is nothing to scale by; returning leaves similarity as it was
    // and avoids a division by zero.
    if (!(maximum > 0))
        return;
    for (int i = 0; i < g1.nodeCount; ++i)
        for (int j = 0; j < g2.nodeCount; ++j)
            similarity[i][j] = raw[i][j] / maximum;
}

// Plain dense form: O(n1 * n2) memory for the scores, O(n1^2 * n2) time for
// the greedy loop, since every pass rescans every free pair.
void Alignment::align(double lambda, double alpha)
{
    const int n1 = g1.nodeCount;
    const int n2 = g2.nodeCount;
    // Integer division: 7 edges against 2 give 3, and a g1 with more edges than g2 gives 0, which
    // switches the neighbour boost off.
    const int edgeRatio = g1.edgeCount == 0 ? 0 : g2.edgeCount / g1.edgeCount;

    std::vector<char> aligned1(n1, 0), aligned2(n2, 0);
    std::vector<int> candidate(n1, -1);
    mapping.assign(n1, -1);

    std::vector<float> importance1(n1), importance2(n2);
    // Blends a node's weight with the sum of its edge weights: weight 2, two edges of 1 and lambda
    // 0.5 give 1 + 0.5 + 0.5 = 2. Both weights are those Network::makeSkeleton changes, so it has
    // to run before align to have an effect. The sum is narrowed to float after each step, so
    // reordering it can change last digits and thereby ties.
    auto computeImportance = [lambda](Network& g, std::vector<float>& importance) {
        for (int i = 0; i < g.nodeCount; ++i) {
            importance[i] = static_cast<float>(static_cast<double>(g.nodeWeight[i]) * (1 - lambda));
            for (int j = 0; j < g.nodeCount; ++j)
                importance[i] = static_cast<float>(
                    static_cast<double>(g.edgeWeight[i][j]) * lambda + static_cast<double>(importance[i]));
        }
    };
    computeImportance(g1, importance1);
    computeImportance(g2, importance2);

    // One maximum serves both networks, which keeps their importances comparable when the smaller
    // of two is taken below.
    float maxImportance = -10000;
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

    std::vector<std::vector<double>> score(n1, std::vector<double>(n2));
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n2; ++j) {
            // The less important node limits the pair. With importances 0.5 and 0.8, similarity
            // 0.2 and alpha 0.7 the score is 0.35 + 0.06 = 0.41.
            const float smaller = importance1[i] > importance2[j] ? importance2[j] : importance1[i];
            score[i][j] = static_cast<double>(smaller) * alpha;
            score[i][j] = static_cast<double>(similarity[i][j]) * (1 - alpha) + score[i][j];
        }
    // Uses the maximum from before scaling: a ratio of 3 and a maximum of 6 add 0.5 per boost.
    const float neighborBoost = static_cast<float>(edgeRatio) / maxImportance;

    int passCount = 0;
    bool fixedPair;
    do {
        fixedPair = false;
        // Candidates persist between passes, so this fresh flag tells which ones were found in the
        // current pass.
        std::vector<char> hasCandidate(n1, 0);
        // The running best is kept in single precision: a later score beats
        // it when it exceeds the narrowed value, which decides every tie.
        for (int i = 0; i < n1; ++i) {
            if (aligned1[i])
                continue;
            float bestScore = -100000;
            for (int j = 0; j < n2; ++j)
                if (score[i][j] > static_cast<double>(bestScore) && !aligned2[j]) {
                    candidate[i] = j;
                    bestScore = static_cast<float>(score[i][j]);
                    hasCandidate[i] = 1;
                }
        }
        // Of the rows' best pairs, the highest one becomes the seed; no seed means that no free
        // pair was found, and the loop ends.
        int seed = -1;
        float bestScore = -100000;
        for (int i = 0; i < n1; ++i)
            if (!aligned1[i] && hasCandidate[i] && score[i][candidate[i]] > static_cast<double>(bestScore)) {
                seed = i;
                bestScore = static_cast<float>(score[i][candidate[i]]);
            }

        if (seed >= 0) {
            fixedPair = true;
            const int partner = candidate[seed];
            mapping[seed] = partner;
            aligned1[seed] = 1;
            aligned2[partner] = 1;
            // Nodes whose only neighbour is the seed or its partner are paired at once, in list
            // order: leaves 4 and 7 against 2 and 9 give 4-2 and 7-9. The flags are tested in the
            // inner loop so that a leaf just paired is not used twice.
            for (int u : g1.neighbors[seed])
                for (int v : g2.neighbors[partner])
                    if (!aligned1[u] && !aligned2[v] && g1.degree[u] == 1 && g2.degree[v] == 1) {
                        mapping[u] = v;
                        aligned1[u] = 1;
                        aligned2[v] = 1;
                    }
            // Raises pairs adjacent to the new one, so later passes tend to grow the alignment
            // around it. Nodes already aligned are raised too, but their flags keep them out of
            // the search.
            for (int u : g1.neighbors[seed])
                for (int v : g2.neighbors[partner])
                    score[u][v] = static_cast<double>(neighborBoost) + score[u][v];
        }

        ++passCount;
        if (passCount % 1000 == 0)
            std::cout << passCount << std::endl;
    } while (fixedPair);

    // Swapping with an empty vector releases the score table, where clear would keep its capacity;
    // the evaluation no longer needs it.
    std::vector<std::vector<double>>().swap(score);
    evaluate();
}

void Alignment::evaluate()
{
    // getCCCV goes first because getCCCE reads the component labels and the largest component it
    // stores.
    cccv = getCCCV();
    ccce = getCCCE();
    ec = getEC();
    s3 = getS3();
}

// Expects v to be a neighbour of u in g1. An unaligned v has partner -1, which matches no
// neighbour id and so counts as not conserved.
bool Alignment::isConservedEntry(int u, int v) const
{
    if (mapping[u] == -1)
        return false;
    int hits = 0;
    for (int w : g2.neighbors[mapping[u]])
        if (w == mapping[v])
            ++hits;
    return hits > 0;
}

// Counts conserved neighbour entries, each edge from both ends; with a label
// given, only entries leaving nodes of that component.
int Alignment::countConservedEntries(int onlyLabel) const
{
    int count = 0;
    for (int u = 0; u < g1.nodeCount; ++u) {
        if (onlyLabel != 0 && component[u] != onlyLabel)
            continue;
        for (int v : g1.neighbors[u])
            if (isConservedEntry(u, v))
                ++count;
    }
    return count;
}

// Labels components with a breadth-first search that follows only conserved edges, and returns the
// node count of the largest. An unaligned node ends up as a component of its own.
int Alignment::getCCCV()
{
    const int n1 = g1.nodeCount;
    component.assign(n1, n1);
    // Kept apart from the labels: the last label can equal the "unlabelled"
    // marker n1, and a conserved self-loop would then requeue its node forever.
    std::vector<char> labelled(n1, 0);
    // The labelled flag lets a node enter the queue once at most, so n1 slots are enough.
    std::vector<int> queue(n1);
    int nextLabel = 1;
    for (int s = 0; s < n1; ++s) {
        if (labelled[s])
            continue;
        component[s] = nextLabel++;
        labelled[s] = 1;
        int front = 0, back = 0;
        queue[back++] = s;
        while (front < back) {
            const int u = queue[front++];
            if (mapping[u] == -1)
                continue;
            for (int v : g1.neighbors[u]) {
                if (labelled[v])
                    continue;
                for (int w : g2.neighbors[mapping[u]])
                    if (w == mapping[v] && !labelled[v]) {
                        component[v] = component[u];
                        labelled[v] = 1;
                        queue[back++] = v;
                    }
            }
        }
    }

    const int labels = nextLabel - 1;
    std::vector<int> size(labels, 0);
    for (int i = 0; i < n1; ++i)
        size[component[i] - 1]++;
    largestComponent = 0;
    // The index is zero-based while labels start at 1; on equal sizes the lower label wins.
    for (int p = 0; p < labels; ++p)
        if (size[p] > size[largestComponent])
            largestComponent = p;
    return labels == 0 ? 0 : size[largestComponent];
}

int Alignment::getCCCE()
{
    if (g1.nodeCount == 0)
        return 0;
    // Adding 1 turns the index into a label. Conserved edges cannot leave their component, so each
    // is counted from both ends and the sum is halved.
    return countConservedEntries(largestComponent + 1) / 2;
}

float Alignment::getEC()
{
    const int m = std::min(g1.edgeCount, g2.edgeCount);
    if (m == 0)
        return 0;
    // The count holds both ends of an edge, hence 2 * m: 6 entries with m = 4 give 6 / 8 = 0.75.
    return static_cast<float>(countConservedEntries(0)) / static_cast<float>(2 * m);
}

// Divides the conserved edges by m plus the g2 edges between partner nodes, less the conserved
// ones, which would count twice. With 3 conserved, m = 4 and 5 induced this is 3 / (4 + 5 - 3) =
// 0.5.
float Alignment::getS3()
{
    const int m = std::min(g1.edgeCount, g2.edgeCount);
    const int conserved = countConservedEntries(0) / 2;
    int inducedEntries = 0;
    for (int u = 0; u < g1.nodeCount; ++u) {
        if (mapping[u] == -1)
            continue;
        for (int w : g2.neighbors[mapping[u]])
            for (int x = 0; x < g1.nodeCount; ++x)
                if (mapping[x] == w)
                    ++inducedEntries;
    }
    const int induced = inducedEntries / 2;
    const float denominator = (static_cast<float>(m) + static_cast<float>(induced)) - static_cast<float>(conserved);
    if (denominator == 0)
        return 0;
    return static_cast<float>(conserved) / denominator;
}

namespace {

std::ofstream createResultFile(const std::string& path)
{
    // Binary mode keeps line ends as single newlines on each platform, and an existing file is
    // replaced.
    std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open())
        throw std::runtime_error("cannot create " + path);
    return out;
}

// Write errors may surface only when the buffer is flushed, so the state is checked after close.
void finishResultFile(std::ofstream& out, const std::string& path)
{
    out.close();
    if (out.fail())
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

void Alignment::outputEvaluation(std::string outputPrefix)
{
    const std::string path = outputPrefix + ".eval";
    std::ofstream out = createResultFile(path);
    // Undoes the constructor's exchange, so G1 is again the network passed first.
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

void Alignment::outputAlignment(std::string outputPrefix)
{
    const std::string path = outputPrefix + ".alignment";
    std::ofstream out = createResultFile(path);
    for (int i = 0; i < g1.nodeCount; ++i) {
        const std::string own = g1.getName(i);
        const std::string partner = g2.getName(mapping[i]);
        // Rows follow g1's ids, but after an exchange the partner is printed first, so the left
        // column belongs to the network passed first.
        if (swapped)
            out << partner << ' ' << own << std::endl;
        else
            out << own << ' ' << partner << std::endl;
    }
    finishResultFile(out, path);
}
