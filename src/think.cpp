// SPDX-License-Identifier: GPL-3.0-or-later
// think.cpp -- the search driver: the state reset of a new search, iterative deepening with
// an aspiration window (one line, several lines, a limited strength), the limits of a search,
// a helper thread's iterations, and the periodic clock and console check of a running search.
//
// Writes search_limits and search_flags (set_search_limits, reset_search_driver), stop_search,
// ply, nodes, maxhist, search_stats, know_stack[0].material, pv, pv_length, root_pv_length,
// history (init_search, and a helper's own at the start of its search), idepth, root_state
// and pv[0] (think, reset_search_driver), the killers, the table and the history
// (clear_search_memory, also before a limited-strength search), and the private last_time
// (checkup, reset_search_driver), and the counts of the running search's iterations that
// its threads share (think resets them; every searching thread updates them). play_options
// is the command interpreter's; the helper threads themselves are the pool's (pool.cpp).

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "quenox.h"

std::atomic<int> first_iteration_running;

// What the threads of a running search tell each other of their iterations: the deepest one
// that any of them has finished, and how many are in each one now (the iterations from
// COUNTED_ITERATIONS - 1 on share the last count). The main thread resets them before it hands
// out a search, when no helper searches; then every thread of a parallel search updates them
// with relaxed atomics: a count read a moment late only places one helper a little worse.
constexpr int COUNTED_ITERATIONS = 128;
static std::atomic<int> deepest_finished;
static std::atomic<int> iteration_threads[COUNTED_ITERATIONS];

static std::atomic<int> &threads_in(int i) {
    return iteration_threads[i < COUNTED_ITERATIONS ? i : COUNTED_ITERATIONS - 1];
}

static void reset_iteration_counts() {
    assert(!helpers_searching());
    deepest_finished.store(0, std::memory_order_relaxed);
    for (std::atomic<int> &n : iteration_threads) n.store(0, std::memory_order_relaxed);
}

// The calling thread starts iteration i, and leaves it (finished or not). Nothing to count on
// one thread.
static void enter_iteration(int i) {
    if (thread_count > 1) threads_in(i).fetch_add(1, std::memory_order_relaxed);
}

static void leave_iteration(int i, int finished) {
    if (thread_count == 1) return;
    threads_in(i).fetch_sub(1, std::memory_order_relaxed);
    if (!finished) return;
    int d = deepest_finished.load(std::memory_order_relaxed);
    while (d < i && !deepest_finished.compare_exchange_weak(d, i, std::memory_order_relaxed)) {
    }
}

// The nodes a thread may search before it looks at the node limit again, when every thread's
// published nodes come to total: its share of what is left (at least one node, at most a
// check interval), or a whole interval while the limit is reached but cannot stop the search
// (the first iteration runs, short of FIRST_ITERATION_NODES).
static uint64_t node_share(uint64_t limit, uint64_t total) {
    if (total >= limit) return NODE_SHARE_MAX;
    const uint64_t share = (limit - total) / static_cast<uint64_t>(thread_count);
    return share < 1 ? 1 : share > NODE_SHARE_MAX ? NODE_SHARE_MAX : share;
}

// NOTE: on one thread the count is exact: node_stop lands on the limit itself. On T threads,
// every thread stops at or before the node_stop of its last share, and the shares handed out
// last were taken when the published counts (each at most what the thread had searched)
// still came to less than the limit, so the search ends with fewer than the limit plus
// T * NODE_SHARE_MAX nodes, and with much fewer as the shares shrink near the limit.
void reach_node_stop() {
    const uint64_t limit = search_limits.node_limit;
    if (!limit) {
        node_stop = UINT64_MAX;
        return;
    }
    uint64_t total = nodes;
    if (thread_count > 1) {
        publish_nodes();
        total = published_nodes();
    }
    if (total >= limit && (!first_iteration_running.load(std::memory_order_relaxed) ||
                           total >= FIRST_ITERATION_NODES)) {
        stop_search = 1;
        return;
    }
    node_stop = nodes + node_share(limit, total);
}

// The part of a new search's reset that concerns the calling thread's own state: its ply,
// counts, statistics, lines and history, the first look at the node limit, and the root's
// material.
static void init_thread_search() {
    ply = 0;
    nodes = 0;
    node_stop = search_limits.node_limit ? node_share(search_limits.node_limit, 0) : UINT64_MAX;
    sel_depth = 0;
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
    assert(!helpers_searching());  // they read the stop flag and the generation
    age_hash();
    stop_search = 0;
    init_thread_search();
    clear_helper_nodes();
    current_move_reports = 0;
    forget_last_report();
    syzygy_hits.store(0, std::memory_order_relaxed);
    return 0;
}

