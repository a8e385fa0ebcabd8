// think.cpp -- the search driver: the state reset of a new search, iterative deepening with
// an aspiration window, and the periodic clock and console check of a running search.
//
// Writes stop_search, ply, nodes, maxhist, search_stats, know_stack[0].material, pv,
// pv_length, history, start_time (init_search).

#include <cstring>

#include "quenox.h"

// Resets everything one search owns. The killers and the table's contents carry over from
// search to search; the table only enters a new generation.
int init_search() {
    stop_search = 0;
    ply = 0;
    nodes = 0;
    maxhist = 0;
    age_hash();
    search_stats = SearchStats{};
    int material = 0;
    for (int s = 0; s < 128; s++) {
        if (s & 0x88) continue;
        int c = board.square[s];
        if (c != EMPTY && (c & 7) != KING) material += piece_value[c];
    }
    know_stack[0].material = material;
    std::memset(pv, 0, sizeof pv);
    std::memset(pv_length, 0, sizeof pv_length);
    std::memset(history, 0, sizeof history);
    start_time = gtime();
    return 0;
}

// ---- iterative deepening ----------------------------------------------------------------

// ---- the periodic check ------------------------------------------------------------------
