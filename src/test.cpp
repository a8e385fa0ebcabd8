// SPDX-License-Identifier: GPL-3.0-or-later
// test.cpp -- the engine's own test commands: the move-path counter, the benchmark, and the
// two node signatures (the search's and the driver's).
//
// Writes nodes (perft) and the benchmark totals; leaves the last test position set up. The
// driver signature resets the engine first and leaves the options at their defaults.

#include <cassert>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "quenox.h"

// ---- perft -------------------------------------------------------------------------------

// Counts into `nodes` every legal move sequence of length 1 to depth from the current
// position, the inner ones included (so the start position gives 20, 420, 9322, ... for
// depths 1, 2, 3). In check it walks the evasion list, which proves that generator too.
// Generates at plies ply .. ply + depth - 1: the caller keeps that within the per-ply
// records and move_hist. Leaves the position as it found it.
int perft(int depth) {
    if (depth == 0) return 0;
#ifdef QUENOX_FUZZ
    if (nodes >= FUZZ_NODE_LIMIT) return 0;
#endif
    assert(ply + depth <= MAX_PLY - 1);
    evaluate();  // the evasion generator reads the attack maps
    const int incheck = in_check(board.side);
    if (incheck) generate_evasions();
    else generate_moves();
    for (Move *m = know_stack[ply].ms; m < know_stack[ply + 1].ms; m++) {
        make_move(m->move);
        // out of check only a line through the vacated square can open onto the king
        if (!(incheck ? in_check(board.xside) : exposes_own_king(m->move))) {
            nodes++;
            perft(depth - 1);
        }
        unmake_move(m->move);
    }
    return 0;
}

// ---- benchmark ---------------------------------------------------------------------------

constexpr int num_tests = SIGNATURE_POSITIONS;
static const char *const test_fen[num_tests] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqk1nr/pp4b1/2p1p1B1/3pP2p/3P4/8/PPP2PPP/RNBQK2R b KQkq - 0 8",
    "r1b1kb1r/1pqppppp/p4n2/1Bp5/3nP3/2N2N2/PPPP1PPP/R1BQR1K1 w kq - 0 7",
    "rnbqkb1r/ppp2p1p/3p1n2/8/4PpNP/8/PPPP2P1/RNBQKB1R w KQkq - 0 7",
    "r3k2r/2q1bppp/p1b1pn2/1p2P3/8/P1N2B2/1PP3PP/R1BQ1R1K b kq - 0 14",
    "1n1b1kr1/r4p1p/pp1q4/2pNN2Q/8/6P1/PPP2PBP/2KR4 w - - 0 19",
    "3rr1k1/pp2bppp/1qp1n1b1/3n4/2BP4/P4NNP/1P1B1PP1/2RQR1K1 w - - 0 19",
    "4rbk1/2pb1qpp/p2p1p2/3P4/n1NQNB2/RP1P1P1P/6P1/6K1 b - - 0 26",
    "2rr2k1/pp2Bnq1/4R1p1/5p1p/B2P1P2/2P5/P5P1/4Q1K1 w - - 0 33",
    "8/8/8/3K1P2/2p4p/k2p3P/3Br3/1R6 w - - 0 67",
};
constexpr int BENCH_SECONDS = 10;  // the clock of each position
// The benchmark prints each finished iteration from this one on (the first five of a
// position take a few milliseconds between them).
constexpr int BENCH_FIRST_REPORTED_ITERATION = 6;

// The benchmark's iteration loop on the position set up, after set_search_limits: iterations
// 1, 2, ... up to the limits' depth, each a full-window root search, until one is stopped.
// *value is the score of the last finished iteration, and becomes the one to keep after
// this loop (interrupted_root_value when the stop came). Prints each finished iteration from
// BENCH_FIRST_REPORTED_ITERATION on when report is set. Returns the iteration that was
// running when the stop came, or the depth limit + 1 when every iteration finished.
// NOTE: one of the engine's two iteration loops, kept apart on purpose: think's searches
// inside an aspiration window, reports from FIRST_REPORTED_ITERATION and ends early in check
// with a single reply. The benchmark's depth totals and the search signature are this loop's.
static int benchmark_iterations(int *value, int report) {
    init_search();
    int j;
    for (j = 1; j <= search_limits.max_search_depth; j++) {
        idepth = j;
        const int v = root_search(j * ONE_PLY, -INF_SCORE, INF_SCORE);
        if (stop_search) {
            *value = interrupted_root_value(v, *value);
            break;
        }
        if (report && j >= BENCH_FIRST_REPORTED_ITERATION) show_pv(v);
        *value = v;
    }
    return j;
}