SearchLimits search_limits;
// The clock of the last progress line. The pacing runs across searches: no search resets it,
// only reset_engine, to 0, so that the first check after start-up prints.
static ClockTime last_time;

// The one place where a search's limits and its start time are set (contract in quenox.h):
// "go", "hint", "think", the benchmark and the signature runs all call it.
// NOTE: a level's node count is rounded up to a multiple of the check interval, where the
// node limit used to stop every search: the levels were measured so, and play as measured.
void set_search_limits(const SearchLimits &request, ClockTime now) {
    assert(!helpers_searching());  // they read the limits of the search they are in
    search_limits = request;
    if (request.strength_elo) {
        const uint64_t n = (strength_nodes(request.strength_elo) + NODE_SHARE_MAX - 1) /
                           NODE_SHARE_MAX * NODE_SHARE_MAX;
        const int d = strength_search_depth(request.strength_elo, request.strength_seed);
        if (!search_limits.node_limit || search_limits.node_limit > n) search_limits.node_limit = n;
        if (search_limits.max_search_depth > d) search_limits.max_search_depth = d;
    }
    search_limits.start_time = now;
    search_flags = request.flags;
}

void reset_search_driver() {
    assert(!helpers_searching());
    search_limits = SearchLimits{};
    search_flags = 0;
    last_time = 0;
    root_state.silent = root_state.excluded_count = root_state.line_count = 0;
}

void clear_thread_memory() {
    for (Knowledge &k : know_stack) k.killer1 = k.killer2 = k.mate_killer = 0;
    std::memset(history, 0, sizeof history);
    clear_pawn_table();
}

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

PlayOptions play_options;                      // shared
constinit thread_local RootState root_state{};  // per thread

// The aspiration window of one line from one iteration to the next: value is the score of
// its latest root search, last that of the one before (the score a stopped search reports
// when it finished no root move).
struct LineWindow {
    int alpha = -INF_SCORE, beta = INF_SCORE, value = 0, last = 0;
};

// One iteration's root search of a line inside its window, with one full-window re-search
// when the score lands on or outside it (the failing score printed first when report is 1).
// 0 when the search was stopped: w.value is then the interrupted search's best score, or
// the last finished search's when it completed no root move.
static int search_line(int i, LineWindow &w, int report) {
    w.value = root_search(i * ONE_PLY, w.alpha, w.beta);
    // the score on or outside the window: report it, then search again with the full one
    if (!stop_search && (w.value <= w.alpha || w.value >= w.beta)) {
        if (report) show_pv(w.value, w.value >= w.beta ? BOUND_LOWER : BOUND_UPPER);
        w.last = w.value;
        w.value = root_search(i * ONE_PLY, -INF_SCORE, INF_SCORE);
    }
    if (stop_search) {
        w.value = interrupted_root_value(w.value, w.last);
        return 0;
    }
    return 1;
}

// The next iteration's window: the score just found +- ASPIRATION, inside the score bounds.
static void centre_window(LineWindow &w) {
    w.last = w.value;
    w.alpha = w.value - ASPIRATION < -INF_SCORE ? -INF_SCORE : w.value - ASPIRATION;
    w.beta = w.value + ASPIRATION > INF_SCORE ? INF_SCORE : w.value + ASPIRATION;
}

// 1 after iteration i whose root search had root_move_count moves: in check with a single
// move to play there is nothing to look deeper for (unless pondering or infinite).
static int single_evasion_done(int i, int root_move_count) {
    return root_move_count == 1 && i >= SINGLE_REPLY_ITERATIONS && in_check(board.side) &&
           !(search_flags & (SEARCH_INFINITE | SEARCH_PONDER));
}

// 1 when score proves the mate that "go mate N" asks for: the side to move mates in at most
// N moves.
static int asked_mate_found(int score) {
    const int n = search_limits.mate;
    return n > 0 && score > MATE_REPORT && mate_in_moves(score) <= n;
}

// The end of the first iteration of think (all its lines): from here on the node limit and
// the clock bind. 1 when either has already run out; the search is then stopped.
static int end_first_iteration() {
    first_iteration_running.store(0, std::memory_order_relaxed);
    const SearchLimits &limits = search_limits;
    const uint64_t total = searched_nodes();
    int spent = limits.node_limit && total >= limits.node_limit;
    if (limits.timed && !(search_flags & (SEARCH_INFINITE | SEARCH_PONDER)) &&
        budget_spent(limits, gtime()))
        spent = 1;
    if (spent) stop_search = 1;
    else if (limits.node_limit) node_stop = nodes + node_share(limits.node_limit, total);
    return spent;
}

