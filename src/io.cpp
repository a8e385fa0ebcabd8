// SPDX-License-Identifier: GPL-3.0-or-later
// io.cpp -- the line reader, the non-blocking input test, and the console printouts of the
// board and the piece lists (the search reports live here too).
//
// Standard input is read through one buffer of the engine's own rather than stdio's, so
// that is_input sees lines the reader has already pulled in but not yet handed out. The
// system calls under both live in the platform layer (platform_*.cpp).

#include <cassert>
#include <cinttypes>
#include <cmath>
#include <cstdlib>

#include "quenox.h"

static char in_buf[INPUT_SIZE];  // bytes read from standard input, not yet handed out
static int in_pos, in_len;

// Next input byte; end of input (or a read error) ends the process with status 1.
static int next_byte() {
    if (in_pos == in_len) {
        int n = read_stdin(in_buf, sizeof in_buf);
        if (n <= 0) end_process(1);
        in_pos = 0;
        in_len = n;
    }
    return static_cast<unsigned char>(in_buf[in_pos++]);
}

#ifndef QUENOX_FUZZ
// The helpers are stopped and joined first (a "quit" or the end of input may come while they
// search): none is left running while the process winds down.
void end_process(int status) {
    set_thread_count(1);
    std::exit(status);
}
#endif

// Reads one line into s without its newline; a carriage return is kept like any other
// character. A line longer than size - 1 characters is read to its end and dropped whole:
// a command cut short would be another command (a game's move list without its last moves
// sets up a position that is not the game's), and its tail must not be read as a line.
// fp must be stdin: the engine reads nothing else, and the reader's buffer belongs to it.
int readline(char *s, int size, FILE *fp) {
    assert(fp == stdin);
    static_cast<void>(fp);
    int count = 0, too_long = 0;
    for (;;) {
        int c = next_byte();
        if (c == '\n') break;
        if (count < size - 1) s[count++] = static_cast<char>(c);
        else too_long = 1;
    }
    if (too_long) count = 0;
    s[count] = '\0';
    return too_long ? -1 : count;
}

int refuse_long_line() {
    std::printf("line too long: more than %d characters, ignored\n", INPUT_SIZE - 1);
    return 0;
}

int input_ignored;

// Non-zero when a byte is waiting, in the reader's buffer or on the descriptor, and also
// when the input has been closed or fails, so that the next read meets the end of input.
int is_input() {
    if (input_ignored) return 0;
    if (in_pos < in_len) return 1;
    return is_stdin_waiting();
}

// Sleeps rather than spins: the limited strength waits out its time here.
int wait_for_input(int ms) {
    if (input_ignored) return 0;
    if (in_pos < in_len) return 1;
    return wait_stdin(ms);
}

int show_board() {
    std::printf("The Board ...\n");
    for (int rank = 7; rank >= 0; rank--) {
        std::printf("\n");
        for (int file = 0; file < 8; file++) {
            int c = board.square[rank * 16 + file];
            if (c == EMPTY) std::printf("  . ");
            else std::printf("%3c ", piece_symbol[c & 15]);
        }
    }
    std::printf("\n");
    std::printf("Castle: %x\n", board.castle);
    std::printf("fifty: %x\n", static_cast<unsigned>(board.fifty));
    std::printf("enpassant: %x\n", static_cast<unsigned>(board.enpassant));
    std::printf("side: %d\n", board.side);
    std::printf("total ply: %d\n", board.gameply);
    std::printf("hash key: %08x%08x \n", static_cast<unsigned>(board.hash >> 32),
                static_cast<unsigned>(board.hash & 0xFFFFFFFFu));
    std::printf("\n\n");
    return 0;
}

// The raw node array, top row first: node i of piece_list is plist[i - 64], so the top row
// holds the list heads.
int show_lists() {
    std::printf("Next List ...\n");
    for (int row = 15; row >= 0; row--) {
        std::printf("\n");
        for (int k = 0; k < 16; k++) std::printf("%3x ", board.piece_list[row * 16 + k].n);
    }
    std::printf("\n");
    std::printf("Prev List ...\n");
    for (int row = 15; row >= 0; row--) {
        std::printf("\n");
        for (int k = 0; k < 16; k++) std::printf("%3x ", board.piece_list[row * 16 + k].p);
    }
    std::printf("\n");
    return 0;
}

// ---- search reports ------------------------------------------------------------------------

constinit thread_local int current_move_reports{};

// Milliseconds since the search started, as the reports count them.
static uint32 elapsed_ms() {
    return clock_span(search_limits.start_time, gtime());
}

// Nodes per second, the division first as the console's summary has it; 1 ms at the start.
static uint64_t speed(uint64_t total, uint32 elapsed) {
    return total / (elapsed ? elapsed : 1) * 1000;
}

