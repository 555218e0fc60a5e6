#pragma once

#include <cstddef>
#include <vector>

#include "HugeVector.h"
#include "RowView.h"

// Normalised similarity scores of the pairs a similarity file lists, one row
// per g1 node in ascending column order; every other pair is 0. All rows sit
// in one flat array, row r from start[r] up to start[r + 1]: memory is 8
// bytes per listed pair and 8 per row, with no allocation per row.
class SparseSimilarity {
public:
    struct Entry {
        int column;
        float value;
    };

    using Row = RowView<Entry>;

    SparseSimilarity() : start(1, 0) {}
    explicit SparseSimilarity(int rowCount) : start(static_cast<std::size_t>(rowCount) + 1, 0) {}

    float at(int row, int column) const;
    bool isListed(int row, int column) const;
    Row row(int r) const { return Row(entries.data() + start[r], entries.data() + start[r + 1]); }
    int rowCount() const { return static_cast<int>(start.size() - 1); }

    // Replaces row `r`; the entries must be in ascending column order. O(rows
    // + pairs) per call, for building small tables by hand.
    void setRow(int r, std::vector<Entry> row);
    // Takes every row at once: `rowStart` has one more element than the rows
    // (rowStart[0] = 0), and each row's entries ascend by column. The entries
    // are copied onto huge pages, so for a moment they are held twice.
    void assign(std::vector<std::size_t> rowStart, std::vector<Entry> allEntries);

private:
    const Entry* findEntry(int row, int column) const;
    std::vector<std::size_t> start;
    // On huge pages: the greedy reads the rows of the nodes it raises, at
    // random, and on small pages nearly each of those reads of a large
    // similarity also waited on a page walk (with -b, 3 to 4 % fewer seconds
    // on the 500,000- and 1,000,000-node duplication pairs). The offsets
    // stay as they are: every run holds them, and on huge pages the runs
    // without a similarity file grew slower.
    HugeVector<Entry> entries;
};
