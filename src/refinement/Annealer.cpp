#include "Annealer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "PortableExp.h"
#include "RandomStream.h"
#include "SeamRepair.h"

namespace {

using Clock = std::chrono::steady_clock;

// Steps between looks at the clock, the stop flag and the temperature.
constexpr int blockSteps = 1024;
// Share (of 2^16) of candidates drawn near the partners of neighbours, and
// among the listed similarities when similarity counts. On the migraal pair
// over 68 million moves (seeds 1-6, mean S3 0.4265 with these values), near
// shares of 58,000 and 64,500 gave 0.4254 and 0.4245. Nor did 8,000 or
// 16,000 of the near share aimed at the induced side (u the owner of a g2
// neighbour of a drawn node's partner that is no g1 neighbour of that node,
// the candidate near one of u's neighbours): 0.4275 and 0.4254.
constexpr std::uint32_t nearShare = 62000;
constexpr std::uint32_t similarShare = 2500;
// The first temperature, in temperature units (one conserved edge's worth
// of the objective, see temperatureUnit); the last one is
// e^-coolingFactorLog times colder. Measured on the real pairs in the
// quality bench. An end e^0.5 colder lost on SCerevisiae x HSapiens
// (BioGRID, 60 million moves, three seeds: mean 0.2322 to 0.2300).
constexpr double startQuanta = 3.5;
constexpr double similarityStartQuanta = 1;
constexpr double coolingFactorLog = -3;
// The first slowStartShare of an anneal's budget does only slowStartCooling
// of its cooling, the rest the remainder at its own geometric rate, see
// coolingDone. Measured on the real pairs in the quality bench. On the
// migraal yeast-human pair over fixed numbers of moves (3,300, 12,500 and
// 25,000 per node, 12 seeds each), a slow stretch of a fifth or less of the
// budget, plain geometric cooling and an end e^0.5 colder all came within
// the seeds' spread of these values; a start of 3 quanta did slightly worse.
// On SCerevisiae x HSapiens (BioGRID), with the cooling of a molten start
// (see holdShare), a slow fifth came within the spread as well (60 million
// moves, three seeds: mean 0.2326 against 0.2322). Nor did any other shape
// gain on the migraal pair over 85,000 moves per node (204 million, about a
// minute; mean of seeds 1-3 against 0.4351 for these values): a slow fifth
// 0.4356; an end e^0.5 colder 0.4323; cooling piecewise linear through the
// knots (budget share:cooling done) 0.3:0.1 and 0.8:0.6, which lingers where
// S3 rises fastest (the peak of the value's variance against temperature),
// 0.4312; 0.2:0.1 and 0.5:0.6, which lingers in the cold end, 0.4346; and
// 0.3:0.1 and 0.55:0.6, 0.4306; a start of 4.5 or 3 quanta ending as cold
// as now, 0.4294 and 0.4333. Nor did splitting the slow stretch into 3, 6
// or 12 trials, each from the start, and going on from the one of highest
// value at its end (the value there ranks the seeds' final S3 fairly well):
// 0.4285, 0.4330 and 0.4322; two trials, 0.4324 over seeds 1-6 against
// 0.4341. Three trials did raise the same pair over
// 14,000 moves per node (seeds 1-6: 0.4231 against 0.4182; two trials
// 0.4209), and syeast0 x syeast25 over 20,000 (seeds 1-6: S3 0.7917 against
// 0.7837, NC 0.737 against 0.694), but not the migraal pair over 28,000
// (seeds 1-3: 0.4283 against 0.4295), and lowered SCerevisiae x HSapiens
// over 13,700 (seeds 1-6: 0.2316 against 0.2337), where the alignment is
// still molten at the end of each trial. Nor did three trials kept to the
// budgets where they won, for an alignment that holds at holdGrace and
// under 22,000 moves per node as counted at that point: migraal 10 s runs
// make about 11,000 per node on this machine, where equal budgets came
// within the spread (seeds 1-6: 0.4208 against 0.4203), and 18 timed runs
// averaged 0.4220 against 0.4221.
constexpr double slowStartShare = 0.4;
constexpr double slowStartCooling = 0.1;
constexpr int calibrationSamples = 4000;
// Some networks melt at the calibrated start: the alignment falls far below
// its start and stays there, while on others it falls as far but orders
// again within a few per cent of the budget. So once an anneal has spent
// holdGrace of its budget, each block whose value is below holdShare of the
// start's lowers the chain's temperatures (start to end alike) by
// holdCooling, until the alignment holds. Over equal budgets of moves this
// raised S3 on SCerevisiae x HSapiens (BioGRID) on all three seeds measured
// (mean 0.2287 to 0.2322 at 60 million moves), where the value sat at 0.4
// of the start for the first 40 % of the budget; the temperatures settle at
// about half. It leaves the migraal pair and syeast0 x syeast25 as they
// were: their lowest value after the grace is about 0.7 of the start. A
// share of 0.8 also lowered those two (syeast0 x syeast25 then lost the true
// alignment on two seeds of four), and so did a grace of 10 %; with no
// grace, the dip in the first sweeps lowered even the migraal pair, which
// lost 0.006 at 0.85 of its temperatures. On BioGRID a share of 0.5, or
// 0.999 a block, gained less (mean 0.2307 each), as did a fixed start of 1.2
// units in place of the 3.5 (0.2311).
constexpr double holdGrace = 0.05;
constexpr double holdShare = 0.6;
constexpr double holdCooling = 0.9995;
// A bound refuses a move only when the chance clears its e^(delta / T) by
// this factor: the interpolated exp may fall by an ulp or two where the
// exact delta is the lower one, and the bound must never refuse a move the
// exact counts accept.
constexpr double boundMargin = 1 - 1e-9;
// A near draw whose node keeps its edge to the drawn neighbour is drawn
// again up to so many times, see drawNodeNearBrokenEdge, once at least this
// share of the g1 edges is conserved. Measured on the real pairs in the
// quality bench. Nor did proposing the drawn neighbour's move in place of
// the node's on a quarter or half of these draws, which weights the moved
// nodes by degree (nodes of degree 6 and more hold nine tenths of the g1
// entries of the migraal pair and keep 43 % of them at the end): 0.4257 and
// 0.4267 over 68 million moves (seeds 1-6, against 0.4265).
constexpr int conservedEdgeRedraws = 2;
constexpr double redrawsFromConservedShare = 0.6;
// A near candidate that is not also a g2 neighbour of the partner of a
// second drawn neighbour is drawn again up to so many times, see
// candidateNear. Measured on the migraal yeast-human pair over a fixed
// number of moves: 3 and 4 do best, ahead of 1, 2, 6 and 8. On the denser
// SCerevisiae x HSapiens (BioGRID) pair 8 did worse too over 60 million
// moves (seeds 1 and 2, mean 0.2326 to 0.2310). Nor did drawing two near
// candidates and proposing the one adjacent to more partners of two further
// drawn neighbours of u help there: mean of three seeds +0.0005, within
// their spread, for about a third more time per move. Nor did a chain of two
// moves in place of a swap (u takes v's partner while v, instead of taking
// u's, moves to a free g2 node near the partner of one of its neighbours,
// both evaluated together with exact counts): on BioGRID at 60 million moves,
// chains in place of 5, 15, 46 or all of the swaps gave a mean of seeds 1-3
// of 0.2312, 0.2326, 0.2318 and 0.2299 against 0.2322, and on the migraal
// pair at 25 million moves 15 or 46 % gave 0.4186 and 0.4207 against 0.4206
// (seeds 1-6). A chain tried after each refused swap raised BioGRID to
// 0.2325 from 0.2315 (seeds 1-6) but lowered the migraal pair to 0.4197, for
// a quarter (BioGRID) to a third (migraal) more time per move. Tried only
// after swaps that pass both bounds and fail on their exact counts (where v's
// side loses the swap), it gave 0.2322 on BioGRID and 0.4170 on migraal.
// Nor did moving a node with its followers, the neighbours whose only
// conserved edge is the one to it (mostly degree-1 nodes, which pin it when
// cold: its move breaks their edges, and each can mend its own only after),
// each follower put on the best by exact counts of four drawn g2 neighbours
// of the node's new partner, the whole kept by the Metropolis rule on its
// exact change. On the migraal pair over 68 million moves, for every fourth
// proposal whose node had followers and whose move alone, credited with
// their edges, passed the bounds: 0.4295 against 0.4268 (seeds 1-18, paired
// difference 0.0027 with a standard error of 0.0019) for 1.15 to 1.25 times
// the time per move, no gain per second; followers on free nodes only,
// 0.4280 (seeds 1-12, against 0.4273); every proposal, every eighth, and
// every fourth from 0.4 of the budget on, 0.4218, 0.4269 and 0.4282 (seeds
// 1-6, against 0.4265).
constexpr int commonNeighbourRedraws = 4;
// Several chains meet this many times over the budget, but not more often
// than every so many moves, so that copying an alignment stays a small cost.
constexpr double epochsPerBudget = 6;
constexpr std::uint64_t minimumEpochSteps = 1 << 18;
// Budgets of at least so many moves per g1 node get the full schedule.
constexpr double fullScheduleSweeps = 2000;
// Moves run at about this share of the rate of sampling them, or faster:
// measured over whole runs, 0.8 to 0.9 on the migraal pair and 0.9 to 2.6 on
// SCerevisiae x HSapiens (BioGRID), from 1 to 5 ms of sampling whose rate
// varies by half on a busy machine. The estimate only picks the schedule of
// a timed budget (see fullScheduleSweeps and sweepsPerAnneal). A 60 s run
// on the migraal pair makes about 5 times the moves of a 10 s one in one
// anneal of the full schedule, and scores within the seeds' spread of a
// step budget of as many moves (mean of seeds 1-6: 0.4303 at 170 to 188
// million moves, against 0.4335 at 172 million steps and 0.4341 at 204).
constexpr double samplingRateShare = 0.5;
// A long anneal gains little over a short one once it has frozen into its
// basin, while another anneal from the start may find a better one: budgets
// of more moves per g1 node than this split into anneals of about that
// length, each from the start, the best of all kept. Measured on the real
// pairs in the quality bench. Anneals that continue from the best alignment
// instead, reheated part of the way (to 1.4 or 0.8 quanta), did no better
// than one anneal of the whole budget on the migraal pair (3,300 and 12,500
// moves per node), and no better than these restarts on syeast0 x syeast25,
// where restarts reach the same best alignment for every seed. Nor did two
// to four replicas at a ladder of temperatures exchanging their alignments:
// on networks of thousands of nodes neighbouring rungs differ in value too
// much to exchange, and each replica gets only its share of the moves.
// Nor did a late phase of block re-placements (up to 128 g1 nodes with no
// edge among them, placed at once by an exact maximum-weight assignment on
// their conserved edges): over the same budget of moves it raised S3 on
// SCerevisiae x HSapiens by about 0.003 but lowered it on the migraal pair
// and on the generated 1,000,000-node pair, and cost more time per move.
// Nor did a finish of steepest ascent (each node to the best of all g2
// neighbours of its neighbours' partners, repeated until none gains) over
// the last 3 % of each anneal: +0.0004 on the migraal pair after 8 million
// moves, a loss on BioGRID; larger shares lost on both.
// Past a few ten thousand moves per node one anneal gains slowly on the
// migraal pair: mean S3 0.4182 (seeds 1-6), 0.4295 (seeds 1-3) and 0.4341
// (seeds 1-6) at 34, 68 and 204 million moves, whose seeds spread over
// 0.015; three cooperating chains of 68 million moves each gave 0.4323, and
// two anneals of 102 million in place of one of 204, 0.4339 (seeds 1-3,
// against 0.4351). The seeds' spread is one of wholly different basins:
// their final alignments share under 1.5 % of their pairs (68 million
// moves, seeds 1, 2, 3 and 10 pairwise), so a consensus of anneals would
// keep almost nothing to start from.
constexpr double sweepsPerAnneal = 80000;
constexpr int mostAnneals = 16;
// Seam repairs start once an anneal has spent this share of its budget and
// come again every repairEvery of it, while at least repairsFromConserved
// of the g1 neighbour entries are conserved (below that, seams are not what
// holds the alignment back, and on a large network finding the block costs
// as much as a million moves). After a repair, the next waits at least
// repairSpacing times as many moves as it scanned entries (a move scans
// about twice the mean degree), which keeps repairs to a few per cent of
// the run on any network. Measured on the real pairs in the quality bench.
constexpr double repairsFrom = 0.4;
constexpr double repairEvery = 0.025;
constexpr double repairsFromConserved = 0.5;
constexpr double repairSpacing = 50;

// One annealing chain: its alignment, its random stream, and the best
// alignment it has seen, kept as the current one minus a journal of the
// moves made since (so a new best costs nothing), or as a copy once that
// journal grows longer than the alignment.
class Chain {
public:
    Chain(const SearchProblem& searched, const std::vector<int>& mapping, std::uint64_t seed)
        : problem(searched),
          commonNeighbourDraws(AdjacencyTest::kindFor(searched.g2) != AdjacencyTest::Kind::EdgeTable),
          state(searched, mapping), random(seed), bestValue(state.value()),
          bestCounts(state.counts())
    {
        journal.reserve(journalLimit());
    }

