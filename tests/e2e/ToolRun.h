#pragma once

// Runs the real tessarel executable in a throw-away working directory and
// captures what it prints and how it ends.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct RunResult {
    std::string out;
    std::string err;
    bool exited = false;      // ended through exit/return, not a signal
    int status = -1;          // exit status when `exited`
    int signal = 0;           // terminating signal otherwise
    bool timedOut = false;    // killed by the harness
};

struct RunLimits {
    // RLIMIT_AS for the child; 0 leaves the inherited limit alone.
    std::size_t addressSpaceBytes = 0;
    int timeoutSeconds = 60;
};

// Where the child's standard output goes. Except for Captured, nothing of it
// reaches RunResult::out.
enum class StandardOutput {
    Captured,
    ClosedPipe,             // a pipe whose reader is gone before the start
    PipeClosedAfterFirstLine,  // like `| head -n 1`
    FullDevice,             // /dev/full: every write fails with ENOSPC
};

// The mode's name, for test names; PrintTo lets failure messages use it.
std::string modeName(StandardOutput output);
void PrintTo(StandardOutput output, std::ostream* os);

// True when /dev/full is there to stand for a full disk.
bool haveDevFull();

// Path of the executable under test, fixed at build time.
std::string toolPath();

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it
// when the object goes away. All relative paths below are taken inside it.
class WorkDir {
public:
    WorkDir();
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    const std::string& path() const { return root; }
    std::string at(const std::string& relative) const { return root + "/" + relative; }

    // Writes the bytes exactly as given (binary, no newline translation);
    // parent directories are created as needed.
    void write(const std::string& relative, const std::string& bytes) const;
    void makeDir(const std::string& relative) const;
    void symlink(const std::string& target, const std::string& relative) const;
    void copyIn(const std::string& source, const std::string& relative) const;

    // Whole content, or nothing when the path does not exist. A path that
    // exists but cannot be read fails the calling test.
    std::optional<std::string> read(const std::string& relative) const;
    bool exists(const std::string& relative) const;

    // Runs tessarel with `args` (argv[1] onwards) and this directory as its
    // working directory; stdin is /dev/null. SIGPIPE starts at its default
    // action, as from a shell, whatever the test process does with it.
    RunResult run(const std::vector<std::string>& args, const RunLimits& limits = {},
                  StandardOutput output = StandardOutput::Captured) const;

private:
    std::string root;
};

// Renders a byte string readably for failure messages: control bytes,
// NULs and bytes above 0x7e as escapes, long strings cut in the middle.
std::string printable(const std::string& bytes, std::size_t maxShown = 400);

// Empty when equal; otherwise a short account of the sizes and of the first
// differing byte, so that a 10 MB mismatch does not flood the log.
std::string describeDifference(const std::string& actual, const std::string& expected);

// What the tool prints before reading anything.
std::string banner();
// The reader's summary line for one network.
std::string summary(const std::string& path, int nodes, int edges);
// The nine-line evaluation file.
std::string evalFile(int cccv, int ccce, int nodes1, int edges1, int nodes2, int edges2,
                     const std::string& ec, const std::string& s3);

}  // namespace e2e
