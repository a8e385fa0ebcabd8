// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_move.cpp -- the move text reader. The first byte picks one of a few positions that
// offer every kind of move (castling both ways, en passant, promotions with and without a
// capture, check evasions), the rest is the move text. parse_move must name exactly the
// first generated move whose written form the text starts with, and the "move" command
// must make it when it is legal and refuse it, changing nothing, when it is not.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "fuzz_engine.h"
#include "support.h"

static const char *const positions[] = {
    START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",   // castling, pins
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",            // en passant
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",                                 // promotions
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
    "4k3/8/8/8/1b6/8/8/4K2R w K - 0 1",                                         // in check
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",                               // pinned pawns
};
constexpr int NUM_POSITIONS = sizeof positions / sizeof positions[0];

static char text[INPUT_SIZE];
static char line[INPUT_SIZE + 8];

static int is_promotion_letter(char c) {
    return c && std::strchr("nbrq", std::tolower(static_cast<unsigned char>(c))) != nullptr;
}

// 1 when the text starts with the written form of the generated move m: its four square
// characters, then its promotion letter in either case, or anything but a promotion letter.
static int names(const char *s, int m) {
    const char *written = lan_move(m);
    if (std::strncmp(s, written, 4) != 0) return 0;
    if (written[4]) return std::tolower(static_cast<unsigned char>(s[4])) == written[4];
    return !is_promotion_letter(s[4]);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool started;
    if (!started) {
        silent_input();
        started = true;
    }
    if (size == 0) return 0;
    fresh_engine();
    if (set_position(positions[data[0] % NUM_POSITIONS]) != 0) fuzz_failure("bad fixture", "");
    copy_line(text, sizeof text - 8, data + 1, size - 1);
    const char *s = text;
    while (*s && std::isspace(static_cast<unsigned char>(*s))) s++;  // as the interpreter does

    ply = 0;
    know_stack[0].ms = &move_stack[0];
    const int m = parse_move(s);
    const Move *first = know_stack[0].ms, *last = know_stack[1].ms;
    int expected = 0;
    for (const Move *g = first; g < last && !expected; g++)
        if (names(s, g->move)) expected = g->move;
    if (m != expected) fuzz_failure("parse_move named another move than the text", text);

    const std::vector<int> moves = root_legal_moves();
    const int legal = m && std::find(moves.begin(), moves.end(), m) != moves.end();
    const Board saved = board;
    std::snprintf(line, sizeof line, "move %s", text);
    uci_command(line);
    check_engine(text);
    if (board.gameply != saved.gameply + legal)
        fuzz_failure(legal ? "a legal move was refused" : "an illegal move was made", text);
    if (!legal) {
        if (std::memcmp(&board, &saved, sizeof board) != 0)
            fuzz_failure("a refused move changed the position", text);
        return 0;
    }
    if (move_hist[board.gameply].move != m) fuzz_failure("another move was made", text);
    std::snprintf(line, sizeof line, "undo");
    uci_command(line);
    check_engine(text);
    if (std::memcmp(board.all_squares, saved.all_squares, sizeof saved.all_squares) != 0 ||
        board.hash != saved.hash)
        fuzz_failure("undo did not restore the position", text);
    return 0;
}