    double value() const { return state.value(); }
    const SearchProblem& problemOf() const { return problem; }
    // The share of g1 neighbour entries conserved where the chain is now.
    double conservedShare() const
    {
        const double entries = static_cast<double>(problem.g1.entryCount());
        return entries == 0 ? 0 : static_cast<double>(state.counts().conservedEntries) / entries;
    }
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

    // Each proposal draws its acceptance chance first, so that a move whose
    // bound (see SearchState::boundAfterMove) is already refused skips the
    // walks: the objective grows with the conserved entries, so the exact
    // move is refused too, and the decisions stay those of the exact counts.
    // On the yeast-human BioGRID pair a quarter of the proposals end there.
    // Prefetching the candidate's partner count, row start and table start
    // right after the proposal (before its owner is read) timed within the
    // noise on the migraal pair (0.98 of the time, spread 0.76 to 1.10); so
    // did a block-long local copy of the random stream passed to the draws,
    // which might have kept its state out of memory (1% more instructions,
    // 1.00 of the time).
    void runBlock(int steps, double temperature)
    {
        const double inverseTemperature = 1.0 / temperature;
        for (int step = 0; step < steps; ++step) {
            int u, target;
            if (!propose(u, target))
                continue;
            const int v = state.ownerOf(target);
            const double chance = random.unit();
            const ChanceThreshold threshold(chance);
            TrackedCounts after;
            if (!evaluated(u, v, target, inverseTemperature, chance, threshold, after))
                continue;
            const double value = problem.objective.value(after);
            if (refused(value - state.value(), inverseTemperature, chance, threshold))
                continue;
            remember(u);
            if (v < 0) {
                state.applyMove(u, target, after, value);
            } else {
                remember(v);
                state.applySwap(u, v, after, value);
            }
            if (value > bestValue) {
                bestValue = value;
                bestCounts = after;
                journal.clear();
                journalActive = true;
            }
        }
    }

