#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "Access.h"
#include "Alignment.h"
#include "Network.h"
#include "ScoreText.h"
#include "SparseSimilarity.h"
#include "TestSupport.h"

namespace {

using Matrix = std::vector<std::vector<float>>;

void expectSimilarities(const Alignment& a, const Matrix& expected)
{
    ASSERT_EQ(a.g1.nodeCount, static_cast<int>(expected.size()));
    for (int i = 0; i < a.g1.nodeCount; ++i) {
        ASSERT_EQ(a.g2.nodeCount, static_cast<int>(expected[i].size()));
        for (int j = 0; j < a.g2.nodeCount; ++j)
            EXPECT_EQ(similarityOf(a, i, j), expected[i][j]) << "row " << i << " column " << j;
    }
}

// g1: A1, A2; g2: X1, X2, X3 (indices in that order).
class SimilarityFileTest : public ::testing::Test {
protected:
    Alignment loaded(const std::string& scores)
    {
        Alignment a(readNetwork(dir, "A1\tA2\n"), readNetwork(dir, "X1\tX2\nX2\tX3\n"));
        a.readblast(dir.write(scores));
        return a;
    }

    ScratchDir dir;
};

struct ScoreCase {
    const char* label;
    std::string file;
    Matrix expected;
};

TEST_F(SimilarityFileTest, NormalisesByLargestScore)
{
    const Matrix example = {{1, -1.0f / 5.0f, 0}, {0, 0.5f, 0}};
    const Matrix kept = {{1, 0, 0}, {0, 0.5f, 0}};
    const std::vector<ScoreCase> cases = {
        {"plain", "A1\tX1\t5\nA2\tX2\t2.5\nA1\tX2\t-1\n", example},
        {"CRLF", "A1\tX1\t5\r\nA2\tX2\t2.5\r\nA1\tX2\t-1\r\n", example},
        {"fourth column", "A1\tX1\t5\tq\nA2\tX2\t2.5\t77\t9\nA1\tX2\t-1\t\n", example},
        {"blank before score", "A1\tX1\t 5\nA2\tX2\t  2.5\nA1\tX2\t -1\n", example},
        {"no final LF", "A1\tX1\t5\nA2\tX2\t2.5\nA1\tX2\t-1", example},
        {"order of lines", "A1\tX2\t-1\nA2\tX2\t2.5\nA1\tX1\t5\n", example},
        {"exponent", "A1\tX1\t1e-5\nA2\tX2\t5E-6\n", {{1, 0, 0}, {0, 5e-6f / 1e-5f, 0}}},
        // A true single-precision division, not a product with 1/10.
        {"division", "A1\tX1\t10\nA2\tX3\t9\n", {{1, 0, 0}, {0, 0, 9.0f / 10.0f}}},
        // A replaced score still set the scale.
        {"repeated pair", "A1\tX1\t10\nA1\tX1\t4\nA2\tX2\t5\n", {{4.0f / 10.0f, 0, 0}, {0, 0.5f, 0}}},
        // Unknown names must neither land on node 0 nor raise the scale.
        {"unknown names", "Z\tX1\t100\nA1\tZ\t100\nX1\tA1\t100\nA1\tX1\t5\nA2\tX2\t2.5\n", kept},
        // Nothing is trimmed: a blank makes a different name.
        {"untrimmed names", "A1 \tX1\t5\n A2\tX2\t3\nA2\tX2 \t4\nA2\tX3\t1\n", {{0, 0, 0}, {0, 0, 1}}},
        // Each unusable line sits where a reader that reused the previous
        // line's fields would write a stale score onto A1-X2 or A2-X3.
        {"unusable lines",
         "query\tsubject\tscore\nA1\tX1\t5\nA1\tX2\n\nA1\tX2\tabc\nA1 X2 9\nA2\tX3\t1e99\nA2\tX3\t-1e99\n"
         "A2\tX3\t\nA2\tX2\t2.5\n",
         kept},
        {"nothing above zero", "A1\tX1\t-3\nA2\tX2\t0\n", {{0, 0, 0}, {0, 0, 0}}},
        {"empty file", "", {{0, 0, 0}, {0, 0, 0}}},
    };
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(c.label);
        Alignment a = loaded(c.file);
        expectSimilarities(a, c.expected);
    }
}

