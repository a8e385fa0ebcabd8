// SPDX-License-Identifier: GPL-3.0-or-later
// io.cpp -- the line reader, the non-blocking input test, and the console printouts of the
// board and the piece lists (the search reports live here too).
//
// Standard input is read through one buffer of the engine's own rather than stdio's, so
// that is_input sees lines the reader has already pulled in but not yet handed out. The
// system calls under both live in the platform layer (platform_*.cpp).

#include <cassert>
#include <cinttypes>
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

// Milliseconds since the search started, as the reports count them.
static uint32 elapsed_ms() {
    return clock_span(search_limits.start_time, gtime());
}

// Prints a root line with its depth, score (a mate when beyond +-MATE_REPORT, in moves), time
// and nodes (of every thread): an "info" line in UCI mode, a table row of at most ten moves in
// console mode. k is the line's rank in a MultiPV report, printed as "multipv k" (a "k:"
// column at the console), or 0 for the one line of a search that looks for one. The moves are
// printed up to the first 0 and at most depth of them.
static void print_line(int depth, int k, int score, const int *moves, int length) {
    uint32 elapsed = elapsed_ms();
    const uint64_t total = searched_nodes();
    int shown = depth;
    if (game_flags & UCI_MODE) {
        int mag = score < 0 ? -score : score;
        std::printf("info depth %d ", depth);
        if (k) std::printf("multipv %d ", k);
        if (mag <= MATE_REPORT) {
            std::printf("score cp %d time %u nodes %" PRIu64 " pv ", score, elapsed, total);
        } else {
            int n = mate_in_moves(mag);
            std::printf("score mate %d time %u nodes %" PRIu64 " pv ", score > 0 ? n : -n, elapsed,
                        total);
        }
    } else {
        std::printf("%3d  %6d    %6u  %8" PRIu64 "    ", depth, score, elapsed, total);
        if (k) std::printf("%d: ", k);
        if (shown > 10) shown = 10;
    }
    if (shown > length) shown = length;
    for (int i = 0; i < shown && moves[i]; i++) std::printf("%s ", lan_move(moves[i]));
    std::printf("\n");
}

// The root line as update_pv last set it (root_pv_length moves of pv[0]), completed from
// the table, at depth idepth. A helper thread's root search prints nothing: the reports are
// the main thread's line.
int show_pv(int score) {
    if (thread_index != 0) return 0;
    root_pv_length = complete_line(pv[0], root_pv_length, idepth);
    print_line(idepth, 0, score, pv[0], root_pv_length);
    return 0;
}

int show_line(const RootLine &line, int k) {
    print_line(line.depth, k, line.score, line.moves, line.length);
    return 0;
}

// The progress line of a long iteration, UCI mode only: nodes (of every thread) and nodes
// per second.
int show_update() {
    uint32 elapsed = elapsed_ms();
    const uint64_t total = searched_nodes();
    if (elapsed == 0) elapsed = 1;
    if (game_flags & UCI_MODE)
        std::printf("info nodes %" PRIu64 " nps %" PRIu64 "\n", total, total / elapsed * 1000);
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
    return 0;
}
