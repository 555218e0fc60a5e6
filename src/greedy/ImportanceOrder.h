#pragma once

#include <vector>

#include "HugeVector.h"

// The nodes whose importance is a number, by ascending importance, equal
// importances (0 and -0 among them) in ascending node order: what a stable
// sort by importance gives. NaN importances are left out. A radix sort of
// the importances' bits, least significant digit first, so O(n) time, with
// 16 bytes per node of scratch.
HugeVector<int> nodesByImportance(const HugeVector<float>& importance);