// Similarity files list each g1 node's hits together: runs of one first
// name, broken by unknown and nearly equal names, must load as a plain
// reading of the lines does (the last score of a pair kept, every known
// line setting the scale).
TEST_F(SimilarityFileTest, RunsOfOneFirstNameMatchThePlainReading)
{
    const std::vector<std::string> firstNames = {"A1", "A2", "A1x", "A", "Z"};
    const std::vector<std::string> secondNames = {"X1", "X2", "X3", "X", "Y"};
    const auto indexOf = [](const std::vector<std::string>& known, const std::string& name) {
        const auto found = std::find(known.begin(), known.end(), name);
        return found == known.end() ? -1 : static_cast<int>(found - known.begin());
    };
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pick(0, 4), runLength(1, 300), score(0, 20);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string file;
        Matrix last(2, std::vector<float>(3, 0.0f));
        float maximum = 0;
        for (int run = 0; run < 20; ++run) {
            const std::string& first = firstNames[pick(rng)];
            for (int k = runLength(rng); k > 0; --k) {
                const std::string& second = secondNames[pick(rng)];
                const int value = score(rng);
                file += first + "\t" + second + "\t" + std::to_string(value) + "\n";
                const int row = indexOf({"A1", "A2"}, first), column = indexOf({"X1", "X2", "X3"}, second);
                if (row < 0 || column < 0)
                    continue;
                last[row][column] = static_cast<float>(value);
                maximum = std::max(maximum, static_cast<float>(value));
            }
        }
        for (auto& row : last)
            for (float& cell : row)
                cell = maximum > 0 ? cell / maximum : 0.0f;
        expectSimilarities(loaded(file), last);
    }
}

// Larger networks whose rows are listed either each in one run of lines
// (read where the runs start) or with every row's lines spread over the
// file (grouped by a copy): both must load as a plain reading of the lines
// does, with repeated pairs, zero scores and unknown names among them.
TEST_F(SimilarityFileTest, RowsTogetherOrSpreadMatchThePlainReading)
{
    const int n1 = 40, n2 = 50;
    std::string edges1, edges2;
    for (int u = 0; u + 1 < n1; ++u)
        edges1 += "A" + std::to_string(u) + "\tA" + std::to_string(u + 1) + "\n";
    for (int v = 0; v + 1 < n2; ++v)
        edges2 += "X" + std::to_string(v) + "\tX" + std::to_string(v + 1) + "\n";
    std::mt19937 rng(17);
    for (const bool together : {true, false}) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(std::string(together ? "rows together" : "rows spread") + ", round " +
                         std::to_string(round));
            struct Line {
                int row;  // -1: an unknown first name
                int column;  // -1: an unknown second name
                int score;
            };
            std::vector<Line> lines;
            for (int u = -1; u < n1; ++u) {
                // Some rows have no lines at all.
                if (rng() % 5 == 0)
                    continue;
                for (int k = static_cast<int>(rng() % 12); k > 0; --k)
                    lines.push_back({u, static_cast<int>(rng() % (n2 + 1)) - 1, static_cast<int>(rng() % 9)});
            }
            if (together)
                // Rows in a random order, each row's lines kept in theirs.
                std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
                    return (a.row * 7919 + 13) % 101 < (b.row * 7919 + 13) % 101;
                });
            else
                std::shuffle(lines.begin(), lines.end(), rng);
            std::string file;
            Matrix expected(n1, std::vector<float>(n2, 0.0f));
            float maximum = 0;
            for (const Line& line : lines) {
                file += (line.row < 0 ? std::string("Q") : "A" + std::to_string(line.row)) + "\t" +
                        (line.column < 0 ? std::string("Y") : "X" + std::to_string(line.column)) + "\t" +
                        std::to_string(line.score) + "\n";
                if (line.row < 0 || line.column < 0)
                    continue;
                expected[line.row][line.column] = static_cast<float>(line.score);
                maximum = std::max(maximum, static_cast<float>(line.score));
            }
            for (auto& row : expected)
                for (float& cell : row)
                    cell = maximum > 0 ? cell / maximum : 0.0f;
            Alignment a(readNetwork(dir, edges1), readNetwork(dir, edges2));
            a.readblast(dir.write(file));
            expectSimilarities(a, expected);
        }
    }
}