// Searches each test position for BENCH_SECONDS (or up to max_depth plies), printing its line
// and statistics, then the average depth reached and the average speed. The table and the
// killers carry over from one position to the next, and so does the score of the last
// finished iteration. Leaves the last position set up.
int benchmark(int max_depth) {
    SearchLimits limits;
    limits.max_search_depth = max_depth;
    limits.timed = 1;
    limits.budget = BENCH_SECONDS * 1000;
    int t_depth = 0;      // the iterations running at the end, summed over the positions
    uint64_t t_nps = 0;   // nodes are 64-bit, and so are the figures made from them
    int value = 0;
    for (int k = 0; k < num_tests; k++) {
        std::printf("position   %s\n", test_fen[k]);
        set_position(test_fen[k]);
        set_search_limits(limits, gtime());
        t_depth += benchmark_iterations(&value, 1);
        show_pv(value);
        show_search_stats();
        t_nps += nodes / BENCH_SECONDS;  // as if the whole clock had been used
    }
    // averages over the positions, the depth with two decimals
    std::printf("Averages: \n");
    std::printf("  depth: %d.%02d \n", t_depth / num_tests, t_depth % num_tests * 100 / num_tests);
    std::printf("  nps: %" PRIu64 " \n", t_nps / num_tests);
    return 0;
}

// The benchmark's positions and iteration loop at a fixed depth and without a clock (the
// lines root_search prints still go out): a fresh process always visits the same nodes, so
// the total identifies the search tree. One position at a time, so that the benchmark
// program can time each; the table and the killers carry over from the previous call.
uint64_t signature_position_nodes(int k, int depth) {
    assert(k >= 0 && k < SIGNATURE_POSITIONS);
    SearchLimits limits;
    limits.max_search_depth = depth;
    set_search_limits(limits, gtime());
    set_position(test_fen[k]);
    int value = 0;
    benchmark_iterations(&value, 0);
    return nodes;
}

// Benchmark position k searched as a game's search runs, on every thread, within limits.
static void think_on_position(int k, const SearchLimits &limits) {
    assert(k >= 0 && k < SIGNATURE_POSITIONS);
    set_position(test_fen[k]);
    set_search_limits(limits, gtime());
    think();
}

uint64_t timed_position_nodes(int k, int ms) {
    SearchLimits limits;
    limits.timed = 1;
    limits.budget = ms;
    think_on_position(k, limits);
    settle_helpers();  // their last nodes, counted while the main thread answered
    return searched_nodes();
}

void depth_position_search(int k, int depth) {
    SearchLimits limits;
    limits.max_search_depth = depth;
    think_on_position(k, limits);
}

uint64_t signature_nodes(int depth) {
    uint64_t total = 0;
    for (int k = 0; k < SIGNATURE_POSITIONS; k++) total += signature_position_nodes(k, depth);
    return total;
}

// The signature as the frameworks that run engine matches on many machines measure an engine:
// they start "<engine> bench" and read the node total and the speed off the last two lines.
// The input is not read at all (a framework may leave it closed, which would end a search
// that polled it), so the run is the signature's whatever it is given.
int bench_command_line() {
    input_ignored = 1;
    uint64_t total = 0;
    uint32 total_ms = 0;
    for (int k = 0; k < SIGNATURE_POSITIONS; k++) {
        std::printf("position %d: %s\n", k + 1, test_fen[k]);
        const ClockTime start = gtime();
        uint64_t n = signature_position_nodes(k, SIGNATURE_DEPTH);
        const uint32 ms = clock_span(start, gtime());
        total += n;
        total_ms += ms;
        std::printf("nodes %" PRIu64 " time %u\n", n, ms);
    }
    std::printf("\nTime (ms): %u\n", total_ms);
    std::printf("Nodes searched: %" PRIu64 "\n", total);
    std::printf("Nodes/second: %" PRIu64 "\n", total * 1000 / (total_ms ? total_ms : 1));
    input_ignored = 0;
    return 0;
}

// ---- the driver signature ------------------------------------------------------------------
//
// The search signature runs the benchmark's own iteration loop, so nothing of the driver
// (think's aspiration loop, the lines of MultiPV, searchmoves, "go mate", the strength levels,
// the node limit) can move it. This one sends real command lines through the interpreter, as
// a front end does, and sums the nodes of every search they start.

