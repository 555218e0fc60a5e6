/*
 * Holds the help text and answers the two requests that need no networks. The text is one raw
 * string literal, so its line breaks, quotes and column layout reach the terminal just as they are
 * typed. It ends at the first closing parenthesis followed directly by a double quote, so that
 * pair must not occur inside the text. The defaults and ranges it quotes, such as 0.7 for ALPHA or
 * 1 to 256 threads, are plain words and do not follow `RunOptions` or `CommandLine`: a change
 * there has to be repeated here.
 */
#include "Usage.h"

#include <string_view>

namespace {

// Kept in step with man/tessarel.1.in; a test compares the options of both.
constexpr const char* usage = R"(Usage: tessarel NETWORK1 NETWORK2 [OPTION VALUE]...
       tessarel NETWORK1 NETWORK2 --evaluate ALIGNMENT [OPTION VALUE]...
       tessarel --help | --version

Aligns two undirected networks one to one: every node of the smaller network
gets a distinct partner in the larger one. Scores the alignment and writes
PREFIX.eval and PREFIX.alignment, where PREFIX is NETWORK1-NETWORK2 (the two
paths joined by '-') unless --output gives it.

NETWORK1 and NETWORK2 are edge lists: one edge a line, two node names
separated by a tab. A file whose first line is exactly LEDA.GRAPH is read as
a LEDA graph instead (node lines |{name}|, edge lines "source target reversal
|{label}|" numbered from 1; a directed graph is read as undirected). The two
networks always come first, whatever they look like. Each
option is a word and a value; the value is always the next argument, even
when it begins with '-'. Options are read left to right, and a repeated
option overrides the earlier one.

Alignment:
  -b FILE                similarity file: lines of a node of the smaller
                         network, a tab, a node of the larger one, a tab and a
                         score; needed unless ALPHA is exactly 1
  -a ALPHA               weight of topology against similarity in a pair's
                         score (default 0.7; any number)
  -l LAMBDA              weight of the pair weights against the node weight
                         in a node's importance (default 0.1; 0 to 1)
  -d LIMIT               degree limit of the skeleton (default 10; 0 to 100)
  -a, -l and -d take the number their value begins with (-d 7x is 7) and read
  a value without one as 0.

Results:
  --output PREFIX        stem of the result files (default NETWORK1-NETWORK2);
                         the directory in PREFIX must exist

Scoring:
  --evaluate FILE        score the alignment in FILE instead of aligning, and
                         write only PREFIX.eval; reads -b whenever it is given
  --truth FILE           a known alignment: adds NC, the share of the smaller
                         network's nodes aligned as in FILE
  An alignment file has a line per pair: a node of NETWORK1, a tab or a
  blank, a node of NETWORK2. With --evaluate or --truth a report follows;
  its last two lines are a tab-separated header and row:
  EC ICS S3 LCCS_nodes LCCS_edges aligned, then NC with --truth and
  similarity with -b.

Refinement (runs when a budget is given):
  --refine-seconds S     improve the alignment for S seconds (0 or more)
  --refine-steps N       improve the alignment for N moves (0 or more); with
                         both budgets it stops at whichever comes first
  --start FILE           refine the alignment in FILE instead of the greedy
                         one; needs a budget
  --objective OBJ        what to improve: s3, ec or ics (default s3)
  --similarity-weight W  improve (1 - W) x OBJ + W x similarity, W from 0 to 1
                         (default 1 - ALPHA clamped to [0, 1] when -b is
                         read, else 0); W above 0 needs -b
  --seed K               random stream, an integer of 64 bits (default 1)
  --threads T            cooperating chains, 1 to 256 (default 1)
  The result is the best alignment seen, never worse than its start. The
  first SIGINT or SIGTERM stops refinement and writes the best so far.
  --evaluate cannot be combined with refinement. The value of a long option
  must be the whole word: --seed 7x is refused.

Information (only as the sole argument):
  --help                 print this text
  --version              print the version

Result files:
  PREFIX.eval            nine lines: the nodes and edges of the largest
                         conserved connected component, the sizes of NETWORK1
                         and NETWORK2, EC and S3
  PREFIX.alignment       a line per node of the smaller network: its name in
                         NETWORK1, a blank, its partner's name in NETWORK2
  An existing result file is replaced.

Exit status:
  0    the run completed and wrote its result files; --help, --version
  1    a network or alignment file is missing, unreadable or faulty, or too
       large to read into memory
  255  a wrong command line or option value, -b missing where it is needed,
       a similarity file that cannot be opened, a result file that cannot be
       written, or too little memory after the networks were read
  130  a second SIGINT during refinement (143: a second SIGTERM)
)";

}  // namespace

// The result says whether the request was answered, not whether something failed. On true the
// caller has nothing left to do, and `runTessarel` ends with status 0. On false nothing has been
// written to `out`, so the caller can go on to read the same arguments as a normal run.
bool printInformation(int argc, char** argv, std::ostream& out)
{
    // The count includes the program name, so 2 means a single argument. `tessarel --help x` has a
    // count of 3 and is left to the normal run, where `--help` is taken as the path of the first
    // network. The test also keeps `argv[1]` from being read as a string when no argument was
    // given, since it is then null.
    if (argc != 2)
        return false;
    // The view makes `==` compare characters; comparing the bare pointer with a literal would
    // compare addresses.
    const std::string_view word(argv[1]);
    // Only the exact words match. A lone `-h` returns false, and `runTessarel` then answers that
    // there should be two files and returns 255.
    if (word == "--help")
        out << usage << std::flush;
    else if (word == "--version")
        out << "tessarel " << TESSAREL_VERSION << std::endl;
    else
        return false;
    // Both answers have been flushed by now, so the text is handed on before the caller returns.
    return true;
}
