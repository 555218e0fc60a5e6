#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "SearchState.h"

// When a search stops: after so many seconds of wall time, after so many
// proposed moves, or at whichever comes first.
struct SearchBudget {
    std::optional<double> seconds;
    std::optional<std::uint64_t> steps;
};

// What a search reports while it runs and when it ends.
struct SearchProgress {
    double elapsedSeconds = 0;
    std::uint64_t moves = 0;
    double bestValue = 0;
    TrackedCounts bestCounts;
};

struct SearchOutcome {
    std::vector<int> mapping;
    double startValue = 0;
    SearchProgress last;
    bool stoppedEarly = false;
};

using ProgressSink = std::function<void(const SearchProgress&)>;

// Simulated annealing over complete alignments. Each step draws a g1 node
// and a candidate partner (uniformly, near the partners of its neighbours,
// or among its listed similarities), and accepts the resulting move or swap
// by the Metropolis rule. The temperature falls geometrically with the
// spent fraction of the budget, from a start and an end calibrated on
// sampled move deltas, so no network needs hand tuning; a chain whose
// alignment stays molten far below the start makes its whole schedule
// colder until the alignment holds. A budget of very
// many moves per node runs that schedule several times over, each time from
// the start, since a frozen anneal gains little more. From the middle of
// each anneal on, a seam repair (see SeamRepair) comes every so often and
// is kept when it gains. With a step budget
// the schedule follows the steps alone, which makes a seed reproducible;
// with only seconds it follows the clock. The result is the best alignment
// seen, never one worse than the start. Time per step: O(degree); memory:
// O(n + m) per chain. Several chains run the same schedule in threads of
// their own and meet between epochs of moves, where each one that trails
// the chain with the best current alignment continues from it; with a step
// budget, each chain makes that many moves.
class Annealer {
public:
    // `chains` chains run in as many threads, chain i on the stream seed + i.
    Annealer(const SearchProblem& problem, const std::vector<int>& start, std::uint64_t seed, int chains = 1);

    // `stop` ends the search early when it turns true; `progress` is called
    // about once a second of wall time.
    SearchOutcome run(const SearchBudget& budget, const std::atomic<bool>& stop, const ProgressSink& progress);

private:
    const SearchProblem& problem;
    std::vector<int> start;
    std::uint64_t seed;
    int chains;
};
