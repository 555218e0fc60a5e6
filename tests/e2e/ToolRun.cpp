/*
 * Launches the executable under test in a temporary directory and turns its output and its end
 * into a RunResult that a test can compare. A WorkDir owns that directory from construction to
 * destruction: tests place inputs in it, run the tool, then read what it left behind, so the
 * object has to outlive all three steps. A run forks a child wired to two pipes, drains them under
 * one deadline and reaps the child last. The free functions build expected texts and describe how
 * actual bytes differ from them.
 */
#include "ToolRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace e2e {

std::string modeName(StandardOutput output)
{
    switch (output) {
    case StandardOutput::ClosedPipe:
        return "ClosedPipe";
    case StandardOutput::PipeClosedAfterFirstLine:
        return "PipeClosedAfterFirstLine";
    case StandardOutput::FullDevice:
        return "FullDevice";
    case StandardOutput::Captured:
        break;
    }
    return "Captured";
}

void PrintTo(StandardOutput output, std::ostream* os)
{
    *os << modeName(output);
}

// Requiring a character device rules out an ordinary file of that name, which would accept writes
// instead of failing them.
bool haveDevFull()
{
    struct stat info;
    return stat("/dev/full", &info) == 0 && S_ISCHR(info.st_mode);
}

std::string toolPath()
{
    return TESSAREL_EXECUTABLE;
}

WorkDir::WorkDir()
{
    // An empty TMPDIR counts as unset; taken literally it would put the directory directly under
    // the filesystem root.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessarel-e2e-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    root = buffer.data();
}

WorkDir::~WorkDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

void WorkDir::write(const std::string& relative, const std::string& bytes) const
{
    const fs::path target = at(relative);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may reach the disk only at close, so the stream is tested after it; testing
    // earlier could miss a full disk.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write test input " + target.string());
}

void WorkDir::makeDir(const std::string& relative) const
{
    fs::create_directories(at(relative));
}

// The target is stored as given: a relative one resolves from the link's own directory, and it
// need not exist.
void WorkDir::symlink(const std::string& target, const std::string& relative) const
{
    fs::create_symlink(target, at(relative));
}