TEST_F(SimilarityFileTest, UnknownNamesAreNotAddedToNetworks)
{
    Alignment a = loaded("Z\tX1\t1\nA1\tY\t1\n");
    EXPECT_EQ(a.g1.names.size(), 2);
    EXPECT_EQ(a.g2.names.size(), 3);
    EXPECT_EQ(a.g1.findNode("Z"), -1);
    EXPECT_EQ(a.g2.findNode("Y"), -1);
}

TEST_F(SimilarityFileTest, UnreadableFileThrows)
{
    Alignment a(readNetwork(dir, "A1\tA2\n"), readNetwork(dir, "X1\tX2\n"));
    EXPECT_THROW(a.readblast(dir.path() + "/missing.txt"), std::exception);
    EXPECT_THROW(a.readblast(dir.path()), std::exception);
}

TEST_F(SimilarityFileTest, EqualNodeCountsKeepCommandLineOrder)
{
    std::string firstPath, secondPath;
    Network first = readNetwork(dir, "A1\tA2\n", nullptr, &firstPath);
    Network second = readNetwork(dir, "X1\tX2\n", nullptr, &secondPath);
    Alignment a(first, second);
    EXPECT_FALSE(a.swapped);
    EXPECT_EQ(a.g1.fileName, firstPath);
    EXPECT_EQ(a.g2.fileName, secondPath);
    expectSimilarities(a, {{0, 0}, {0, 0}});
}

TEST_F(SimilarityFileTest, SmallerSecondNetworkBecomesG1)
{
    std::string bigPath, smallPath;
    Network big = readNetwork(dir, "A1\tA2\nA2\tA3\n", nullptr, &bigPath);
    Network small = readNetwork(dir, "X1\tX2\n", nullptr, &smallPath);
    Alignment a(big, small);
    EXPECT_TRUE(a.swapped);
    EXPECT_EQ(a.g1.fileName, smallPath);
    EXPECT_EQ(a.g2.fileName, bigPath);
    expectSimilarities(a, {{0, 0, 0}, {0, 0, 0}});

    // g1 and g2 are copies that share the callers' arrays.
    small.nodeWeight[1] = 4.0f;
    EXPECT_EQ(a.g1.nodeWeight[1], 4.0f);

    // The first column names g1 nodes, i.e. the second network's; a line in
    // command-line order does not match.
    a.readblast(dir.write("X1\tA3\t4\nX2\tA1\t2\nA1\tX1\t9\n"));
    expectSimilarities(a, {{0, 0, 1}, {0.5f, 0, 0}});
}

TEST_F(SimilarityFileTest, OneNodeAndEmptyNetworks)
{
    Alignment single(readNetwork(dir, "A\tA\n"), readNetwork(dir, "X1\tX2\n"));
    single.readblast(dir.write("A\tX1\t2\nA\tX2\t1\n"));
    expectSimilarities(single, {{1, 0.5f}});

    Alignment empty(readNetwork(dir, ""), readNetwork(dir, "X1\tX2\n"));
    EXPECT_FALSE(empty.swapped);
    empty.readblast(dir.write("A\tX1\t2\n"));
    EXPECT_EQ(empty.g1.nodeCount, 0);
}

}  // namespace

// The direct conversion of plain decimals must give the stream's extraction
// bit for bit and fail where it fails, on texts at its limits and on random
// texts built from the characters the extraction reacts to.
class ScoreTextTest : public ::testing::Test {
protected:
    void expectLikeStream(const std::string& text)
    {
        float fast = -7.0f, plain = -7.0f;
        const bool fastRead = reader.read(text, fast);
        const bool plainRead = reference.readByStream(text, plain);
        ASSERT_EQ(fastRead, plainRead) << '"' << text << '"';
        if (plainRead) {
            ASSERT_EQ(bitsOf(fast), bitsOf(plain)) << '"' << text << '"';
        }
    }