// The moves of a line a front end may be shown: it replays them and takes a move after the
// game has ended for a broken line. The search scores a count of 100 as a draw and ends its
// line there, and so does the line's continuation from the table; this last guard keeps any
// line from running past that end: it stops at the first move made with the counter at 100
// or more (a capture or a pawn move sets it back to 0).
static int moves_before_fifty_draw(const int *moves, int shown) {
    int fifty = board.fifty;
    for (int i = 0; i < shown; i++) {
        if (i > 0 && fifty >= 100) return i;  // at the root the game goes on unless claimed
        fifty = moves[i] & (CAPTURE | PAWN_MOVE) ? 0 : fifty + 1;
    }
    return shown;
}

// The UCI line printed last at each rank (0 for the one line of a search): a line equal to it
// in all but the time is not printed again. The end of a search repeats the lines of its last
// iteration, and a fail high that root_search has just printed is the line of the failed
// window too.
struct LastReport {
    int depth, score, bound, length;
    uint64_t nodes;
    int moves[MAX_PLY];
};
static LastReport last_report[MAX_MULTIPV + 1];

void forget_last_report() {
    for (LastReport &r : last_report) r.depth = -1;
}

static int repeats_last_report(int depth, int k, int score, int bound, uint64_t total,
                               const int *moves, int shown) {
    LastReport &r = last_report[k];
    int same = r.depth == depth && r.score == score && r.bound == bound && r.nodes == total &&
               r.length == shown;
    for (int i = 0; same && i < shown; i++) same = r.moves[i] == moves[i];
    if (same) return 1;
    r.depth = depth;
    r.score = score;
    r.bound = bound;
    r.nodes = total;
    r.length = shown;
    for (int i = 0; i < shown; i++) r.moves[i] = moves[i];
    return 0;
}

// The win, draw and loss chances that a score stands for, from a model fitted to the engine's
// own games (doc/wdl: the data, the fit and its plot). A score s (centipawns, side to move)
// on a board with m pawns' worth of material (board_material / 100, kings aside) wins with
// the chance 1 / (1 + exp((a - s) / b)) and loses with 1 / (1 + exp((a + s) / b)); the draw
// takes the rest. a(m) is the score at which a win becomes as likely as not, b(m) how
// sharply the chance turns around it; both follow the material on the board.
// The fit (doc/wdl/fit.py, over 124,154 positions of 1,200 games against itself at 2 s + 20
// ms a side, from random openings): with x = m / 80, a = WIN_AT_0 + WIN_AT_1 x + WIN_AT_2 x^2
// and b = SPREAD_0 + SPREAD_1 x + SPREAD_2 x^2. With few pieces a score wins less often (a win
// as likely as not at +258 cp with 10 pawns of material, at +63 cp with a full board).
constexpr double WIN_AT_0 = 337.39, WIN_AT_1 = -690.79, WIN_AT_2 = 420.20;
constexpr double SPREAD_0 = 162.31, SPREAD_1 = -261.97, SPREAD_2 = 200.27;
constexpr double MATERIAL_SCALE = 80.0;  // pawns
constexpr double MAX_MATERIAL_PAWNS = START_MATERIAL / 100.0;  // a promotion can pass it

static double logistic(double x) { return 1.0 / (1.0 + std::exp(-x)); }

void wdl_of(int score, int material, int wdl[3]) {
    const int mag = score < 0 ? -score : score;
    if (mag > MATE_REPORT) {  // a mate found is a result, not a chance
        wdl[0] = score > 0 ? 1000 : 0;
        wdl[1] = 0;
        wdl[2] = score > 0 ? 0 : 1000;
        return;
    }
    double m = material / 100.0;
    if (m < 0) m = 0;
    if (m > MAX_MATERIAL_PAWNS) m = MAX_MATERIAL_PAWNS;
    const double x = m / MATERIAL_SCALE;
    const double a = WIN_AT_0 + WIN_AT_1 * x + WIN_AT_2 * x * x;
    const double b = SPREAD_0 + SPREAD_1 * x + SPREAD_2 * x * x;
    int w = static_cast<int>(std::lround(1000.0 * logistic((score - a) / b)));
    int l = static_cast<int>(std::lround(1000.0 * logistic((-score - a) / b)));
    if (w + l > 1000) {  // only when a falls below 0, which the fit's does not: the larger wins
        if (w > l) l = 1000 - w;
        else w = 1000 - l;
    }
    wdl[0] = w;
    wdl[1] = 1000 - w - l;
    wdl[2] = l;
}

