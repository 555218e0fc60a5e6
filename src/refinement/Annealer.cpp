#include "Annealer.h"

#include <algorithm>
#include <chrono>

#include "PortableExp.h"
#include "RandomStream.h"

namespace {

using Clock = std::chrono::steady_clock;

// Steps between looks at the clock, the stop flag and the temperature.
constexpr int blockSteps = 1024;
// Share (of 2^16) of candidates drawn near the partners of neighbours, and
// among the listed similarities when similarity counts.
constexpr std::uint32_t nearShare = 40000;
constexpr std::uint32_t similarShare = 8000;
// The first temperature, in temperature units (one conserved edge's worth
// of the objective, see temperatureUnit); the last one is
// e^-coolingFactorLog times colder. Measured on the real pairs in the
// quality bench.
constexpr double startQuanta = 2.6;
constexpr double similarityStartQuanta = 1;
constexpr double coolingFactorLog = -3;
constexpr int calibrationSamples = 4000;
// Budgets of at least so many moves per g1 node get the full schedule.
constexpr double fullScheduleSweeps = 2000;
// Moves run at about this share of the rate of sampling them.
constexpr double samplingRateShare = 0.5;

// One annealing chain: its alignment, its random stream, and the best
// alignment it has seen, kept as the current one minus a journal of the
// moves made since (so a new best costs nothing), or as a copy once that
// journal grows longer than the alignment.
class Chain {
public:
    Chain(const SearchProblem& searched, const std::vector<int>& mapping, std::uint64_t seed)
        : problem(searched), state(searched, mapping), random(seed), bestValue(state.value()),
          bestCounts(state.counts())
    {
        journal.reserve(journalLimit());
    }

    double value() const { return state.value(); }
    double best() const { return bestValue; }
    const TrackedCounts& bestTracked() const { return bestCounts; }
    const TrackedCounts& tracked() const { return state.counts(); }

    // A move's change of the objective at the start state, for calibration.
    double sampleDelta()
    {
        int u, target;
        if (!propose(u, target))
            return 0;
        const int v = state.ownerOf(target);
        const TrackedCounts after = v < 0 ? state.countsAfterMove(u, target) : state.countsAfterSwap(u, v);
        return problem.objective.value(after) - state.value();
    }

    void runBlock(int steps, double temperature)
    {
        const double inverseTemperature = 1.0 / temperature;
        for (int step = 0; step < steps; ++step) {
            int u, target;
            if (!propose(u, target))
                continue;
            const int v = state.ownerOf(target);
            const TrackedCounts after = v < 0 ? state.countsAfterMove(u, target) : state.countsAfterSwap(u, v);
            const double value = problem.objective.value(after);
            const double delta = value - state.value();
            if (delta < 0) {
                const double exponent = delta * inverseTemperature;
                if (exponent < -40 || random.unit() >= portableExp(exponent))
                    continue;
            }
            remember(u);
            if (v < 0) {
                state.applyMove(u, target, after);
            } else {
                remember(v);
                state.applySwap(u, v, after);
            }
            if (value > bestValue) {
                bestValue = value;
                bestCounts = after;
                journal.clear();
                journalActive = true;
            }
        }
    }

    std::vector<int> bestMapping() const
    {
        if (!journalActive)
            return bestCopy;
        std::vector<int> mapping = state.mapping();
        for (auto undo = journal.rbegin(); undo != journal.rend(); ++undo)
            mapping[undo->first] = undo->second;
        return mapping;
    }

private:
    std::size_t journalLimit() const { return state.mapping().size() + 16; }

    void remember(int u)
    {
        if (!journalActive)
            return;
        journal.emplace_back(u, state.mapping()[u]);
        if (journal.size() > journalLimit()) {
            bestCopy = bestMapping();
            journal.clear();
            journalActive = false;
        }
    }

    // Draws a g1 node and a candidate partner other than its own.
    bool propose(int& u, int& target)
    {
        const FlatGraph& g1 = problem.g1;
        const FlatGraph& g2 = problem.g2;
        u = static_cast<int>(random.below(static_cast<std::uint32_t>(g1.nodeCount)));
        const std::uint32_t draw = random.below(65536);
        target = -1;
        if (draw < nearShare) {
            const int degree = g1.degree(u);
            if (degree > 0) {
                const int x = g1.begin(u)[random.below(static_cast<std::uint32_t>(degree))];
                const int image = state.mapping()[x];
                const int imageDegree = g2.degree(image);
                if (imageDegree > 0)
                    target = g2.begin(image)[random.below(static_cast<std::uint32_t>(imageDegree))];
            }
        } else if (draw < nearShare + similarShare && !problem.similarity.empty()) {
            const int listed = problem.similarity.rowLength(u);
            if (listed > 0)
                target = problem.similarity.columnAt(u, static_cast<int>(random.below(static_cast<std::uint32_t>(listed))));
        }
        if (target < 0)
            target = static_cast<int>(random.below(static_cast<std::uint32_t>(g2.nodeCount)));
        return target != state.mapping()[u];
    }

