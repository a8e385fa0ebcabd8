// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_fen.cpp -- the position text reader, in standard and in Chess960 mode. A refused text
// must leave the previous position exactly as it was; an accepted one must give a sound
// position that every routine behind the reader can work on: the three generators, making
// and taking back each move, the exchange evaluation, the hanging-material measure, perft and
// a short search.

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_engine.h"
#include "support.h"

static char text[INPUT_SIZE];
static Board before;

// Makes and takes back every move of the list just generated at ply 0; each step must keep
// the position sound, and taking back must restore the squares and every scalar field.
static void make_and_take_back(const char *what) {
    const Move *end = know_stack[1].ms;
    for (const Move *m = know_stack[0].ms; m < end; m++) {
        const Board saved = board;
        make_move(m->move);
        // a pseudo-legal move may leave the mover's king attacked: only the position is checked
        if (!board_is_consistent()) fuzz_failure("making a move corrupted the position", what);
        unmake_move(m->move);
        if (std::memcmp(board.all_squares, saved.all_squares, sizeof saved.all_squares) != 0 ||
            board.hash != saved.hash || board.castle != saved.castle ||
            board.enpassant != saved.enpassant || board.fifty != saved.fifty ||
            board.side != saved.side || board.gameply != saved.gameply)
            fuzz_failure("taking back a move did not restore the position", what);
        check_engine(what);
    }
}


// One reading of the text, in standard or in Chess960 mode (whose castling fields name rooks
// and whose castlings are made by other rules).
static int read_and_play(const uint8_t *data, size_t size, int chess960) {
    fresh_engine();
    set_chess960_mode(chess960);
    copy_line(text, sizeof text, data, size);
    before = board;
    if (set_position(text) != 0) {
        if (std::memcmp(&board, &before, sizeof board) != 0)
            fuzz_failure("a refused position text changed the position", text);
        return 0;
    }
    check_engine(text);

    ply = 0;
    know_stack[0].ms = &move_stack[0];
    evaluate();  // the evasion generator and the exchange evaluation read the attack maps
    if (in_check(board.side)) generate_evasions();
    else generate_moves();
    make_and_take_back(text);
    generate_moves();
    make_and_take_back(text);
    evaluate();
    generate_captures();
    for (const Move *m = know_stack[0].ms; m < know_stack[1].ms; m++) quicksee(m->move);
    make_and_take_back(text);
    hung_value(board.side);

    nodes = 0;
    perft(3);
    check_engine(text);

    SearchLimits limits;
    limits.max_search_depth = 3;
    set_search_limits(limits, gtime());
    think();
    check_engine(text);
    const std::vector<int> legal = root_legal_moves();
    if (pv[0][0] && std::find(legal.begin(), legal.end(), pv[0][0]) == legal.end())
        fuzz_failure("the search chose an illegal move", text);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool started;
    if (!started) {
        silent_input();
        started = true;
    }
    read_and_play(data, size, 0);
    read_and_play(data, size, 1);
    return 0;
}