    // The counts after the proposal, unless a bound already refuses it: a
    // move's, then for a swap one with only u's side walked (a swap is
    // mostly refused for breaking u's edges alone).
    bool evaluated(int u, int v, int target, double inverseTemperature, double chance,
                   const ChanceThreshold& threshold, TrackedCounts& after) const
    {
        const double boundChance = chance * boundMargin;
        if (v < 0) {
            const TrackedCounts bound = state.boundAfterMove(u, target);
            if (refusedBound(bound, inverseTemperature, boundChance, threshold))
                return false;
            after = state.countsAfterMove(u, target, bound);
            return true;
        }
        const TrackedCounts bound = state.boundAfterSwap(u, v);
        if (refusedBound(bound, inverseTemperature, boundChance, threshold))
            return false;
        std::int64_t walked;
        if (refusedBound(state.halfBoundAfterSwap(u, v, bound, walked), inverseTemperature, boundChance, threshold))
            return false;
        after = state.countsAfterSwap(u, v, bound, walked);
        return true;
    }

    // Deciding first whether the bound's S3 is at least the current one as
    // exact fractions in integers, to skip its division when it is, ran 1.2
    // to 1.6% more instructions and timed within the noise (0.99 to 1.07 of
    // the moves per second on the migraal pair and syeast0 x syeast25).
    bool refusedBound(const TrackedCounts& bound, double inverseTemperature, double chance,
                      const ChanceThreshold& threshold) const
    {
        return refused(problem.objective.value(bound) - state.value(), inverseTemperature, chance, threshold);
    }