// The search of one line, as the specified driver runs it: root_search reports each new best
// move, a failed window its score, and each iteration from FIRST_REPORTED_ITERATION its line.
// Returns the score to report; *scored is 0 when no search returned it (the stop came before
// the first iteration had finished a root move).
static int think_one_line(int *scored) {
    LineWindow w;
    *scored = 0;
    for (int i = 1; i <= search_limits.max_search_depth; i++) {
        idepth = i;
        sel_depth = 0;
        enter_iteration(i);
        const int finished = search_line(i, w, 1);
        leave_iteration(i, finished);
        if (!finished) {
            if (root_moves > 1) *scored = 1;
            break;
        }
        *scored = 1;
        if (i == 1 && end_first_iteration()) break;
        if (single_evasion_done(i, root_moves)) break;
        centre_window(w);
        if (i >= FIRST_REPORTED_ITERATION) show_pv(w.value);
        if (asked_mate_found(w.value)) break;
    }
    return w.value;
}

// A helper's next iteration after iteration last: past every iteration already finished (by
// any thread), and past those that a quarter of the threads (the main thread counted; at least
// one thread) already search, so that the helpers spread over the depths above the main
// thread's instead of doubling its work. Its results reach the main thread through the table,
// as deeper entries.
// NOTE: measured by the time to depth 10 on the benchmark positions (medians of alternating
// runs, with helpers that also abandoned an iteration finished meanwhile): half the threads
// to an iteration reached it in 2,000 ms on 4 threads and 1,543 on 8, a quarter in 1,736 and
// 1,166; one thread to each iteration did no better on 8 threads, and more than half did worse
// on all counts.
static int next_helper_iteration(int last) {
    const int crowd = thread_count < 8 ? 1 : thread_count / 4;
    const int finished = deepest_finished.load(std::memory_order_relaxed);
    int i = last >= finished ? last + 1 : finished + 1;
    while (i < search_limits.max_search_depth &&
           threads_in(i).load(std::memory_order_relaxed) >= crowd)
        i++;
    return i;
}

// The one-line iterations of a helper, in silence (lazy SMP), until the stop.
// NOTE: a helper used to abandon an iteration that another thread had finished meanwhile
// (its periodic check saw it, and the search unwound as from a stop): 10 % sooner to depth 10
// on 4 threads, nothing on 8, but the search's stop checks then read a per-thread flag beside
// the shared one, and that cost 2 % of the speed on one thread as on every thread. Abandoning
// would want a stop flag of each thread's own, set for all by a stop.
void helper_search() {
    assert(thread_index != 0);
    know_stack[0].ms = &move_stack[0];
    init_thread_search();
    LineWindow w;
    for (int i = next_helper_iteration(0); i <= search_limits.max_search_depth;
         i = next_helper_iteration(i)) {
        idepth = i;
        enter_iteration(i);
        const int finished = search_line(i, w, 0);
        leave_iteration(i, finished);
        if (!finished) break;
        centre_window(w);
    }
}

// Puts line into pv[0] as update_pv would have left it (none: an empty line), so that the
// root search tries its first move first and "go" answers with it.
static void load_root_line(const RootLine *line) {
    root_pv_length = line ? line->length : 0;
    for (int j = 0; j < root_pv_length; j++) pv[0][j] = line->moves[j];
    if (!line) pv[0][0] = 0;
}

// A root line completed from the table up to its depth (complete_line).
static void complete_root_line(RootLine &line) {
    line.length = complete_line(line.moves, line.length, line.depth);
}

// The root line that root_search last left in pv[0], with its score and depth.
static RootLine current_root_line(int score, int depth) {
    RootLine line{};  // whole: an empty line is copied too, and its first move read
    line.score = score;
    line.depth = depth;
    line.length = root_pv_length;
    for (int j = 0; j < root_pv_length; j++) line.moves[j] = pv[0][j];
    return line;
}

