#pragma once

#include "SearchState.h"

// Puts u on `target`: a move when the g2 node is free, else a swap with the
// g1 node that holds it.
inline void moveOrSwap(SearchState& state, int u, int target)
{
    const int v = state.ownerOf(target);
    if (v < 0)
        state.applyMove(u, target, state.countsAfterMove(u, target));
    else
        state.applySwap(u, v, state.countsAfterSwap(u, v));
}