    // The Metropolis rule: a loss is accepted when the chance falls below
    // e^(delta / T). Neutral moves always pass: drifting over them is how a
    // cold alignment reaches its next gain (passing a tenth of them cost
    // 0.01 of S3 on the migraal pair at 3,300 moves per node). `chance` is
    // the move's chance or that scaled down for a bound, `threshold` set up
    // from the move's chance. In the last fifth of an anneal over nine
    // tenths of the accepted moves are neutral, and gains and losses come in
    // equal numbers (each about 0.2 % of the proposals in the last tenth, on
    // the migraal pair). Nor did deciding on a shaped objective, conserved /
    // (E + L x (induced - conserved)) with L going linearly to 1 over part
    // of each anneal, the best still kept by the true one: on the migraal
    // pair over 68 million moves (seeds 1-6, against 0.4265) L from 0.5 over
    // half the anneal gave 0.4217, from 0.7 over 0.4 of it 0.4256, from 1.5
    // over half 0.4286 and from 2 over 0.7 of it 0.4102.
    static bool refused(double delta, double inverseTemperature, double chance, const ChanceThreshold& threshold)
    {
        if (delta >= 0)
            return false;
        return threshold.refuses(delta * inverseTemperature, chance);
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

    // Tries two seam repairs (see SeamRepair) and keeps the first that
    // raises the objective: the block outside the largest component of
    // conserved edges, then that block with every node of a broken edge,
    // for seams that a few chance-conserved edges tie to the rest.
    void repairSeams(SeamRepair& repair)
    {
        for (const bool withBrokenEdges : {false, true})
            if (keptPlan(repair.plan(state, random, withBrokenEdges)))
                return;
    }

    // Continues from `mapping`, keeping its own best.
    void restartFrom(const std::vector<int>& mapping)
    {
        keepBestAside();
        state = SearchState(problem, mapping);
    }

    // Continues from `other`'s current alignment, keeping its own best.
    void adopt(const Chain& other)
    {
        keepBestAside();
        state = other.state;
    }

private:
    // Copies the best alignment out before the current one jumps elsewhere.
    void keepBestAside()
    {
        if (journalActive) {
            bestCopy = bestMapping();
            journal.clear();
            journalActive = false;
        }
    }

    // Applies `plan` and keeps it only when the objective gains.
    bool keptPlan(const std::vector<SeamRepair::Placement>& plan)
    {
        if (plan.empty())
            return false;
        undo.clear();
        for (const SeamRepair::Placement& placement : plan)
            undo.emplace_back(placement.first, state.mapping()[placement.first]);
        const double before = state.value();
        place(plan);
        if (state.value() <= before) {
            place(undo);
            return false;
        }
        if (state.value() > bestValue) {
            bestValue = state.value();
            bestCounts = state.counts();
            journal.clear();
            journalActive = true;
        }
        return true;
    }

    // Moves each g1 node of `placements` to its g2 node, by a move or a swap
    // with its owner, which only ever is a node still to come.
    void place(const std::vector<SeamRepair::Placement>& placements)
    {
        for (const auto& [u, target] : placements) {
            if (state.mapping()[u] == target)
                continue;
            const int v = state.ownerOf(target);
            remember(u);
            if (v < 0) {
                state.applyMove(u, target, state.countsAfterMove(u, target));
            } else {
                remember(v);
                state.applySwap(u, v, state.countsAfterSwap(u, v));
            }
        }
    }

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
        const std::uint32_t draw = random.below(65536);
        target = -1;
        if (draw < nearShare) {
            int x;
            drawNodeNearBrokenEdge(u, x);
            if (x >= 0)
                target = candidateNear(u, x);
        } else {
            u = drawNode();
            if (draw < nearShare + similarShare && !problem.similarity.empty()) {
                const int listed = problem.similarity.rowLength(u);
                if (listed > 0)
                    target = problem.similarity.columnAt(u, static_cast<int>(random.below(static_cast<std::uint32_t>(listed))));
            }
        }
        if (target < 0)
            target = static_cast<int>(random.below(static_cast<std::uint32_t>(problem.g2.nodeCount)));
        return target != state.mapping()[u];
    }

