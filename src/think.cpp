// SPDX-License-Identifier: GPL-3.0-or-later
// think.cpp -- the search driver: the state reset of a new search, iterative deepening with
// an aspiration window, the limits of a search, the periodic clock and console check of a
// running search, and the helper threads of a parallel search.
//
// Writes search_limits and search_flags (set_search_limits, reset_search_driver), stop_search,
// ply, nodes, maxhist, search_stats, know_stack[0].material, pv, pv_length, root_pv_length,
// history (init_search), idepth (think), the killers (clear_search_memory), the private
// last_time (checkup, reset_search_driver), thread_count and thread_index (set_thread_count,
// the helpers), and in each helper thread its own copy of the position, the game history and
// the per-thread search state.

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "quenox.h"

// The part of a new search's reset that concerns the calling thread's own state: its ply,
// counts, statistics, lines and history, and the root's material.
static void init_thread_search() {
    ply = 0;
    nodes = 0;
    maxhist = 0;
    search_stats = SearchStats{};
    know_stack[0].material = board_material();
    std::memset(pv, 0, sizeof pv);
    std::memset(pv_length, 0, sizeof pv_length);
    root_pv_length = 0;
    std::memset(history, 0, sizeof history);
}

// Resets everything one search owns. The killers and the table's contents carry over from
// search to search; the table only enters a new generation. Main thread (the helpers reset
// their own state when they start a search).
int init_search() {
    stop_search = 0;
    age_hash();
    init_thread_search();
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

// The calling thread's share of clear_search_memory.
static void clear_thread_memory() {
    for (Knowledge &k : know_stack) k.killer1 = k.killer2 = k.mate_killer = 0;
    std::memset(history, 0, sizeof history);
    clear_pawn_table();
}

static void clear_helper_memory();

void clear_search_memory() {
    clear_hash();
    clear_thread_memory();
    clear_helper_memory();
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
    start_helpers();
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
    stop_helpers();
    show_pv(value);
    show_search_stats();
    return 0;
}

// ---- the periodic check ------------------------------------------------------------------

constexpr uint32 UPDATE_INTERVAL = 5000;  // ms between progress lines

static void publish_nodes();

// Called by the searches every 8,192 nodes of their thread. In the main thread: handles a
// waiting input line ("stop" sets stop_search, "ponderhit" turns pondering into a timed
// search, "quit" ends the process), stops a timed search whose stop time has come and a
// node-bound one whose threads have reached its node limit together, and paces the
// progress line. In a helper: publishes its node count and nothing more (the stop flag is
// all it heeds, at every node).
// NOTE: a stopped search counts no more nodes while it unwinds, so the node count stays
// on the multiple of 8,192 and every node entry on the way out calls here again. Reading
// input then would take lines meant for the command loop ("stop" followed by "isready"
// would lose the "readyok"), so a stopped search reads nothing more.
int checkup() {
    if (thread_index != 0) {
        publish_nodes();
        return 0;
    }
    if (stop_search) return 0;
    const ClockTime t = gtime();
    if (is_input() && stop_think()) stop_search = 1;
    const SearchLimits &limits = search_limits;
    if (limits.timed && !(search_flags & (SEARCH_INFINITE | SEARCH_PONDER)) &&
        budget_spent(limits, t))
        stop_search = 1;
    // Checking here rather than at every node keeps the hot path as it is; the price is
    // the overshoot of up to one poll interval that the node limit's contract states (for
    // each helper too, whose count lags by as much).
    if (limits.node_limit && searched_nodes() >= limits.node_limit) stop_search = 1;
#ifdef QUENOX_FUZZ
    if (nodes >= FUZZ_NODE_LIMIT) stop_search = 1;
#endif
    if (clock_span(last_time, t) > UPDATE_INTERVAL) {
        last_time = t;
        show_update();
    }
    return 0;
}

// ---- the helper threads ---------------------------------------------------------------------
//
// A parallel search of the kind strong classic engines use (lazy SMP): every helper searches
// the main thread's root with its own position, stacks, killers, history and caches, sharing
// only the transposition table, whose results the main thread finds as it goes; the helpers
// are kept from searching in step with it by iteration depths skipped in a pattern of their
// own. Only the main thread's line is reported and played.
//
// The helpers live from one "setoption name Threads" to the next and wait between searches.
// The main thread hands them all the same job (a search, clearing their memory, ending) and
// waits until each has finished it; nothing of a helper's is touched from outside while it
// works, and the handing over goes through the pool's lock (the platform layer's), so whatever
// the main thread wrote before (the root copy, the limits, the table's generation) is what a
// helper reads.

constinit thread_local int thread_index{};
int thread_count = 1;

enum HelperJob { JOB_SEARCH, JOB_CLEAR, JOB_END };

// Under the pool's lock (lock_pool): POOL_JOB_POSTED signals a new job, POOL_JOB_DONE that the
// last helper has finished it.
static HelperJob pool_job;
static unsigned job_number;                // jobs posted so far; a helper runs each number once
static int helpers_working;                // helpers that have not finished the job yet

// Each helper's node count as it last published it (checkup, and the end of its search);
// read by the main thread for the reports. Index 0 is unused: the main thread counts its own.
static std::atomic<uint64_t> helper_nodes[MAX_THREADS];

// The root of the search, copied by the main thread before it posts the search and read by
// every helper as it starts: the position and the game history up to it (the helpers need the
// history for the repetitions). Nothing writes them while a search runs.
static Board root_board;
static MoveHist root_hist[MAX_GAME_PLY];

// Each helper's move stack (see the NOTE at main_move_stack, data.cpp): allocated with the
// helper, released once it has been joined. Index 0 is unused.
static Move *helper_move_stack[MAX_THREADS];

// Lazy SMP's skip pattern: helper k (1, 2, ...) takes row (k - 1) mod 20 and skips iteration i
// when (i + gameply + phase) / size is odd: rows of size 1 skip every other iteration, rows of
// size 2 two in four, and so on, each size at every phase, so that the helpers spread over the
// depths above the main thread's.
constexpr int SKIP_ROWS = 20;
constexpr int skip_size[SKIP_ROWS] = { 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4 };
constexpr int skip_phase[SKIP_ROWS] = { 0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7 };

static void publish_nodes() {
    helper_nodes[thread_index].store(nodes, std::memory_order_relaxed);
}

// A helper's search: the root of the main thread's, iterations as think runs them (aspiration
// window, one full-window re-search) over the depths its row does not skip, until the depth of
// the limits or the stop. Its root search prints nothing (show_pv is the main thread's).
static void helper_iterations() {
    board = root_board;
    board.square = &board.all_squares[64];
    board.plist = &board.piece_list[64];
    std::memcpy(move_hist, root_hist, sizeof(MoveHist) * static_cast<size_t>(board.gameply + 1));
    know_stack[0].ms = &move_stack[0];
    init_thread_search();
    const int row = (thread_index - 1) % SKIP_ROWS;
    int alpha = -INF_SCORE, beta = INF_SCORE;
    for (int i = 1; i <= search_limits.max_search_depth; i++) {
        if ((i + board.gameply + skip_phase[row]) / skip_size[row] % 2) continue;
        idepth = i;
        int value = root_search(i * ONE_PLY, alpha, beta);
        if (!stop_search && (value <= alpha || value >= beta))
            value = root_search(i * ONE_PLY, -INF_SCORE, INF_SCORE);
        if (stop_search) break;
        alpha = value - ASPIRATION < -INF_SCORE ? -INF_SCORE : value - ASPIRATION;
        beta = value + ASPIRATION > INF_SCORE ? INF_SCORE : value + ASPIRATION;
    }
    publish_nodes();
}

// The life of helper thread `index`: its own state at start-up values, then each job the main
// thread posts, until the one that ends it. It counts itself in as set_thread_count waits for
// it, so that no job is posted before it knows which number to wait for.
static void helper_main(int index) {
    thread_index = index;
    move_stack = helper_move_stack[index];
    init_thread_vars();
    lock_pool();
    unsigned seen = job_number;
    if (--helpers_working == 0) wake_pool(POOL_JOB_DONE);
    for (;;) {
        while (job_number == seen) wait_pool(POOL_JOB_POSTED);
        seen = job_number;
        const HelperJob job = pool_job;
        unlock_pool();
        if (job == JOB_SEARCH) helper_iterations();
        else if (job == JOB_CLEAR) clear_thread_memory();
        lock_pool();
        if (--helpers_working == 0) wake_pool(POOL_JOB_DONE);
        if (job == JOB_END) break;
    }
    unlock_pool();
}

// Hands every helper the job; wait_for_helpers then waits until all have finished it.
static void post_job(HelperJob job) {
    lock_pool();
    pool_job = job;
    job_number++;
    helpers_working = thread_count - 1;
    wake_pool(POOL_JOB_POSTED);
    unlock_pool();
}

static void wait_for_helpers() {
    lock_pool();
    while (helpers_working > 0) wait_pool(POOL_JOB_DONE);
    unlock_pool();
}

void start_helpers() {
    if (thread_count == 1) return;
    root_board = board;
    std::memcpy(root_hist, move_hist, sizeof(MoveHist) * static_cast<size_t>(board.gameply + 1));
    for (int i = 1; i < thread_count; i++) helper_nodes[i].store(0, std::memory_order_relaxed);
    post_job(JOB_SEARCH);
}

void stop_helpers() {
    if (thread_count == 1) return;
    stop_search = 1;
    wait_for_helpers();
}

static void clear_helper_memory() {
    if (thread_count == 1) return;
    post_job(JOB_CLEAR);
    wait_for_helpers();
}

void set_thread_count(int n) {
    assert(thread_index == 0);
    n = n < 1 ? 1 : n > MAX_THREADS ? MAX_THREADS : n;
    if (n == thread_count) return;
    if (thread_count > 1) {
        // from end_process the helpers may still be searching: they stop first
        stop_search = 1;
        wait_for_helpers();
        post_job(JOB_END);
        wait_for_helpers();
        for (int i = 1; i < thread_count; i++) {
            join_thread(i);
            std::free(helper_move_stack[i]);
            helper_move_stack[i] = nullptr;
        }
        thread_count = 1;
    }
    int started = 1;
    while (started < n) {
        // calloc: a block this large comes as zero pages, resident only once the helper
        // writes them
        Move *stack = static_cast<Move *>(std::calloc(MOVE_STACK_SIZE, sizeof(Move)));
        if (!stack) break;
        helper_move_stack[started] = stack;
        lock_pool();
        helpers_working++;
        unlock_pool();
        if (!start_thread(started, helper_main)) {
            lock_pool();
            helpers_working--;
            unlock_pool();
            std::free(stack);
            helper_move_stack[started] = nullptr;
            break;
        }
        started++;
    }
    thread_count = started;
    wait_for_helpers();
    if (started < n) std::printf("Threads: the system started %d of %d threads\n", started, n);
}

uint64_t searched_nodes() {
    uint64_t total = nodes;
    for (int i = 1; i < thread_count; i++) total += helper_nodes[i].load(std::memory_order_relaxed);
    return total;
}
