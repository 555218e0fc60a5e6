#pragma once

#include <vector>

// Normalised similarity scores of the pairs a similarity file lists, one row
// per g1 node in ascending column order; every other pair is 0. Memory is
// proportional to the listed pairs, not to n1 * n2.
class SparseSimilarity {
public:
    struct Entry {
        int column;
        float value;
    };

    SparseSimilarity() = default;
    explicit SparseSimilarity(int rowCount) : rows(rowCount) {}

    float at(int row, int column) const;
    bool isListed(int row, int column) const;
    const std::vector<Entry>& row(int r) const { return rows[r]; }
    int rowCount() const { return static_cast<int>(rows.size()); }

    // Replaces row `r`; the entries must be in ascending column order.
    void setRow(int r, std::vector<Entry> entries) { rows[r] = std::move(entries); }

private:
    const Entry* findEntry(int row, int column) const;
    std::vector<std::vector<Entry>> rows;
};