    int drawNode() { return static_cast<int>(random.below(static_cast<std::uint32_t>(problem.g1.nodeCount))); }

    // A g1 node u and one of its neighbours x (-1 when u has none), the pair
    // drawn again while their edge is conserved, a few times at most. The
    // candidate then goes near x's partner, which conserves that edge: the
    // proposals gather on the nodes whose edges the alignment breaks, where
    // the improving moves are, instead of spreading over nodes that have
    // nothing to gain. On a well-conserved alignment this turns most of the
    // proposals from certain rejections into repairs; while most edges are
    // broken anyway it would change few draws, and the adjacency tests
    // (cache misses on a large g2) would cost more than they gain, so it
    // waits until the share of conserved edges is high. Cost: one adjacency
    // test per draw.
    void drawNodeNearBrokenEdge(int& u, int& x)
    {
        const FlatGraph& g1 = problem.g1;
        const std::vector<int>& partner = state.mapping();
        const int redraws = mostlyConserved() ? conservedEdgeRedraws : 0;
        g1.withNeighbours([&](const auto& rows) {
            for (int attempt = 0;; ++attempt) {
                u = drawNode();
                const int degree = g1.degree(u);
                x = degree > 0 ? rows.begin(u)[random.below(static_cast<std::uint32_t>(degree))] : -1;
                if (x < 0 || attempt == redraws || !problem.g2Adjacency.adjacent(partner[u], partner[x]))
                    return;
            }
        });
    }

