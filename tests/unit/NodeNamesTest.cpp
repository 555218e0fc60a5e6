#include <gtest/gtest.h>

#include <map>
#include <random>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "NodeNames.h"

namespace {

TEST(NodeNamesTest, EmptyTableFindsNothing)
{
    NodeNames names;
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(names.find(""), -1);
    EXPECT_EQ(names.find("A"), -1);
    EXPECT_FALSE(names.holds(0));
    EXPECT_FALSE(names.holds(-1));
}

TEST(NodeNamesTest, IndicesFollowFirstAddition)
{
    NodeNames names;
    EXPECT_EQ(names.add("B"), 0);
    EXPECT_EQ(names.add("A"), 1);
    EXPECT_EQ(names.add("B"), 0);
    EXPECT_EQ(names.add("a"), 2);
    EXPECT_EQ(names.size(), 3);
    EXPECT_EQ(names.nameOf(1), "A");
    EXPECT_EQ(names.find("b"), -1);
}

// Names that differ only in length, in zero bytes or in their last byte
// must stay apart however they hash, on either side of the length held in
// a slot and of the longest length it records exactly.
TEST(NodeNamesTest, KeepsNearlyEqualNamesApart)
{
    NodeNames names;
    const std::string zero(1, '\0');
    const std::string cases[] = {"x", "x" + zero, "x" + zero + zero, zero, zero + zero, "12345678",
                                 "12345678" + zero, "123456789", "123456780", std::string(64, 'q'),
                                 std::string(65, 'q'), "", std::string(11, '\0'), "12345678901",
                                 "12345678901" + zero, "123456789012", "123456789013", "023456789012",
                                 std::string(255, 'q'), std::string(256, 'q'), std::string(300, 'q')};
    for (int k = 0; k < static_cast<int>(std::size(cases)); ++k)
        EXPECT_EQ(names.add(cases[k]), k);
    for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
        EXPECT_EQ(names.find(cases[k]), k);
        EXPECT_EQ(names.nameOf(k), cases[k]);
    }
}

// Every name of up to 13 bytes over a zero byte and one other: they differ
// only in length and in where the zero bytes are, around the bytes that a
// slot keeps of a name.
TEST(NodeNamesTest, KeepsEveryShortZeroPatternApart)
{
    NodeNames names;
    std::vector<std::string> all;
    for (int length = 0; length <= 13; ++length)
        for (int bits = 0; bits < (1 << length); ++bits) {
            std::string name(static_cast<std::size_t>(length), '\0');
            for (int k = 0; k < length; ++k)
                if (bits >> k & 1)
                    name[static_cast<std::size_t>(k)] = '\xff';
            ASSERT_EQ(names.add(name), static_cast<int>(all.size()));
            all.push_back(name);
        }
    for (std::size_t k = 0; k < all.size(); ++k) {
        ASSERT_EQ(names.find(all[k]), static_cast<int>(k));
        ASSERT_EQ(names.add(all[k]), static_cast<int>(k));
    }
}

// Enough names for several blocks of stored names and several growths of
// the table, short and long ones mixed; every index keeps its name and a
// copy of the whole table finds the same.
TEST(NodeNamesTest, KeepsIndicesAcrossBlocksAndCopies)
{
    NodeNames names;
    const auto nameAt = [](int k) { return (k % 3 == 0 ? "a-much-longer-protein-name-" : "n") + std::to_string(k); };
    const int total = 200000;
    for (int k = 0; k < total; ++k)
        ASSERT_EQ(names.add(nameAt(k)), k);
    names.shrinkToFit();
    const NodeNames copy = names;
    ASSERT_EQ(copy.size(), total);
    for (int k = 0; k < total; k += 7) {
        ASSERT_EQ(names.nameOf(k), nameAt(k));
        ASSERT_EQ(copy.find(nameAt(k)), k);
        ASSERT_EQ(names.add(nameAt(k)), k);
    }
    EXPECT_TRUE(names.holds(total - 1));
    EXPECT_FALSE(names.holds(total));
}

