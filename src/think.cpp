// SPDX-License-Identifier: GPL-3.0-or-later
// think.cpp -- the search driver: the state reset of a new search, iterative deepening with
// an aspiration window, the limits of a search, the periodic clock and console check of a
// running search, and the helper threads of a parallel search.
//
// Writes search_limits and search_flags (set_search_limits, reset_search_driver), stop_search,
// ply, nodes, maxhist, search_stats, know_stack[0].material, pv, pv_length, root_pv_length,
// history (init_search), idepth, root_state and pv[0] (think, reset_search_driver), the
// killers, the table and the history (clear_search_memory, also before a limited-strength
// search), the private last_time (checkup, reset_search_driver), thread_count and
// thread_index (set_thread_count, the helpers), and in each helper thread its own copy of the
// position, the game history and the per-thread search state. play_options is the command
// interpreter's.

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "quenox.h"

static void clear_helper_nodes();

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
    age_hash();  // first: it waits for helpers still ending the search before
    stop_search = 0;
    init_thread_search();
    clear_helper_nodes();
    return 0;
}

SearchLimits search_limits;
// The clock of the last progress line. The pacing runs across searches: no search resets it,
// only reset_engine, to 0, so that the first check after start-up prints.
static ClockTime last_time;

// The one place where a search's limits and its start time are set (contract in quenox.h):
// "go", "hint", "think", the benchmark and the signature runs all call it.
void set_search_limits(const SearchLimits &request, ClockTime now) {
    settle_helpers();  // they read the limits of the search they are finishing
    search_limits = request;
    if (request.strength_elo) {
        const uint64_t n = strength_nodes(request.strength_elo);
        const int d = strength_search_depth(request.strength_elo, request.strength_seed);
        if (!search_limits.node_limit || search_limits.node_limit > n) search_limits.node_limit = n;
        if (search_limits.max_search_depth > d) search_limits.max_search_depth = d;
    }
    search_limits.start_time = now;
    search_flags = request.flags;
}

void reset_search_driver() {
    settle_helpers();
    search_limits = SearchLimits{};
    search_flags = 0;
    last_time = 0;
    root_state.silent = root_state.excluded_count = root_state.line_count = 0;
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
        if (report) show_pv(w.value);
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

// The search of one line, as the specified driver runs it: root_search reports each new best
// move, a failed window its score, and each iteration from FIRST_REPORTED_ITERATION its line.
// Returns the score to report.
static int think_one_line() {
    LineWindow w;
    for (int i = 1; i <= search_limits.max_search_depth; i++) {
        idepth = i;
        if (!search_line(i, w, 1)) break;
        if (single_evasion_done(i, root_moves)) break;
        centre_window(w);
        if (i >= FIRST_REPORTED_ITERATION) show_pv(w.value);
        if (asked_mate_found(w.value)) break;
    }
    return w.value;
}

// Puts line into pv[0] as update_pv would have left it (none: an empty line), so that the
// root search tries its first move first and "go" answers with it.
static void load_root_line(const RootLine *line) {
    root_pv_length = line ? line->length : 0;
    for (int j = 0; j < root_pv_length; j++) pv[0][j] = line->moves[j];
    if (!line) pv[0][0] = 0;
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
        root_state.excluded_count = 0;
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
            root_state.line[r] = found[r];
            window[r].value = found[r].score;
            centre_window(window[r]);
            if (report) show_line(found[r], r + 1);
        }
        root_state.line_count = want;
        if (want == 1 && single_evasion_done(i, first_line_moves)) break;
        if (asked_mate_found(found[0].score)) break;
    }
    root_state.silent = 0;
}

// ---- the strength levels ---------------------------------------------------------------
//
// A limited strength plays as a weaker player does: it looks less far ahead, so it overlooks
// more of the tactics, and among the moves it finds nearly as good as its best it does not
// always pick the best. It searches STRENGTH_LINES lines bounded by a node count and a depth
// that fall with the level, and plays the line whose score plus a draw between 0 and the
// level's spread is highest: a move more than the spread below its best is never played, so
// it blunders only what its short search misses. The draw comes from the position's key and
// the "Strength Seed" option, so that a level plays the same move in the same position and a
// game can be played again. (The time it spends is the caller's: "go" waits for the budget.)
constexpr int STRENGTH_LINES = 4;

