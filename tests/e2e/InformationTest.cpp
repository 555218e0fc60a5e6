// `--help` and `--version`: answered only as the sole argument, on standard
// output with status 0; anywhere else they are words like any other.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunCase.h"
#include "ToolRun.h"

namespace e2e {
namespace {

// Runs the tool in fresh working directories and compares its output, status and file system
// effects with fixed expectations. The two words are tried first as the sole argument, where the
// text must arrive on standard output and the directory must stay empty. A table of RunCase
// entries then puts the same words, and near misses of them, in other positions and goes through
// one parameterised test. The last test reduces the usage text and the manual page to sets of
// option strings and demands that the two sets be equal.
const std::string kPath = "P\tQ\nQ\tR\n";
const std::string kTwoFiles = "There should be two files as input!\n";

bool isEmptyDirectory(const WorkDir& dir)
{
    // True only when the directory has no entry at all, so a stray result file or a new
    // subdirectory shows up. It suits tests that put no input of their own into the WorkDir.
    return std::filesystem::is_empty(dir.path());
}

TEST(Information, HelpPrintsUsageAndSucceeds)
{
    WorkDir dir;
    const RunResult run = dir.run({"--help"});
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // With a start position of 0, rfind can match only at index 0, which makes this a prefix test.
    EXPECT_EQ(run.out.rfind("Usage: tessarel NETWORK1 NETWORK2 ", 0), 0u) << printable(run.out);
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_TRUE(isEmptyDirectory(dir)) << "--help must not write any file";
}

TEST(Information, HelpNamesEveryOptionWithItsDefault)
{
    WorkDir dir;
    const std::string out = dir.run({"--help"}).out;
    // Each entry ends in a blank, so a longer value name such as FILENAME would not satisfy "  -b
    // FILE ".
    const std::vector<std::string> optionLines = {
        "  -b FILE ",           "  -a ALPHA ",          "  -l LAMBDA ",         "  -d LIMIT ",
        "  --output PREFIX ",   "  --evaluate FILE ",   "  --truth FILE ",      "  --refine-seconds S ",
        "  --refine-steps N ",  "  --start FILE ",      "  --objective OBJ ",   "  --similarity-weight W ",
        "  --seed K ",          "  --threads T ",       "  --help ",            "  --version ",
    };
    // The line break put in front ties the match to the start of a line; a mention inside a
    // description does not count.
    for (const std::string& line : optionLines)
        EXPECT_NE(out.find("\n" + line), std::string::npos) << "missing option line " << printable(line);
    // The statuses carry a line break and two blanks for the same reason: the 0 in "default 10"
    // must not pass for the row of status 0.
    for (const char* fact :
         {"default 0.7", "default 0.1", "default 10", "default s3", "(default 1)", "1 to 256", "0 to 100",
          "PREFIX.eval", "PREFIX.alignment", "Exit status:", "\n  0 ", "\n  1 ", "\n  255 ",
          "EC ICS S3 LCCS_nodes LCCS_edges aligned"})
        EXPECT_NE(out.find(fact), std::string::npos) << "missing " << printable(fact);
}

TEST(Information, HelpFitsAnEightyColumnTerminal)
{
    WorkDir dir;
    // getline drops the line break, so the size is the text alone, and the limit of 79 leaves the
    // last of 80 columns free.
    std::istringstream lines(dir.run({"--help"}).out);
    std::string line;
    while (std::getline(lines, line))
        EXPECT_LE(line.size(), 79u) << printable(line);
}

TEST(Information, VersionIsTheProjectVersion)
{
    WorkDir dir;
    const RunResult run = dir.run({"--version"});
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("tessarel ") + TESSAREL_VERSION + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(isEmptyDirectory(dir));
}

// Elsewhere on a command line the two words keep the answers they always had.
std::vector<RunCase> ordinaryWordCases()
{
    const std::vector<InputFile> files = {{"a.tab", kPath}, {"b.tab", kPath}};
    // After two paths the word is read as an option, and the number in the message depends on
    // whether a value follows: 644 without one, 645 with one. As one of just two arguments it is
    // taken for a path, so the run gets as far as the banner and ends with status 1.
    // VersionAsSecondPath also shows the summary of a.tab, 3 nodes and 2 edges, because that
    // network is read before the second is missed.
    return {
        {"HelpAfterPaths", files, {}, {"a.tab", "b.tab", "--help"}, "644\nError in argument : --help\n", "", 255, {}},
        {"VersionAfterPaths", files, {}, {"a.tab", "b.tab", "--version"}, "944\nError in argument : --version\n", "",
         255, {}},
        {"HelpWithAValue", files, {}, {"a.tab", "b.tab", "--help", "1"}, "645\nError in argument : --help\n", "", 255,
         {}},
        {"HelpAsFirstPath", files, {}, {"--help", "b.tab"}, banner() + "Error: file doesn't exist\n", "", 1, {}},
        {"VersionAsSecondPath", files, {}, {"a.tab", "--version"},
         banner() + summary("a.tab", 3, 2) + "Error: file doesn't exist\n", "", 1, {}},
        {"ShortH", files, {}, {"-h"}, kTwoFiles, "", 255, {}},
        {"OtherCase", files, {}, {"--Help"}, kTwoFiles, "", 255, {}},
        {"SingleDash", files, {}, {"-help"}, kTwoFiles, "", 255, {}},
        {"WithEquals", files, {}, {"--help=1"}, kTwoFiles, "", 255, {}},
        {"Abbreviated", files, {}, {"--vers"}, kTwoFiles, "", 255, {}},
    };
}

// A suite name of its own is needed, since GoogleTest does not let TEST and TEST_P share one.
class InformationWord : public ::testing::TestWithParam<RunCase> {};

TEST_P(InformationWord, IsOrdinaryElsewhere)
{
    runAndCheck(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, InformationWord, ::testing::ValuesIn(ordinaryWordCases()), CaseName());

// An option with its value name, as "-b FILE" or "--help": from the usage
// text, the first one or two words of each line that starts with "  -" and
// has its description in a column of its own (notes run on with one blank).
std::set<std::string> optionsOfUsage(const std::string& usage)
{
    std::set<std::string> options;
    std::istringstream lines(usage);
    std::string line;
    while (std::getline(lines, line)) {
        // The search for two blanks starts at index 2, behind the indentation, so only a gap
        // further along the line counts.
        if (line.rfind("  -", 0) != 0 || line.find("  ", 2) == std::string::npos)
            continue;
        std::istringstream words(line);
        std::string option, value;
        words >> option >> value;
        // A second word with a capital is a value name: "-b FILE" is kept whole, while "--help"
        // followed by a lower-case description stays alone. A description that begins with a
        // capital would therefore be taken for a value. The cast is needed because isupper is
        // undefined for negative char values.
        const bool isValueName = !value.empty() && std::isupper(static_cast<unsigned char>(value[0]));
        options.insert(isValueName ? option + " " + value : option);
    }
    return options;
}

std::string withoutEscapes(std::string text)
{
    std::string plain;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Only the backslash is skipped; the hyphen is copied in the next round, so \-\-help
        // becomes --help. Other backslashes stay, as does one at the very end of the text.
        if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '-')
            continue;
        if (text[at] != '"')
            plain += text[at];
    }
    return plain;
}

// The same from the manual: the tag line after each .TP that names an option.
std::set<std::string> optionsOfManual(const std::string& manual)
{
    std::set<std::string> options;
    std::istringstream lines(manual);
    std::string line;
    bool tagFollows = false;
    while (std::getline(lines, line)) {
        if (tagFollows) {
            std::istringstream words(withoutEscapes(line));
            std::string macro, option, value;
            // The first word is the formatting macro and is dropped: .BI "\-b " FILE gives "-b
            // FILE", the form optionsOfUsage produces.
            words >> macro >> option >> value;
            if (option.rfind("-", 0) == 0)
                options.insert(value.empty() ? option : option + " " + value);
        }
        // Set after the line has been handled, so it applies to the next line alone. The
        // comparison is exact: ".TP" with an indent argument does not count.
        tagFollows = line == ".TP";
    }
    return options;
}

TEST(Information, ManualDescribesTheOptionsOfTheUsageText)
{
    std::ifstream in(TESSAREL_MAN_PAGE);
    ASSERT_TRUE(in) << "cannot read " << TESSAREL_MAN_PAGE;
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const std::string manual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WorkDir dir;
    const std::set<std::string> usage = optionsOfUsage(dir.run({"--help"}).out);
    // The parse itself must have found options with and without values.
    EXPECT_EQ(usage.count("-b FILE"), 1u);
    EXPECT_EQ(usage.count("--similarity-weight W"), 1u);
    EXPECT_EQ(usage.count("--version"), 1u);
    // Comparing sets ignores the order of the options but fails on one that is missing from either
    // side.
    EXPECT_EQ(optionsOfManual(manual), usage);
    EXPECT_NE(manual.find("Tessarel " + std::string(TESSAREL_VERSION)), std::string::npos);
}

}  // namespace
}  // namespace e2e