    // Whether the conserved entries (both ends of an edge) reach that share
    // of the g1 neighbour entries.
    bool mostlyConserved() const
    {
        const double entries = static_cast<double>(problem.g1.entryCount());
        return static_cast<double>(state.counts().conservedEntries) >= redrawsFromConservedShare * entries;
    }

    // A g2 neighbour of the partner of u's neighbour x (-1 when that partner
    // has none), preferably one that is also a neighbour of the partner of a
    // second neighbour of u: such a candidate conserves two of u's edges at
    // once instead of one, which raised S3 per move on the three real pairs
    // measured, at the cost of a few adjacency tests (and of longer walks,
    // since such candidates are often hubs). The draws stop at the first such
    // candidate and keep the last one
    // drawn otherwise, so u still reaches every neighbour of x's partner.
    // Cost: up to commonNeighbourRedraws + 1 adjacency tests and random draws.
    // Drawing and testing all the redraws up front, from a copy of the stream
    // then resumed after those the loop would use (same candidate, same
    // stream), so that their misses overlap, ran 0.94 to 1.0 times the time
    // on SCerevisiae x HSapiens (BioGRID) but 1.01 to 1.03 on the migraal
    // pair, side by side over the same moves; so did the same after a first
    // test made in turn, or with the stopping redraw picked without a branch.
    // Nor did the same redraws also draw again a candidate some node holds
    // (or one that is free): 0.4230 and 0.4256 on the migraal pair over 68
    // million moves (seeds 1-6, against 0.4265); nor a candidate drawn again
    // when more partners neighbour it than u (or twice u) has edges, which
    // would induce edges u cannot conserve: 0.4269 and 0.4268 (seeds 1-12,
    // against 0.4273).
    int candidateNear(int u, int x)
    {
        const FlatGraph& g2 = problem.g2;
        const int image = state.mapping()[x];
        const std::uint32_t imageDegree = static_cast<std::uint32_t>(g2.degree(image));
        if (imageDegree == 0)
            return -1;
        return g2.withNeighbours([&](const auto& rows) {
            const auto* imageRow = rows.begin(image);
            int target = imageRow[random.below(imageDegree)];
            const int degree = problem.g1.degree(u);
            if (degree < 2 || !commonNeighbourDraws)
                return target;
            const int second = problem.g1.neighbourAt(u, static_cast<int>(random.below(static_cast<std::uint32_t>(degree))));
            if (second == x)
                return target;
            const int secondImage = state.mapping()[second];
            // Tested from the second partner's side, whose row stays in the
            // caches over the redraws.
            return problem.g2Adjacency.withRows(secondImage, secondImage, [&](const auto& secondRow, const auto&) {
                for (int redraw = 0; redraw < commonNeighbourRedraws && !secondRow.contains(target); ++redraw)
                    target = imageRow[random.below(imageDegree)];
                return target;
            });
        });
    }