// Three moves of each benchmark position for "go searchmoves", not all of them the best
// ones. The second position is in check, and its list also names a move that leaves the king
// there, which the list must drop.
static const char *const driver_search_moves[num_tests] = {
    "b1c3 f2f4 h2h3", "e8d7 a7a6 e8f8 e8e7", "b5d3 f3d4 e4e5", "g4f6 d2d4 e4e5",
    "c6f3 f6d5 e8g8", "e5f7 h5h7 d5b6", "c4d5 f3e5 d1b3", "a4b6 f7g6 f6f5",
    "e7d8 a4b3 e1e2", "d2c3 b1b7 f5f6",
};
// A list that names only moves the position generates but that leave the king in check
// (the second position's): none is legal, so the root searches every move.
constexpr int DRIVER_REFUSED_POSITION = 1;
static const char *const DRIVER_REFUSED_MOVES = "a7a6 b7b6 g8f6";
// The strength level of each position: UCI_Elo's range from its floor (one ply deep) to just
// below the full strength (no spread left to draw from).
static const int driver_elo[num_tests] = { 1000, 1100, 1200, 1300, 1400,
                                           1500, 1600, 1700, 1800, 1989 };
// A mate in two, where "go mate 2" ends the search once the mate is proved (none of the
// benchmark positions has a mate within reach of a short search).
static const char *const DRIVER_MATE_FEN = "2k5/8/1K6/8/8/8/8/3R4 w - - 0 1";
// Underpromotions, which "searchmoves" must read whole: a knight and a rook, not a queen.
static const char *const DRIVER_PROMOTION_FEN = "8/P6k/8/8/8/8/8/K7 w - - 0 1";

// One command line, handed to the interpreter as the command loop hands it a line read.
[[gnu::format(printf, 1, 2)]] static void driver_command(const char *format, ...) {
    static char line[INPUT_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    uci_command(line);
}

// The nodes of the search that the "go" line just sent ran (the threads' sum: one thread here).
static uint64_t go_nodes() {
    return searched_nodes();
}

uint64_t driver_nodes() {
    reset_engine();  // the state of a fresh process, whatever ran before
    const int ignored = input_ignored;
    input_ignored = 1;  // nothing on the input may stop a search early
    driver_command("setoption name Threads value 1");
    uint64_t total = 0;
    for (int k = 0; k < num_tests; k++) {
        driver_command("position fen %s", test_fen[k]);
        driver_command("go depth 7");
        total += go_nodes();
        driver_command("setoption name MultiPV value 3");
        driver_command("go depth 6");
        total += go_nodes();
        driver_command("go nodes 40000");  // stopped in the middle of an iteration's lines
        total += go_nodes();
        driver_command("setoption name MultiPV value 4");  // more lines than moves to search
        driver_command("go depth 5 searchmoves %s", driver_search_moves[k]);
        total += go_nodes();
        driver_command("setoption name MultiPV value 1");
        driver_command("go depth 7 searchmoves %s", driver_search_moves[k]);
        total += go_nodes();
        if (k == DRIVER_REFUSED_POSITION) {
            driver_command("go depth 6 searchmoves %s", DRIVER_REFUSED_MOVES);
            total += go_nodes();
        }
        driver_command("go mate 3 depth 6");
        total += go_nodes();
        driver_command("go nodes 60000");
        total += go_nodes();
        // The level's answer is played and the reply searched, so that the move the level
        // picks, not only what it searched, shows in the total.
        driver_command("setoption name UCI_LimitStrength value true");
        driver_command("setoption name UCI_Elo value %d", driver_elo[k]);
        driver_command("setoption name Strength Seed value %d", k + 1);
        driver_command("go depth 20");
        total += go_nodes();
        const int answer = pv[0][0];
        driver_command("setoption name UCI_LimitStrength value false");
        if (answer) {
            driver_command("position fen %s moves %s", test_fen[k], lan_move(answer));
            driver_command("go depth 6");
            total += go_nodes();
        }
    }
    driver_command("position fen %s", DRIVER_PROMOTION_FEN);
    driver_command("go depth 9 searchmoves a7a8n a7a8r");
    total += go_nodes();
    driver_command("position fen %s", DRIVER_MATE_FEN);
    driver_command("go mate 2 depth 12");
    total += go_nodes();
    driver_command("setoption name MultiPV value 3");
    driver_command("go mate 2 depth 12");
    total += go_nodes();
    // the options at their defaults again, as the engine starts
    driver_command("setoption name MultiPV value 1");
    driver_command("setoption name UCI_LimitStrength value false");
    driver_command("setoption name UCI_Elo value %d", FULL_STRENGTH_ELO);
    driver_command("setoption name Strength Seed value 0");
    input_ignored = ignored;
    return total;
}