    static std::uint32_t bitsOf(float value)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    ScoreReader reader, reference;
};

TEST_F(ScoreTextTest, LimitsOfTheDirectConversion)
{
    const std::vector<std::string> texts = {
        "0", "7", "95", "100", "16777215", "16777216", "16777217", "99999999", "167772160",
        "0.1", "0.3", "2.5", "9.999999", "1677.7216", "1677.7217", "0.0000000001", "0.00000000001",
        "1.0000000001", "3.14159265358979", "5.", ".5", "0005", "000000000000000000000000000000001",
        "1e5", "1E-3", "5e", "5e+", "1.2.3", "7x", "7 x", "7\t8", "7\r", "7\r\n", "", " ", " 5", "\t5",
        "+5", "-5", "-0", "0x10", "inf", "nan", "1,5", "340282350000000000000000000000000000000",
        "999999999999999999999999999999999999999999", "1e39", "1e-46", "12abc", "3.5\t4",
    };
    for (const std::string& text : texts)
        expectLikeStream(text);
}

TEST_F(ScoreTextTest, RandomTextsReadAsTheStreamReadsThem)
{
    std::mt19937 rng(29);
    const std::string alphabet = "0123456789012345678901234567890123456789..eE+- \t\rx";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(0, 14);
    for (int round = 0; round < 200000; ++round) {
        std::string text(length(rng), ' ');
        for (char& c : text)
            c = alphabet[pick(rng)];
        expectLikeStream(text);
    }
}

TEST_F(ScoreTextTest, RandomDecimalsRoundAsTheStreamRoundsThem)
{
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> digit(0, 9), wholeDigits(1, 9), fractionDigits(0, 11);
    for (int round = 0; round < 200000; ++round) {
        std::string text;
        for (int k = wholeDigits(rng); k > 0; --k)
            text += static_cast<char>('0' + digit(rng));
        if (const int fraction = fractionDigits(rng); fraction > 0) {
            text += '.';
            for (int k = fraction; k > 0; --k)
                text += static_cast<char>('0' + digit(rng));
        }
        expectLikeStream(text);
    }
}

// Rows set by hand in any order, replaced, grown and emptied, read back as a
// dense model of the same cells holds them.
TEST(SparseSimilarityTest, RowsSetInAnyOrderMatchADenseModel)
{
    std::mt19937 random(8);
    for (int trial = 0; trial < 50; ++trial) {
        const int rowCount = 1 + static_cast<int>(random() % 6);
        const int columnCount = 1 + static_cast<int>(random() % 7);
        SparseSimilarity similarity(rowCount);
        Matrix model(rowCount, std::vector<float>(columnCount, 0.0f));
        for (int change = 0; change < 12; ++change) {
            const int r = static_cast<int>(random() % rowCount);
            std::vector<SparseSimilarity::Entry> row;
            std::fill(model[r].begin(), model[r].end(), 0.0f);
            for (int c = 0; c < columnCount; ++c)
                if (random() % 3 == 0) {
                    const float value = static_cast<float>(1 + random() % 9) / 10.0f;
                    row.push_back({c, value});
                    model[r][c] = value;
                }
            similarity.setRow(r, row);
        }
        ASSERT_EQ(similarity.rowCount(), rowCount);
        for (int r = 0; r < rowCount; ++r) {
            std::size_t listed = 0;
            for (int c = 0; c < columnCount; ++c) {
                EXPECT_EQ(similarity.at(r, c), model[r][c]) << trial << ' ' << r << ' ' << c;
                EXPECT_EQ(similarity.isListed(r, c), model[r][c] != 0.0f);
                listed += model[r][c] != 0.0f;
            }
            EXPECT_EQ(similarity.row(r).size(), listed);
        }
    }
}