// The search of a level is set by a point on an inner scale from MIN_STRENGTH_LEVEL to
// TOP_STRENGTH_LEVEL (the full strength): the node count halves every
// STRENGTH_LEVELS_PER_HALVING points below the top (falling linearly in between), the depth is
// one ply up to STRENGTH_ONE_PLY_LEVEL and one more for every STRENGTH_LEVELS_PER_PLY points
// above it (in fractions up to three plies, whole plies from there), and the spread is a
// centipawn for every STRENGTH_LEVELS_PER_CENTIPAWN points below the top.
constexpr int MIN_STRENGTH_LEVEL = 200;
constexpr int TOP_STRENGTH_LEVEL = 1940;
constexpr int STRENGTH_ONE_PLY_LEVEL = 1000;
constexpr int STRENGTH_THREE_PLY_LEVEL = 1160;
constexpr uint64_t STRENGTH_TOP_NODES = uint64_t{1} << 20;
constexpr int STRENGTH_LEVELS_PER_HALVING = 110;
constexpr int STRENGTH_LEVELS_PER_PLY = 80;
constexpr int STRENGTH_LEVELS_PER_CENTIPAWN = 5;

// UCI_Elo to the inner scale, measured (see README): each row a level of the ladder and the
// point of the inner scale that scores even against it at 10 s + 0.1 s a game; between rows
// linear. The rows below the ladder's lowest (1,350) come from games between the levels.
struct StrengthPoint {
    int elo, level;
};
constexpr StrengthPoint strength_tab[] = {
    { MIN_STRENGTH_ELO, 1022 }, { 1100, 1042 }, { 1200, 1067 }, { 1300, 1100 },
    { 1400, 1180 }, { 1600, 1352 }, { 1800, 1645 }, { FULL_STRENGTH_ELO, TOP_STRENGTH_LEVEL },
};
constexpr int STRENGTH_POINTS = sizeof strength_tab / sizeof strength_tab[0];
static_assert(strength_tab[0].elo == MIN_STRENGTH_ELO && strength_tab[STRENGTH_POINTS - 1].elo == FULL_STRENGTH_ELO &&
                  strength_tab[STRENGTH_POINTS - 1].level == TOP_STRENGTH_LEVEL,
              "the table spans UCI_Elo's range, and its top is the full strength");

// The point of the inner scale that plays at UCI_Elo elo (clamped into its range).
static int strength_level(int elo) {
    if (elo <= strength_tab[0].elo) return strength_tab[0].level;
    for (int i = 1; i < STRENGTH_POINTS; i++) {
        const StrengthPoint a = strength_tab[i - 1], b = strength_tab[i];
        if (elo <= b.elo) return a.level + (b.level - a.level) * (elo - a.elo) / (b.elo - a.elo);
    }
    return TOP_STRENGTH_LEVEL;
}

static int strength_deficit(int elo) {
    const int level = strength_level(elo);
    return TOP_STRENGTH_LEVEL - (level < MIN_STRENGTH_LEVEL ? MIN_STRENGTH_LEVEL : level);
}

uint64_t strength_nodes(int elo) {
    const int d = strength_deficit(elo);
    const int halvings = d / STRENGTH_LEVELS_PER_HALVING, rest = d % STRENGTH_LEVELS_PER_HALVING;
    const uint64_t n = halvings < 63 ? STRENGTH_TOP_NODES >> halvings : 0;
    const uint64_t count = n - n * static_cast<uint64_t>(rest) / (2 * STRENGTH_LEVELS_PER_HALVING);
    return count ? count : 1;  // a node limit of 0 would be none
}

// In sixteenths of a ply. Below STRENGTH_THREE_PLY_LEVEL the depth rises in fractions: a
// search then looks the whole plies deep or one more, one more with the chance the fraction
// says (strength_search_depth). Measured, a whole ply is the one large step at those levels
// (on the ladder two plies deep played about 190 points below three; in games between the
// levels one ply deep about 360 below two), and the levels differ little in anything else:
// one ply deep, even a wide spread only picks among the four lines' close first moves. From
// three plies on the node count soon binds too, and the depth is whole.
int strength_depth(int elo) {
    const int level = TOP_STRENGTH_LEVEL - strength_deficit(elo);
    int d;
    if (level <= STRENGTH_ONE_PLY_LEVEL) d = 16;
    else if (level < STRENGTH_THREE_PLY_LEVEL)
        d = 16 + 16 * (level - STRENGTH_ONE_PLY_LEVEL) / STRENGTH_LEVELS_PER_PLY;
    else d = 16 * (1 + (level - STRENGTH_ONE_PLY_LEVEL) / STRENGTH_LEVELS_PER_PLY);
    return d > 16 * MAX_SEARCH_DEPTH ? 16 * MAX_SEARCH_DEPTH : d;
}

int strength_spread(int elo) {
    return strength_deficit(elo) / STRENGTH_LEVELS_PER_CENTIPAWN;
}