// A table reserved for far more names than it gets, as the second network
// of a pair is when it is much the smaller, is cut down by shrinkToFit and
// still finds every name; one reserved for about its size keeps growing.
TEST(NodeNamesTest, ReservedTablesKeepEveryNameThroughCutsAndGrowth)
{
    const auto nameAt = [](int k) { return (k % 4 == 0 ? "long-enough-to-be-kept-" : "s") + std::to_string(k); };
    for (const std::size_t reserved : {std::size_t(0), std::size_t(10), std::size_t(1000), std::size_t(200000)}) {
        SCOPED_TRACE("reserved " + std::to_string(reserved));
        NodeNames names;
        names.reserve(reserved);
        const int total = 3000;
        for (int k = 0; k < total; ++k)
            ASSERT_EQ(names.add(nameAt(k)), k);
        names.shrinkToFit();
        for (int k = 0; k < total; ++k) {
            ASSERT_EQ(names.find(nameAt(k)), k);
            ASSERT_EQ(names.nameOf(k), nameAt(k));
        }
        EXPECT_EQ(names.find("s3000"), -1);
        EXPECT_EQ(names.add("s3000"), total);
        EXPECT_EQ(names.nameOf(total), "s3000");
    }
}

// Many random names, repeats included, across several growths of the table,
// checked against an ordered map filled the plain way.
TEST(NodeNamesTest, MatchesOrderedMapOnRandomNames)
{
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> length(1, 20);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> pick(0, 1);
    NodeNames names;
    std::map<std::string, int> model;
    std::vector<std::string> added;
    for (int k = 0; k < 50000; ++k) {
        std::string name;
        if (!added.empty() && pick(rng) == 0) {
            name = added[std::uniform_int_distribution<std::size_t>(0, added.size() - 1)(rng)];
        } else {
            name.resize(length(rng));
            for (char& c : name)
                c = static_cast<char>(byte(rng) % 4 + 'a');
        }
        const auto entry = model.emplace(name, static_cast<int>(model.size()));
        if (entry.second)
            added.push_back(name);
        ASSERT_EQ(names.add(name), entry.first->second) << name;
    }
    ASSERT_EQ(names.size(), static_cast<int>(model.size()));
    for (const auto& entry : model) {
        ASSERT_EQ(names.find(entry.first), entry.second);
        ASSERT_EQ(names.nameOf(entry.second), entry.first);
    }
    EXPECT_EQ(names.find("not-a-name"), -1);
}

TEST(NodeNamesTest, CopyIsIndependent)
{
    NodeNames source;
    source.add("A");
    NodeNames copy = source;
    copy.add("B");
    EXPECT_EQ(source.find("B"), -1);
    EXPECT_EQ(copy.find("A"), 0);
    EXPECT_EQ(copy.find("B"), 1);
}

// The batched look-ups against an ordered map: batches of every size from
// one name to more than two of the internal parts, repeats inside a batch,
// short and long names, a table that grows in the middle of a batch, and
// names that are not there.
TEST(NodeNamesTest, BatchesMatchOrderedMap)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> batchSize(1, 1200);
    std::uniform_int_distribution<int> pool(0, 30000);
    std::uniform_int_distribution<int> pick(0, 3);
    const auto nameAt = [](int k) { return (k % 5 == 0 ? "a-name-too-long-for-its-slot-" : "n") + std::to_string(k); };
    NodeNames names;
    std::vector<int> none(8, 7);
    names.findAll(nullptr, 0, none.data());
    const std::string absent[] = {"n1", "a-name-too-long-for-its-slot-0"};
    const std::vector<std::string_view> absentViews(std::begin(absent), std::end(absent));
    names.findAll(absentViews.data(), absentViews.size(), none.data());
    EXPECT_EQ(none[0], -1);
    EXPECT_EQ(none[1], -1);

    std::map<std::string, int> model;
    for (int round = 0; round < 40; ++round) {
        std::vector<std::string> batch(static_cast<std::size_t>(batchSize(rng)));
        for (std::string& name : batch)
            name = pick(rng) == 0 && round > 0 ? "missing" + std::to_string(pool(rng)) : nameAt(pool(rng));
        const std::vector<std::string_view> views(batch.begin(), batch.end());
        std::vector<int> ids(batch.size(), -2);
        if (round % 2 == 0) {
            names.addAll(views.data(), views.size(), ids.data());
            for (std::size_t k = 0; k < batch.size(); ++k) {
                const auto entry = model.emplace(batch[k], static_cast<int>(model.size()));
                ASSERT_EQ(ids[k], entry.first->second) << batch[k];
            }
        } else {
            names.findAll(views.data(), views.size(), ids.data());
            for (std::size_t k = 0; k < batch.size(); ++k) {
                const auto found = model.find(batch[k]);
                ASSERT_EQ(ids[k], found == model.end() ? -1 : found->second) << batch[k];
            }
        }
    }
    ASSERT_EQ(names.size(), static_cast<int>(model.size()));
    for (const auto& entry : model)
        ASSERT_EQ(names.nameOf(entry.second), entry.first);
}

}  // namespace
