#pragma once

// One row of a table-driven end-to-end test: the files to lay out, the
// command line, and everything the run must leave behind.

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ToolRun.h"

namespace e2e {

struct InputFile {
    std::string path;
    std::string bytes;
};

// A result file that must have exactly `bytes`, or must not exist at all.
struct ExpectedFile {
    std::string path;
    std::optional<std::string> bytes;
};

inline ExpectedFile absent(std::string path)
{
    return ExpectedFile{std::move(path), std::nullopt};
}

inline ExpectedFile containing(std::string path, std::string bytes)
{
    return ExpectedFile{std::move(path), std::move(bytes)};
}

struct RunCase {
    std::string name;                  // test name suffix: letters, digits, underscores
    std::vector<InputFile> files;
    std::vector<std::string> dirs;     // created before the run
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status = 0;
    std::vector<ExpectedFile> results;
};

inline std::ostream& operator<<(std::ostream& os, const RunCase& c)
{
    return os << c.name;
}

struct CaseName {
    template <typename ParamInfo>
    std::string operator()(const ParamInfo& info) const
    {
        return info.param.name;
    }
};

// Lays out the case in a fresh directory, runs it and checks every part of
// the outcome; the run itself is handed back for extra checks.
inline RunResult runAndCheck(const RunCase& c, const WorkDir& dir)
{
    for (const std::string& d : c.dirs)
        dir.makeDir(d);
    for (const InputFile& f : c.files)
        dir.write(f.path, f.bytes);
    const RunResult run = dir.run(c.args);
    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(describeDifference(run.out, c.out), "") << "stdout";
    EXPECT_EQ(describeDifference(run.err, c.err), "") << "stderr";
    for (const ExpectedFile& expected : c.results) {
        const std::optional<std::string> actual = dir.read(expected.path);
        if (!expected.bytes) {
            EXPECT_FALSE(actual.has_value()) << expected.path << " must not exist";
        } else if (!actual) {
            ADD_FAILURE() << expected.path << " was not written";
        } else {
            EXPECT_EQ(describeDifference(*actual, *expected.bytes), "") << expected.path;
        }
    }
    return run;
}

inline RunResult runAndCheck(const RunCase& c)
{
    WorkDir dir;
    return runAndCheck(c, dir);
}

}  // namespace e2e