// splitmix64: a well-mixed 64-bit value of x.
static uint64_t mix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The depth in plies a search at level elo of the position on the board looks: the whole
// plies of strength_depth, and one more when a draw from the position's key and the seed
// falls within its fraction.
int strength_search_depth(int elo, int seed) {
    const int d = strength_depth(elo);
    const uint64_t draw = mix64(board.hash ^ mix64(~static_cast<uint64_t>(seed)));
    return d / 16 + (static_cast<int>(draw & 15) < d % 16 ? 1 : 0);
}

// The rank of the line that the limited strength plays (see above).
static int choose_weaker_line() {
    const SearchLimits &limits = search_limits;
    const int spread = strength_spread(limits.strength_elo);
    int chosen = 0;
    int64_t best = INT64_MIN;
    for (int r = 0; r < root_state.line_count; r++) {
        uint64_t draw = mix64(board.hash ^ mix64(static_cast<uint64_t>(limits.strength_seed) * 64 + r));
        int64_t v = root_state.line[r].score + static_cast<int64_t>(draw % static_cast<uint64_t>(spread + 1));
        if (v > best) {
            best = v;
            chosen = r;
        }
    }
    return chosen;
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
    if (limits.lines <= 1 && !limits.strength_elo) {
        start_helpers();
        const int value = think_one_line();
        stop_helpers();
        show_pv(value);
        show_search_stats();
        return 0;
    }
    const int field = limits.lines > 1;  // "multipv k" only when several lines were asked
    if (limits.strength_elo) {
        // From empty tables: what the level plays then depends on the position alone, not on
        // what the searches before it left in the table, the killers and the history. On the
        // main thread alone, for the same reason: with helpers the move would depend on how
        // the threads happened to run.
        clear_search_memory();
        think_lines(STRENGTH_LINES, 0);
        if (root_state.line_count > 0) {
            const int r = choose_weaker_line();
            root_state.line[0] = root_state.line[r];
            root_state.line_count = 1;
        }
    } else {
        // the helpers search the main thread's root, one line each: the whole root, or the
        // moves "go searchmoves" named
        start_helpers();
        think_lines(limits.lines, 1);
        stop_helpers();
    }
    for (int r = 0; r < root_state.line_count; r++) show_line(root_state.line[r], field ? r + 1 : 0);
    if (root_state.line_count > 0) load_root_line(&root_state.line[0]);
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

// A helper's search: the root of the main thread's, iterations as think runs them for one
// line (search_line: aspiration window, one full-window re-search) over the depths its row
// does not skip, until the depth of the limits or the stop. Its root search prints nothing
// (show_pv is the main thread's), and its root_state stays empty: it excludes no move.
static void helper_iterations() {
    board = root_board;
    board.square = &board.all_squares[64];
    board.plist = &board.piece_list[64];
    std::memcpy(move_hist, root_hist, sizeof(MoveHist) * static_cast<size_t>(board.gameply + 1));
    know_stack[0].ms = &move_stack[0];
    init_thread_search();
    const int row = (thread_index - 1) % SKIP_ROWS;
    LineWindow w;
    for (int i = 1; i <= search_limits.max_search_depth; i++) {
        if ((i + board.gameply + skip_phase[row]) / skip_size[row] % 2) continue;
        idepth = i;
        if (!search_line(i, w, 0)) break;
        centre_window(w);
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
    settle_helpers();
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

// Between searches: a search that runs on the main thread alone (a limited strength) counts
// no helper's nodes of the search before.
static void clear_helper_nodes() {
    for (int i = 1; i < thread_count; i++) helper_nodes[i].store(0, std::memory_order_relaxed);
}

void start_helpers() {
    if (thread_count == 1) return;
    root_board = board;
    std::memcpy(root_hist, move_hist, sizeof(MoveHist) * static_cast<size_t>(board.gameply + 1));
    post_job(JOB_SEARCH);
}

// NOTE: the main thread answers without waiting for the helpers to unwind: on a machine with
// more runnable threads than processors a helper may wait for a processor for a time slice
// or more before it sees the stop, and a reply that waited for it would be that much later
// at clocks where a budget is a few milliseconds. What the helpers read while they finish
// (the limits, the table, its generation) is written again only after settle_helpers.
void stop_helpers() {
    if (thread_count == 1) return;
    stop_search = 1;
}

// A helper still at work is stopped first: a "quit" read in the middle of a search ends the
// process through here (set_thread_count), the search never finished.
void settle_helpers() {
    if (thread_count == 1) return;
    lock_pool();
    if (helpers_working > 0) {
        stop_search = 1;
        while (helpers_working > 0) wait_pool(POOL_JOB_DONE);
    }
    unlock_pool();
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
        // from end_process the helpers may still be searching: post_job stops them first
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
