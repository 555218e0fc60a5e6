/*
 * Runs one refinement from a possibly partial alignment to the annealer's outcome. The mapping is
 * completed first, because the annealer starts from that filled copy; the search then reports
 * through a callback that prints progress until the time or step budget or an interrupt flag stops
 * it.
 */
#include "Refinement.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include "InterruptFlag.h"
#include "StartFill.h"

namespace {

// A progress line, rewritten in place on a terminal and one per report
// otherwise, so that logs stay readable.
class ProgressLine {
public:
    explicit ProgressLine(const RefinementObjective& measured)
        : objective(measured), inPlace(isatty(STDOUT_FILENO) != 0)
    {
    }

    void show(const SearchProgress& progress)
    {
        // A copy, so that switching its kind to get S3 and EC leaves the stored objective alone.
        // Both are shown whichever objective is searched.
        RefinementObjective measure = objective;
        measure.kind = Objective::S3;
        const double s3 = measure.topology(progress.bestCounts);
        measure.kind = Objective::EC;
        const double ec = measure.topology(progress.bestCounts);
        std::ostringstream line;
        line << "Refining: " << std::fixed << std::setprecision(1) << progress.elapsedSeconds << " s, "
             << progress.moves << " moves, objective " << std::setprecision(6) << progress.bestValue << ", S3 " << s3
             << ", EC " << ec;
        if (inPlace) {
            // The carriage return rewrites the line, and the escape sequence erases what a longer
            // earlier line left behind.
            std::cout << '\r' << line.str() << "\x1b[K" << std::flush;
            pending = true;
        } else {
            std::cout << line.str() << std::endl;
        }
    }

    void finish()
    {
        // Only an in-place line still lacks its newline; without this, later output would continue
        // on it.
        if (pending)
            std::cout << std::endl;
    }

private:
    RefinementObjective objective;
    bool inPlace;
    bool pending = false;
};

}  // namespace

double similarityWeightOf(const CommandLine& options, bool similarityRead)
{
    // A given weight is returned as it stands, without the clamping below.
    if (options.similarityWeight)
        return *options.similarityWeight;
    const double complement = 1 - options.run.alpha;
    // A NaN alpha leaves the weight at 0, as an alpha of 1 or more does.
    if (!similarityRead || !(complement > 0))
        return 0;
    // An alpha of 0.3 gives 0.7; a negative alpha would exceed 1 and is capped.
    return std::min(complement, 1.0);
}

RefinementRun refineAlignment(Alignment& alignment, const CommandLine& options, double similarityWeight)
{
    RefinementRun run;
    fillUnaligned(alignment.mapping, alignment.g2.nodeCount, alignment.similarity);
    // Taken after the fill, so the recorded start includes the partners just added.
    run.startMapping = alignment.mapping;

    const SearchProblem problem(alignment.g1, alignment.g2, alignment.similarity, options.objective, similarityWeight);
    const std::atomic<bool>& stop = catchInterrupts();
    ProgressLine line(problem.objective);
    Annealer annealer(problem, run.startMapping, options.seed, options.threads);
    run.outcome = annealer.run(SearchBudget{options.refineSeconds, options.refineSteps}, stop,
                               [&line](const SearchProgress& progress) { line.show(progress); });
    line.finish();
    return run;
}