void WorkDir::copyIn(const std::string& source, const std::string& relative) const
{
    fs::copy_file(source, at(relative), fs::copy_options::overwrite_existing);
    // The shared data is read-only; the copy must not be, or the directory
    // could not be removed afterwards on some systems.
    fs::permissions(at(relative), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
}

std::optional<std::string> WorkDir::read(const std::string& relative) const
{
    const std::string target = at(relative);
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as present. Opening it then
    // fails and is reported below instead of passing as "no such file".
    if (!fs::exists(fs::symlink_status(target, error)))
        return std::nullopt;
    std::ifstream in(target, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << target;
        return std::string();
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WorkDir::exists(const std::string& relative) const
{
    std::error_code error;
    return fs::exists(fs::symlink_status(at(relative), error));
}

namespace {

// Descriptors marked this way vanish at exec, while the copies dup2 makes on 0, 1 and 2 stay open
// because dup2 clears the flag. Otherwise the tool would inherit the read end of its own stdout
// pipe, and its writes would not fail after the harness stops reading.
void setCloseOnExec(int fd)
{
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

RunResult WorkDir::run(const std::vector<std::string>& args, const RunLimits& limits, StandardOutput output) const
{
    const std::string program = toolPath();
    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    // The pointers lead into the strings of words, so they are collected only after the last
    // insertion; a later one could reallocate and leave them dangling.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string directory = root;

    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
        setCloseOnExec(fd);
    // The child's stdout: the pipe's write end, or /dev/full.
    int childOut = outPipe[1];
    if (output == StandardOutput::FullDevice) {
        childOut = open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (childOut < 0)
            throw std::runtime_error("cannot open /dev/full");
    }
    // Without a reader from the start, every write the child makes fails.
    const bool readsOut = output == StandardOutput::Captured || output == StandardOutput::PipeClosedAfterFirstLine;
    if (!readsOut) {
        close(outPipe[0]);
        // Poll ignores negative descriptors, so -1 lets the two-entry array below stay the same in
        // each mode.
        outPipe[0] = -1;
    }
    // An ignored SIGPIPE would survive exec and hide what a shell user
    // sees, so the child starts from the default action.
    struct sigaction defaultAction;
    std::memset(&defaultAction, 0, sizeof defaultAction);
    defaultAction.sa_handler = SIG_DFL;

    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // Set-up failures end with 126 and a failed exec with 127, and both show up as ordinary
        // exit statuses. _exit skips the exit handlers and stdio buffers inherited from the test
        // process, which would otherwise run or be flushed a second time.
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull < 0 || dup2(devNull, 0) < 0 || dup2(childOut, 1) < 0 || dup2(errPipe[1], 2) < 0)
            _exit(126);
        if (sigaction(SIGPIPE, &defaultAction, nullptr) != 0)
            _exit(126);
        if (chdir(directory.c_str()) != 0)
            _exit(126);
        // The limit survives exec. Setting the hard limit as well stops an unprivileged tool from
        // raising it again.
        if (limits.addressSpaceBytes != 0) {
            struct rlimit limit;
            limit.rlim_cur = limits.addressSpaceBytes;
            limit.rlim_max = limits.addressSpaceBytes;
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(126);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent has to drop its write ends: while one is open, read never reports end of file and
    // the loop would last until the deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    if (childOut != outPipe[1])
        close(childOut);

    RunResult result;
    // Both pipes are drained together: a child that fills one while the
    // harness blocks on the other would never finish.
    struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    // Counts the read ends still open; without a stdout reader only stderr is left to drain.
    int openPipes = readsOut ? 2 : 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.timeoutSeconds);
    char chunk[65536];
    while (openPipes > 0) {
        // The cast truncates, so 0.6 ms left becomes 0 and counts as expired. The time is
        // recomputed on each round, which keeps steady output from extending the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(child, SIGKILL);
            result.timedOut = true;
            break;
        }
        // A return of 0 leaves both revents at zero, so the loop below does nothing and the next
        // round meets the deadline check.
        const int ready = poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        for (int k = 0; k < 2; ++k) {
            // Any event is taken, not just POLLIN: a hang-up without data arrives as POLLHUP, and
            // the read then returns 0.
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            // The leading :: is needed because the member read would otherwise hide the system
            // call.
            const ssize_t got = ::read(fds[k].fd, chunk, sizeof chunk);
            if (got > 0) {
                sinks[k]->append(chunk, static_cast<std::size_t>(got));
            }
            // The whole text so far is searched, since the first newline may come several chunks
            // after the start.
            const bool readerLeaves = k == 0 && output == StandardOutput::PipeClosedAfterFirstLine &&
                                      result.out.find('\n') != std::string::npos;
            if (readerLeaves) {
                // A chunk may reach past the first line: "a\nb\n" is cut to "a\n". Closing the
                // descriptor next makes the child's later writes to stdout fail.
                result.out.erase(result.out.find('\n') + 1);
                close(fds[k].fd);
                fds[k].fd = -1;
                --openPipes;
            } else if (got == 0 || (got < 0 && errno != EINTR)) {
                close(fds[k].fd);
                fds[k].fd = -1;
                --openPipes;
            }
        }
    }
    // Descriptors are still open here only after a timeout or a poll error.
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);

    int status = 0;
    // The child is reaped after a kill too, so no zombie stays behind; a signal that interrupts
    // the wait just restarts it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exited = true;
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

// The limit counts input bytes, not the longer escaped text. With 400 allowed, a 1000-byte string
// shows its first 200 and last 200 bytes. Backslashes are doubled so that a literal "\n" in the
// data differs from a newline.
std::string printable(const std::string& bytes, std::size_t maxShown)
{
    auto render = [](const std::string& part) {
        std::string shown;
        // Unsigned matters: as a negative char, byte 0xe9 would be widened and print as ffffffe9
        // instead of e9.
        for (unsigned char c : part) {
            if (c == '\n')
                shown += "\\n";
            else if (c == '\t')
                shown += "\\t";
            else if (c == '\r')
                shown += "\\r";
            else if (c == '\\')
                shown += "\\\\";
            else if (c < 0x20 || c > 0x7e) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02x", c);
                shown += escape;
            } else
                shown += static_cast<char>(c);
        }
        return shown;
    };
    if (bytes.size() <= maxShown)
        return "\"" + render(bytes) + "\"";
    const std::size_t half = maxShown / 2;
    return "\"" + render(bytes.substr(0, half)) + "\" ... (" + std::to_string(bytes.size()) + " bytes) ... \"" +
           render(bytes.substr(bytes.size() - half)) + "\"";
}

std::string describeDifference(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return std::string();
    // Stops at the shorter length when one string is a prefix of the other: "abc" against "abcd"
    // gives 3.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    // Starts up to 40 bytes before the difference, so for byte 100 the excerpts cover bytes 60 to
    // 179. As the start never exceeds either size, substr cannot throw.
    const std::size_t from = at < 40 ? 0 : at - 40;
    std::ostringstream text;
    text << "sizes " << actual.size() << " (actual) and " << expected.size() << " (expected), first difference at byte "
         << at << "\n  actual:   " << printable(actual.substr(from, 120)) << "\n  expected: "
         << printable(expected.substr(from, 120));
    // The explicit 2000 lifts the default limit, which would cut these texts in the middle.
    if (actual.size() <= 2000 && expected.size() <= 2000)
        text << "\n  whole actual:   " << printable(actual, 2000) << "\n  whole expected: " << printable(expected, 2000);
    return text.str();
}

std::string banner()
{
    return "\n=============== Tessarel ==================\n";
}

// The spacing, including the blank before the comma, has to match what Network::readEdgeList
// prints.
std::string summary(const std::string& path, int nodes, int edges)
{
    return path + " : " + std::to_string(nodes) + " nodes , " + std::to_string(edges) + " edges\n";
}

// The two ratios come in as text, so the caller fixes their digits and no float formatting takes
// place here. Labels and line order follow Alignment::outputEvaluation.
std::string evalFile(int cccv, int ccce, int nodes1, int edges1, int nodes2, int edges2, const std::string& ec,
                     const std::string& s3)
{
    return std::string(64, '+') + "\n" + "*** CONNECTED COMPONENTS SIZE : \n" + "Nodes = " + std::to_string(cccv) + "\n" +
           "Edges = " + std::to_string(ccce) + "\n" + std::string(63, '=') + "\n" + "G1:  Nodes : " +
           std::to_string(nodes1) + "  - Edges : " + std::to_string(edges1) + "\n" + "G2:  Nodes : " +
           std::to_string(nodes2) + "  - Edges : " + std::to_string(edges2) + "\n" + "EC : " + ec + "\n" + "S3 : " + s3 +
           "\n";
}

}  // namespace e2e