// After a stop in iteration i while line k was searched: the lines this iteration finished
// (found[0 .. k)) are the best known, followed by the lines of the iteration before whose
// first moves they do not already have, up to want lines. The interrupted search counts
// only for the first line, as it does for a search of one line: once it has finished a root
// move, its best line and score stand for iteration i.
static void keep_stopped_lines(int i, int k, const LineWindow &w, int want) {
    RootLine *found = root_state.found;
    int n = k;
    if (k == 0 && root_moves > 1 && root_pv_length > 0) found[n++] = current_root_line(w.value, i);
    for (int r = 0; r < root_state.line_count && n < want; r++) {
        int seen = 0;
        for (int q = 0; q < n; q++) seen |= found[q].moves[0] == root_state.line[r].moves[0];
        if (!seen) found[n++] = root_state.line[r];
    }
    for (int r = 0; r < n; r++) root_state.line[r] = found[r];
    root_state.line_count = n;
}

// The search of want lines (MultiPV): each iteration searches line k with the first moves of
// lines 1 .. k - 1 of this iteration excluded at the root, each line in its own aspiration
// window and re-searched with the full one when it fails, so that every score is exact. The
// lines, sorted by score, are reported after each iteration when report is 1, and kept in
// root_state. The number of lines is capped by the moves there are to search.
static void think_lines(int want, int report) {
    LineWindow window[MAX_MULTIPV];
    RootLine *found = root_state.found;
    root_state.silent = 1;
    root_state.line_count = 0;
    for (int i = 1; i <= search_limits.max_search_depth; i++) {
        idepth = i;
        sel_depth = 0;
        root_state.excluded_count = 0;
        enter_iteration(i);
        int k, stopped = 0, first_line_moves = 0;
        for (k = 0; k < want; k++) {
            load_root_line(k < root_state.line_count ? &root_state.line[k] : nullptr);
            if (!search_line(i, window[k], 0)) {
                stopped = 1;
                break;
            }
            if (root_moves == 0 && k > 0) {  // every move already leads a better line
                want = k;
                break;
            }
            if (k == 0) first_line_moves = root_moves;
            found[k] = current_root_line(window[k].value, i);
            root_state.excluded[root_state.excluded_count++] = found[k].moves[0];
        }
        root_state.excluded_count = 0;
        leave_iteration(i, !stopped);
        if (stopped) {
            keep_stopped_lines(i, k, window[k], want);
            break;
        }
        // in score order: a later line can score above an earlier one when the search of
        // the earlier one missed what the later one found
        for (int r = 1; r < want; r++)
            for (int q = r; q > 0 && found[q].score > found[q - 1].score; q--) {
                RootLine t = found[q];
                found[q] = found[q - 1];
                found[q - 1] = t;
            }
        for (int r = 0; r < want; r++) {
            if (report) complete_root_line(found[r]);
            root_state.line[r] = found[r];
            window[r].value = found[r].score;
            centre_window(window[r]);
            if (report) show_line(found[r], r + 1);
        }
        root_state.line_count = want;
        if (i == 1 && end_first_iteration()) break;
        if (want == 1 && single_evasion_done(i, first_line_moves)) break;
        if (asked_mate_found(found[0].score)) break;
    }
    root_state.silent = 0;
}

// Searches the current position one ply deeper each iteration up to the depth of its limits,
// each iteration after the first inside an aspiration window of the previous score +- 100,
// with one full-window re-search when the score lands on or outside it. Ends early when
// stopped, after SINGLE_REPLY_ITERATIONS in check with a single legal move (unless pondering
// or infinite), or once it has proved the mate "go mate" asks for. With several lines asked
// (MultiPV) it searches and reports each (think_lines); at a limited strength it plays one
// of its best lines (choose_weaker_line) and reports that one. The result is pv[0]; the
// callers set the limits with set_search_limits beforehand.
// NOTE: one of the engine's two iteration loops, kept apart on purpose: the benchmark's
// (benchmark_iterations, test.cpp) searches every iteration with the full window, reports
// from its sixth and has no early end in check; its depth totals and the search signature
// are that loop's.
int think() {
    const SearchLimits &limits = search_limits;
    init_search();
    // with tables, a position they hold keeps to the moves that keep their result
    syzygy_root_result = SYZYGY_ROOT_UNKNOWN;
    if (syzygy_probe_pieces) syzygy_filter_root(search_limits);
    first_iteration_running.store(1, std::memory_order_relaxed);
    reset_iteration_counts();
    if (limits.lines <= 1 && !limits.strength_elo) {
        start_helpers();
        int scored;
        const int value = think_one_line(&scored);
        stop_helpers();
        first_iteration_running.store(0, std::memory_order_relaxed);
        if (scored) show_pv(value);
        show_search_stats();
        return 0;
    }
    const int field = limits.lines > 1;  // "multipv k" only when several lines were asked
    int played = 0;                      // the line whose move is played
    if (limits.strength_elo) {
        // From empty tables: what the level plays then depends on the position alone, not on
        // what the searches before it left in the table, the killers and the history. On the
        // main thread alone, for the same reason: with helpers the move would depend on how
        // the threads happened to run.
        clear_search_memory();
        think_lines(STRENGTH_LINES, 0);
        // With one line asked the report is the line played; with several, the lines the
        // level searched, as many as asked and at least down to the one it plays, so that a
        // front end shows the move among them.
        if (root_state.line_count > 0) {
            played = choose_weaker_line(root_state.line, root_state.line_count,
                                        limits.strength_elo, limits.strength_seed);
            if (!field) {
                root_state.line[0] = root_state.line[played];
                root_state.line_count = 1;
                played = 0;
            } else if (root_state.line_count > limits.lines) {
                root_state.line_count = played >= limits.lines ? played + 1 : limits.lines;
            }
        }
    } else {
        // the helpers search the main thread's root, one line each: the whole root, or the
        // moves "go searchmoves" named
        start_helpers();
        think_lines(limits.lines, 1);
        stop_helpers();
    }
    first_iteration_running.store(0, std::memory_order_relaxed);
    for (int r = 0; r < root_state.line_count; r++) {
        complete_root_line(root_state.line[r]);
        show_line(root_state.line[r], field ? r + 1 : 0);
    }
    if (root_state.line_count > 0) load_root_line(&root_state.line[played]);
    show_search_stats();
    return 0;
}

