// SPDX-License-Identifier: GPL-3.0-or-later
// think.cpp -- the search driver: the state reset of a new search, iterative deepening with
// an aspiration window, the limits of a search, and the periodic clock and console check of a
// running search.
//
// Writes search_limits and search_flags (set_search_limits, reset_search_driver), stop_search,
// ply, nodes, maxhist, search_stats, know_stack[0].material, pv, pv_length, root_pv_length,
// history (init_search), idepth (think), the killers (clear_search_memory) and the private
// last_time (checkup, reset_search_driver).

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
    know_stack[0].material = board_material();
    std::memset(pv, 0, sizeof pv);
    std::memset(pv_length, 0, sizeof pv_length);
    root_pv_length = 0;
    std::memset(history, 0, sizeof history);
    return 0;
}

SearchLimits search_limits;
// The clock of the last progress line. The pacing runs across searches: no search resets it,
// only reset_engine, to 0, so that the first check after start-up prints.
static ClockTime last_time;

// The one place where a search's limits and its start time are set (contract in quenox.h):
// "go", "hint", "think", the benchmark and the signature runs all call it.
void set_search_limits(const SearchLimits &request, ClockTime now) {
    search_limits = request;
    search_limits.start_time = now;
    search_flags = request.flags;
}

void reset_search_driver() {
    search_limits = SearchLimits{};
    search_flags = 0;
    last_time = 0;
}

void clear_search_memory() {
    clear_hash();
    for (Knowledge &k : know_stack) k.killer1 = k.killer2 = k.mate_killer = 0;
    std::memset(history, 0, sizeof history);
    clear_pawn_table();
}

// ---- iterative deepening ----------------------------------------------------------------

constexpr int ASPIRATION = 100;  // half width of the window around the previous score
// In check with a single legal move a timed search ends after this iteration: the move is
// forced, and more iterations would only spend the clock on the reply's search.
constexpr int SINGLE_REPLY_ITERATIONS = 4;

// Searches the current position one ply deeper each iteration up to the depth of its limits,
// each iteration after the first inside an aspiration window of the previous score +- 100,
// with one full-window re-search when the score lands on or outside it. Ends early when
// stopped, or after SINGLE_REPLY_ITERATIONS in check with a single legal move (unless
// pondering or infinite). The result is pv[0]; the callers set the limits with
// set_search_limits beforehand.
// NOTE: one of the engine's two iteration loops, kept apart on purpose: the benchmark's
// (benchmark_iterations, test.cpp) searches every iteration with the full window, reports
// from its sixth and has no early end in check; its depth totals and the search signature
// are that loop's.
int think() {
    int alpha = -INF_SCORE, beta = INF_SCORE, value = 0, lastvalue = 0;
    init_search();
    for (int i = 1; i <= search_limits.max_search_depth; i++) {
        idepth = i;
        value = root_search(i * ONE_PLY, alpha, beta);
        // the score on or outside the window: report it, then search again with the full one
        if (!stop_search && (value <= alpha || value >= beta)) {
            show_pv(value);
            lastvalue = value;
            value = root_search(i * ONE_PLY, -INF_SCORE, INF_SCORE);
        }
        if (stop_search) {
            value = interrupted_root_value(value, lastvalue);
            break;
        }
        if (root_moves == 1 && i >= SINGLE_REPLY_ITERATIONS && in_check(board.side) &&
            !(search_flags & (SEARCH_INFINITE | SEARCH_PONDER)))
            break;
        lastvalue = value;
        alpha = value - ASPIRATION < -INF_SCORE ? -INF_SCORE : value - ASPIRATION;
        beta = value + ASPIRATION > INF_SCORE ? INF_SCORE : value + ASPIRATION;
        if (i >= FIRST_REPORTED_ITERATION) show_pv(value);
    }
    show_pv(value);
    show_search_stats();
    return 0;
}

// ---- the periodic check ------------------------------------------------------------------

constexpr uint32 UPDATE_INTERVAL = 5000;  // ms between progress lines

// Called by the searches every 8,192 nodes: handles a waiting input line ("stop" sets
// stop_search, "ponderhit" turns pondering into a timed search, "quit" ends the process),
// stops a timed search whose stop time has come and a node-bound one that has reached its
// node limit, and paces the progress line.
// NOTE: a stopped search counts no more nodes while it unwinds, so the node count stays
// on the multiple of 8,192 and every node entry on the way out calls here again. Reading
// input then would take lines meant for the command loop ("stop" followed by "isready"
// would lose the "readyok"), so a stopped search reads nothing more.
int checkup() {
    if (stop_search) return 0;
    const ClockTime t = gtime();
    if (is_input() && stop_think()) stop_search = 1;
    const SearchLimits &limits = search_limits;
    if (limits.timed && !(search_flags & (SEARCH_INFINITE | SEARCH_PONDER)) &&
        budget_spent(limits, t))
        stop_search = 1;
    // Checking here rather than at every node keeps the hot path as it is; the price is
    // the overshoot of up to one poll interval that the node limit's contract states.
    if (limits.node_limit && nodes >= limits.node_limit) stop_search = 1;
#ifdef QUENOX_FUZZ
    if (nodes >= FUZZ_NODE_LIMIT) stop_search = 1;
#endif
    if (clock_span(last_time, t) > UPDATE_INTERVAL) {
        last_time = t;
        show_update();
    }
    return 0;
}