    const SearchProblem& problem;
    // Not when g2 is too large for row tables: there every redraw and test
    // is a miss in memory, and on the generated 1,000,000-node pair they
    // lowered S3 both per second and per move (about 20 moves per node in
    // the 30 s of the quality bench).
    bool commonNeighbourDraws;
    SearchState state;
    RandomStream random;
    double bestValue;
    TrackedCounts bestCounts;
    std::vector<std::pair<int, int>> journal;
    bool journalActive = true;
    std::vector<int> bestCopy;
    std::vector<SeamRepair::Placement> undo;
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

// The share of an anneal's cooling (in log temperature) done when `spent`
// of its budget is: with `slowStart`, geometric cooling in two stretches,
// slow at first, else one. From the full start temperature the run's fate
// is sealed early: the molten alignment settles into one consistent layout
// or into several that meet at seams no later move can mend (a shifted
// group of nodes, each of whose single moves breaks more edges than it
// repairs). Lingering there lets one layout spread before the others form;
// the colder stretches lose little by going faster. A budget too short for
// the full start temperature keeps its start instead, and lingering would
// only waste it.
double coolingDone(double spent, bool slowStart)
{
    if (!slowStart)
        return spent;
    if (spent < slowStartShare)
        return spent / slowStartShare * slowStartCooling;
    return slowStartCooling + (spent - slowStartShare) / (1 - slowStartShare) * (1 - slowStartCooling);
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

// Everything the chains of one search share: the schedule, the budget, the
// flag that ends every chain, the barrier at which they meet between epochs,
// and what each one last published for the progress line.
struct ChainCrew {
    struct Published {
        std::uint64_t moves = 0;
        double best = 0;
        TrackedCounts counts;
    };

    const SearchBudget& budget;
    const std::atomic<bool>& stop;
    Clock::time_point began;
    const std::vector<int>& start;
    double startTemperature = 0;
    int anneals = 1;
    bool slowStart = false;
    std::uint64_t epochSteps = 0;
    std::vector<std::unique_ptr<Chain>> chains;

    std::atomic<bool> ended{false};
    std::atomic<bool> stoppedEarly{false};
    std::mutex lock;
    std::condition_variable met;
    int arrived = 0;
    std::uint64_t round = 0;
    std::vector<Published> published;

    ChainCrew(const SearchBudget& limits, const std::atomic<bool>& stopFlag, const std::vector<int>& startMapping)
        : budget(limits), stop(stopFlag), began(Clock::now()), start(startMapping)
    {
    }

    double elapsed() const { return std::chrono::duration<double>(Clock::now() - began).count(); }

    void publish(std::size_t index, std::uint64_t moves)
    {
        const std::lock_guard<std::mutex> guard(lock);
        published[index] = Published{moves, chains[index]->best(), chains[index]->bestTracked()};
    }

    SearchProgress progress()
    {
        const std::lock_guard<std::mutex> guard(lock);
        SearchProgress total{elapsed(), 0, published[0].best, published[0].counts};
        for (const Published& chain : published) {
            total.moves += chain.moves;
            if (chain.best > total.bestValue) {
                total.bestValue = chain.best;
                total.bestCounts = chain.counts;
            }
        }
        return total;
    }

    // Between epochs every chain that has fallen behind the one with the best
    // current alignment (the lowest index on a tie) continues from it. The
    // epochs are counted in moves, so this stays reproducible for a seed.
    void meet(bool lastEpoch)
    {
        std::unique_lock<std::mutex> guard(lock);
        const std::uint64_t myRound = round;
        if (++arrived < static_cast<int>(chains.size())) {
            met.wait(guard, [&] { return round != myRound; });
            return;
        }
        if (lastEpoch)
            ended = true;
        if (!ended) {
            std::size_t leader = 0;
            for (std::size_t i = 1; i < chains.size(); ++i)
                if (chains[i]->value() > chains[leader]->value())
                    leader = i;
            for (std::size_t i = 0; i < chains.size(); ++i)
                if (i != leader && chains[i]->value() < chains[leader]->value())
                    chains[i]->adopt(*chains[leader]);
        }
        arrived = 0;
        ++round;
        met.notify_all();
    }
};

// One chain's share of the search: epochs of moves, each ended by a meeting.
// Chain 0 also shows the progress.
void runChain(ChainCrew& crew, std::size_t index, const ProgressSink& progress)
{
    Chain& chain = *crew.chains[index];
    const SearchBudget& budget = crew.budget;
    std::uint64_t moves = 0;
    double nextReport = 1.0;
    // The chain's share of the schedule's temperatures, see holdShare; kept
    // over restarts, which begin from the same start.
    double temperatureShare = 1;
    const double holdValue = chain.value() * holdShare;
    int anneal = 0;
    SeamRepair repair(chain.problemOf());
    double nextRepair = repairsFrom;
    std::uint64_t repairAllowedAt = 0;
    const FlatGraph& g1 = chain.problemOf().g1;
    const double entriesPerMove =
        1 + 2 * static_cast<double>(g1.entryCount()) / static_cast<double>(std::max(g1.nodeCount, 1));
    for (;;) {
        std::uint64_t epochEnd = moves + std::min(crew.epochSteps, std::numeric_limits<std::uint64_t>::max() - moves);
        if (budget.steps)
            epochEnd = std::min(epochEnd, *budget.steps);
        while (moves < epochEnd && !crew.ended.load(std::memory_order_relaxed)) {
            const double elapsed = crew.elapsed();
            if (index == 0 && elapsed >= nextReport) {
                progress(crew.progress());
                nextReport = std::max(nextReport + 1.0, elapsed);
            }
            if (budget.seconds && elapsed >= *budget.seconds) {
                crew.ended = true;
                break;
            }
            if (crew.stop.load(std::memory_order_relaxed)) {
                crew.stoppedEarly = true;
                crew.ended = true;
                break;
            }
            const double spent = budget.steps ? static_cast<double>(moves) / static_cast<double>(*budget.steps)
                                              : elapsed / *budget.seconds;
            const double scaled = std::min(spent, 1.0) * crew.anneals;
            const int current = std::min(static_cast<int>(scaled), crew.anneals - 1);
            if (current != anneal) {
                anneal = current;
                chain.restartFrom(crew.start);
                nextRepair = repairsFrom;
            }
            if (scaled - current >= nextRepair) {
                nextRepair += repairEvery;
                if (moves >= repairAllowedAt && chain.conservedShare() >= repairsFromConserved) {
                    const std::uint64_t scanned = repair.entriesScanned();
                    chain.repairSeams(repair);
                    repairAllowedAt = moves + static_cast<std::uint64_t>(
                                                  static_cast<double>(repair.entriesScanned() - scanned) *
                                                  repairSpacing / entriesPerMove);
                }
            }
            const double temperature = temperatureShare * crew.startTemperature *
                                       portableExp(coolingDone(scaled - current, crew.slowStart) * coolingFactorLog);
            const int steps = static_cast<int>(std::min<std::uint64_t>(blockSteps, epochEnd - moves));
            chain.runBlock(steps, temperature);
            if (scaled - current >= holdGrace && chain.value() < holdValue)
                temperatureShare *= holdCooling;
            moves += static_cast<std::uint64_t>(steps);
            crew.publish(index, moves);
        }
        crew.meet(budget.steps && moves >= *budget.steps);
        if (crew.ended)
            return;
    }
}

}  // namespace

Annealer::Annealer(const SearchProblem& searched, const std::vector<int>& startMapping, std::uint64_t startSeed,
                   int chainCount)
    : problem(searched), start(startMapping), seed(startSeed), chains(std::max(chainCount, 1))
{
}

SearchOutcome Annealer::run(const SearchBudget& budget, const std::atomic<bool>& stop, const ProgressSink& progress)
{
    ChainCrew crew(budget, stop, start);
    for (int i = 0; i < chains; ++i)
        crew.chains.push_back(std::make_unique<Chain>(problem, start, seed + static_cast<std::uint64_t>(i)));
    crew.published.resize(crew.chains.size());
    Chain& first = *crew.chains[0];
    SearchOutcome outcome;
    outcome.startValue = first.value();
    for (std::size_t i = 0; i < crew.chains.size(); ++i)
        crew.publish(i, 0);

    const bool searchable = problem.g1.nodeCount > 0 && problem.g2.nodeCount > 1;
    const Clock::time_point sampling = Clock::now();
    const double quantum = searchable ? temperatureUnit(first, problem) : 1.0;
    const double samplingSeconds = std::chrono::duration<double>(Clock::now() - sampling).count();
    const double sweeps = expectedSweeps(budget, samplingSeconds, problem.g1.nodeCount);
    // A start that already weighs similarity (the greedy uses the same
    // scores) is usually near a good alignment: start colder so as to keep
    // it. Few moves per node cannot undo what a hot start scrambles: the
    // start temperature shrinks with the sweeps the budget allows.
    const double quanta = problem.objective.similarityWeight > 0 ? similarityStartQuanta : startQuanta;
    crew.startTemperature = quantum * quanta * std::min(1.0, sweeps / fullScheduleSweeps);
    crew.slowStart = sweeps >= fullScheduleSweeps;
    crew.anneals = static_cast<int>(std::min<double>(mostAnneals, std::max(1.0, std::floor(sweeps / sweepsPerAnneal))));
    // A single chain never needs to meet; several meet a few times over the
    // budget, so that each explores on its own for a while.
    const double expectedSteps = sweeps * static_cast<double>(start.size());
    crew.epochSteps = chains == 1 ? std::numeric_limits<std::uint64_t>::max()
                                  : std::max<std::uint64_t>(minimumEpochSteps,
                                                            static_cast<std::uint64_t>(expectedSteps / epochsPerBudget));

    if (searchable) {
        std::vector<std::thread> helpers;
        for (std::size_t i = 1; i < crew.chains.size(); ++i)
            helpers.emplace_back(runChain, std::ref(crew), i, std::cref(progress));
        runChain(crew, 0, progress);
        for (std::thread& helper : helpers)
            helper.join();
    }

    std::size_t winner = 0;
    for (std::size_t i = 1; i < crew.chains.size(); ++i)
        if (crew.chains[i]->best() > crew.chains[winner]->best())
            winner = i;
    outcome.mapping = crew.chains[winner]->bestMapping();
    outcome.last = crew.progress();
    outcome.last.bestValue = crew.chains[winner]->best();
    outcome.last.bestCounts = crew.chains[winner]->bestTracked();
    outcome.stoppedEarly = crew.stoppedEarly;
    return outcome;
}