// ---- the periodic check ------------------------------------------------------------------

// ms between progress lines: front ends refresh their display of the speed and the time
// from them, and a long iteration would leave it still for seconds
constexpr uint32 UPDATE_INTERVAL = 1000;
// From this far into a search, each root move is reported as the search takes it up: by then
// a person is watching, and a short search (a bullet game's) does not pay for the lines.
constexpr uint32 CURRENT_MOVE_DELAY = 1000;

// Called by the searches every 8,192 nodes of their thread. In the main thread: handles a
// waiting input line ("stop" sets stop_search, "ponderhit" turns pondering into a timed
// search, "quit" ends the process), stops a timed search whose stop time has come (once
// think's first iteration is over, or has run FIRST_ITERATION_NODES), publishes its node
// count and paces the progress line.
// In a helper: publishes its node count and nothing more (the stop flag is all it heeds, at
// every node). The node limit is init_node's (reach_node_stop).
// NOTE: a stopped search counts no more nodes while it unwinds, so the node count stays
// on the multiple of 8,192 and every node entry on the way out calls here again. Reading
// input then would take lines meant for the command loop ("stop" followed by "isready"
// would lose the "readyok"), so a stopped search reads nothing more.
// NOTE: in the browser build the test for waiting input may hand the worker back to its event
// loop (platform_web.cpp), and every function that can be on the stack then is built
// resumable, at a price in speed (cmake/web.cmake). q_search calls checkup_clock instead,
// which does all but that test and leaves it to search's next node (input_due), a few nodes
// later; q_search is then not on the stack at any read.
#ifdef __EMSCRIPTEN__
int input_due;
#endif

template <bool READS_INPUT>
static int check_search() {
    publish_nodes();
    if (thread_index != 0) return 0;
#ifdef __EMSCRIPTEN__
    input_due = !READS_INPUT;
#endif
    if (stop_search) return 0;
    const ClockTime t = gtime();
    if constexpr (READS_INPUT) {
        if (is_input() && stop_think()) stop_search = 1;
    }
    const SearchLimits &limits = search_limits;
    if (limits.timed && !(search_flags & (SEARCH_INFINITE | SEARCH_PONDER)) &&
        budget_spent(limits, t) &&
        (!first_iteration_running.load(std::memory_order_relaxed) ||
         searched_nodes() >= FIRST_ITERATION_NODES))
        stop_search = 1;
#ifdef QUENOX_FUZZ
    if (nodes >= FUZZ_NODE_LIMIT) stop_search = 1;
#endif
    if (!current_move_reports && (game_flags & UCI_MODE) &&
        clock_span(limits.start_time, t) >= CURRENT_MOVE_DELAY)
        current_move_reports = 1;
    if (clock_span(last_time, t) >= UPDATE_INTERVAL) {
        last_time = t;
        show_update();
    }
    return 0;
}

int checkup() {
    return check_search<true>();
}

#ifdef __EMSCRIPTEN__
int checkup_clock() {
    return check_search<false>();
}
#endif

