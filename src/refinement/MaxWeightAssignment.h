#pragma once

#include <vector>

// A maximum-weight assignment of every row of a dense rows x columns matrix
// (rows <= columns) to a column of its own, by shortest augmenting paths with
// potentials: one path per row, each found in O(rows x columns), so
// O(rows^2 x columns) time and O(rows x columns) memory for the matrix the
// caller holds, O(rows + columns) here, kept from solve to solve. Ties are
// decided by the lowest column index at each step, so equal inputs always
// give equal assignments.
class MaxWeightAssignment {
public:
    // `weight` holds row r's weights at r x columns onwards. Returns the
    // column of each row.
    const std::vector<int>& solve(const std::vector<double>& weight, int rows, int columns);

private:
    std::vector<double> rowPotential;
    std::vector<double> columnPotential;
    std::vector<double> slack;
    std::vector<int> rowOfColumn;
    std::vector<int> previous;
    std::vector<char> reached;
    std::vector<int> columnOfRow;
};
