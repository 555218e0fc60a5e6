/*
 * Brings rows in one at a time: each grows a search over reduced costs until it reaches a column
 * without a row, then shifts the assignments along the path found. The potentials carry over from
 * row to row and keep earlier matches at zero reduced cost, so they need not be solved afresh.
 */
#include "MaxWeightAssignment.h"

#include <limits>

// Minimises the negated weights. Column 0 is a sentinel that roots each
// row's search; real columns are 1..columns and rows 1..rows.
const std::vector<int>& MaxWeightAssignment::solve(const std::vector<double>& weight, int rows, int columns)
{
    const double infinity = std::numeric_limits<double>::infinity();
    rowPotential.assign(rows + 1, 0.0);
    columnPotential.assign(columns + 1, 0.0);
    rowOfColumn.assign(columns + 1, 0);
    previous.assign(columns + 1, 0);
    for (int row = 1; row <= rows; ++row) {
        rowOfColumn[0] = row;
        int column = 0;
        slack.assign(columns + 1, infinity);
        reached.assign(columns + 1, 0);
        // Ends at a column without a row; rows <= columns guarantees that one is left.
        do {
            reached[column] = 1;
            const int from = rowOfColumn[column];
            const double* costs = weight.data() + static_cast<std::size_t>(from - 1) * columns;
            double step = infinity;
            int next = 0;
            for (int j = 1; j <= columns; ++j) {
                if (reached[j])
                    continue;
                const double reduced = -costs[j - 1] - rowPotential[from] - columnPotential[j];
                if (reduced < slack[j]) {
                    slack[j] = reduced;
                    previous[j] = column;
                }
                // Strictly less: the lowest column wins a tie.
                if (slack[j] < step) {
                    step = slack[j];
                    next = j;
                }
            }
            // The shift brings the next column's reduced cost to zero and keeps matched pairs
            // there; open slacks fall by the same step because the reached rows' potentials rose.
            for (int j = 0; j <= columns; ++j) {
                if (reached[j]) {
                    rowPotential[rowOfColumn[j]] += step;
                    columnPotential[j] -= step;
                } else {
                    slack[j] -= step;
                }
            }
            column = next;
        } while (rowOfColumn[column] != 0);
        // Each column takes the row of the one before it: on the path 0, 3, 5, column 5 takes
        // column 3's row and column 3 the new row, parked in column 0.
        while (column != 0) {
            const int before = previous[column];
            rowOfColumn[column] = rowOfColumn[before];
            column = before;
        }
    }
    columnOfRow.assign(rows, -1);
    for (int j = 1; j <= columns; ++j)
        if (rowOfColumn[j] != 0)
            columnOfRow[rowOfColumn[j] - 1] = j - 1;
    return columnOfRow;
}