// Prints a root line with its depth, score (a mate when beyond +-MATE_REPORT, in moves), time
// and nodes (of every thread): an "info" line in UCI mode, a table row of at most ten moves in
// console mode. k is the line's rank in a MultiPV report, printed as "multipv k" (a "k:"
// column at the console), or 0 for the one line of a search that looks for one. The moves are
// printed up to the first 0 and at most depth of them.
// The info line also carries what front ends show beside the line: the selective depth, the
// bound of a score from a failed aspiration window, the win, draw and loss chances when
// UCI_ShowWDL asks for them, the speed and the table's use; "pv" comes last, as clients read
// the rest of the line as its moves. The console's row stays as it was.
static void print_line(int depth, int k, int score, ReportBound bound, const int *moves,
                       int length) {
    uint32 elapsed = elapsed_ms();
    const uint64_t total = searched_nodes();
    int shown = depth;
    if (game_flags & UCI_MODE) {
        if (shown > length) shown = length;
        shown = moves_before_fifty_draw(moves, shown);
        int listed = 0;
        while (listed < shown && moves[listed]) listed++;
        if (repeats_last_report(depth, k, score, bound, total, moves, listed)) return;
        score = syzygy_report_score(score);
        const int mag = score < 0 ? -score : score;
        // a line the table cut short still stands on results searched to its depth
        std::printf("info depth %d seldepth %d ", depth, sel_depth > depth ? sel_depth : depth);
        if (k) std::printf("multipv %d ", k);
        if (mag <= MATE_REPORT) {
            std::printf("score cp %d ", score);
        } else {
            int n = mate_in_moves(mag);
            std::printf("score mate %d ", score > 0 ? n : -n);
        }
        if (bound != BOUND_EXACT) std::printf("%s ", bound == BOUND_LOWER ? "lowerbound" : "upperbound");
        if (play_options.show_wdl) {
            int wdl[3];
            wdl_of(score, know_stack[0].material, wdl);
            std::printf("wdl %d %d %d ", wdl[0], wdl[1], wdl[2]);
        }
        std::printf("time %u nodes %" PRIu64 " nps %" PRIu64 " hashfull %d ", elapsed, total,
                    speed(total, elapsed), hash_full());
        if (syzygy_options.path[0]) std::printf("tbhits %" PRIu64 " ", syzygy_hits.load());
        std::printf("pv ");
    } else {
        std::printf("%3d  %6d    %6u  %8" PRIu64 "    ", depth, score, elapsed, total);
        if (k) std::printf("%d: ", k);
        if (shown > 10) shown = 10;
        if (shown > length) shown = length;
    }
    for (int i = 0; i < shown && moves[i]; i++) std::printf("%s ", lan_move(moves[i]));
    std::printf("\n");
}

// The root line as update_pv last set it (root_pv_length moves of pv[0]), completed from
// the table, at depth idepth. A helper thread's root search prints nothing: the reports are
// the main thread's line.
int show_pv(int score, ReportBound bound) {
    if (thread_index != 0) return 0;
    root_pv_length = complete_line(pv[0], root_pv_length, idepth);
    print_line(idepth, 0, score, bound, pv[0], root_pv_length);
    return 0;
}

int show_line(const RootLine &line, int k) {
    print_line(line.depth, k, line.score, BOUND_EXACT, line.moves, line.length);
    return 0;
}

// The progress line of a long iteration, UCI mode only: nodes (of every thread), nodes per
// second, the table's use and the time, which front ends need to show the speed themselves.
int show_update() {
    uint32 elapsed = elapsed_ms();
    const uint64_t total = searched_nodes();
    if (!(game_flags & UCI_MODE)) return 0;
    if (syzygy_options.path[0])
        std::printf("info nodes %" PRIu64 " nps %" PRIu64 " hashfull %d tbhits %" PRIu64
                    " time %u\n", total, speed(total, elapsed), hash_full(), syzygy_hits.load(),
                    elapsed);
    else
        std::printf("info nodes %" PRIu64 " nps %" PRIu64 " hashfull %d time %u\n", total,
                    speed(total, elapsed), hash_full(), elapsed);
    return 0;
}

int show_current_move(int move, int number) {
    if (thread_index != 0 || !(game_flags & UCI_MODE)) return 0;
    std::printf("info depth %d currmove %s currmovenumber %d\n", idepth, lan_move(move), number);
    return 0;
}

// The summary after a search, console mode only: time, nodes and speed (of every thread) and
// the main thread's counters.
int show_search_stats() {
    if (game_flags & UCI_MODE) return 0;
    uint32 elapsed = elapsed_ms();
    const uint64_t total = searched_nodes();
    if (elapsed == 0) elapsed = 1;
    const SearchStats &s = search_stats;
    std::printf("Time: %u.%03u  Nodes: %" PRIu64 "  Nps: %" PRIu64 " \n", elapsed / 1000,
                elapsed % 1000, total, total / elapsed * 1000);
    std::printf("check %d  prom %d  p7 %d  single %d  mt %d  kt %d simple %d \n", s.check, s.prom,
                s.pawn7, s.single, s.mthreat, s.kt, s.simple);
    std::printf("max hist: %u  iid_cnt: %d\n", maxhist, s.iid_cnt);
    if (syzygy_options.path[0]) std::printf("tbhits: %" PRIu64 "\n", syzygy_hits.load());
    return 0;
}