    const SearchProblem& problem;
    SearchState state;
    RandomStream random;
    double bestValue;
    TrackedCounts bestCounts;
    std::vector<std::pair<int, int>> journal;
    bool journalActive = true;
    std::vector<int> bestCopy;
};

// The temperature unit: what one more conserved edge adds to the objective
// at the start, which puts every network and objective on one scale of
// edges. When topology has no weight, a low quantile of the sampled
// worsening deltas stands in, or one edge of the smaller network when no
// sample worsens. The samples also time the moves for the budget.
double temperatureUnit(Chain& chain, const SearchProblem& problem)
{
    std::vector<double> losses;
    for (int i = 0; i < calibrationSamples; ++i) {
        const double delta = chain.sampleDelta();
        if (delta < 0)
            losses.push_back(-delta);
    }
    TrackedCounts oneMore = chain.tracked();
    oneMore.conservedEntries += 2;
    const double edgeGain = problem.objective.value(oneMore) - problem.objective.value(chain.tracked());
    if (edgeGain > 0)
        return edgeGain;
    if (losses.empty())
        return 1.0 / static_cast<double>(std::max<std::int64_t>(problem.objective.smallerEdgeCount, 1));
    const std::size_t rank = losses.size() / 10;
    std::nth_element(losses.begin(), losses.begin() + rank, losses.end());
    return losses[rank];
}

// Moves per g1 node that the budget allows: the step budget itself, which
// keeps a seeded run reproducible, or else the seconds at the rate the
// calibration samples ran (an estimate: applying moves costs more).
double expectedSweeps(const SearchBudget& budget, double samplingSeconds, int g1Nodes)
{
    double steps;
    if (budget.steps)
        steps = static_cast<double>(*budget.steps);
    else
        steps = *budget.seconds * calibrationSamples / std::max(samplingSeconds, 1e-9) * samplingRateShare;
    return steps / std::max(g1Nodes, 1);
}

}  // namespace

Annealer::Annealer(const SearchProblem& searched, const std::vector<int>& startMapping, std::uint64_t startSeed)
    : problem(searched), start(startMapping), seed(startSeed)
{
}

SearchOutcome Annealer::run(const SearchBudget& budget, const std::atomic<bool>& stop, const ProgressSink& progress)
{
    const Clock::time_point began = Clock::now();
    Chain chain(problem, start, seed);
    SearchOutcome outcome;
    outcome.startValue = chain.value();

    const bool searchable = problem.g1.nodeCount > 0 && problem.g2.nodeCount > 1;
    const Clock::time_point sampling = Clock::now();
    const double quantum = searchable ? temperatureUnit(chain, problem) : 1.0;
    const double samplingSeconds = std::chrono::duration<double>(Clock::now() - sampling).count();
    const double sweeps = expectedSweeps(budget, samplingSeconds, problem.g1.nodeCount);
    // A start that already weighs similarity (the greedy uses the same
    // scores) is usually near a good alignment: start colder so as to keep
    // it. Few moves per node cannot undo what a hot start scrambles: the
    // start temperature shrinks with the sweeps the budget allows.
    const double quanta = problem.objective.similarityWeight > 0 ? similarityStartQuanta : startQuanta;
    const double startTemperature = quantum * quanta * std::min(1.0, sweeps / fullScheduleSweeps);

    std::uint64_t moves = 0;
    double elapsed = 0;
    double nextReport = 1.0;
    for (;;) {
        elapsed = std::chrono::duration<double>(Clock::now() - began).count();
        if (elapsed >= nextReport) {
            progress(SearchProgress{elapsed, moves, chain.best(), chain.bestTracked()});
            nextReport = std::max(nextReport + 1.0, elapsed);
        }
        double spent;
        if (budget.steps) {
            if (moves >= *budget.steps)
                break;
            spent = static_cast<double>(moves) / static_cast<double>(*budget.steps);
        } else {
            spent = elapsed / *budget.seconds;
        }
        if ((budget.seconds && elapsed >= *budget.seconds) || !searchable)
            break;
        if (stop.load(std::memory_order_relaxed)) {
            outcome.stoppedEarly = true;
            break;
        }
        const double temperature = startTemperature * portableExp(std::min(spent, 1.0) * coolingFactorLog);
        int steps = blockSteps;
        if (budget.steps)
            steps = static_cast<int>(std::min<std::uint64_t>(blockSteps, *budget.steps - moves));
        chain.runBlock(steps, temperature);
        moves += static_cast<std::uint64_t>(steps);
    }
    outcome.mapping = chain.bestMapping();
    outcome.last = SearchProgress{elapsed, moves, chain.best(), chain.bestTracked()};
    return outcome;
}
