// SPDX-License-Identifier: GPL-3.0-or-later
// search_helpers.h -- set-up shared by the tests that run searches in-process.
#pragma once

#include <unistd.h>

#include "fixtures.h"

// The searches poll standard input every 8,192 nodes, and a closed input (or an empty file,
// which reads as closed) ends the process as the engine must. A pipe that nobody writes to
// keeps them searching undisturbed; the unit-test runner sets it up before the first test.
inline void hold_input() {
    static int held = 0;
    if (held) return;
    int p[2];
    if (pipe(p) == 0 && dup2(p[0], STDIN_FILENO) >= 0) held = 1;  // p[1] stays open
}

// Limits of a search to depth plies with the flags given and, when node_limit is not 0,
// that node limit; no clock bound. Passes the gate first, as the command interpreter does
// before every command: the helpers of a search before may still be unwinding.
inline void limit_search(int depth, int flags = 0, uint64_t node_limit = 0) {
    settle_helpers();
    SearchLimits limits;
    limits.max_search_depth = depth;
    limits.flags = flags;
    limits.node_limit = node_limit;
    set_search_limits(limits, gtime());
}

// Sets fen up as a node at ply at_ply, as a search reaches it: counters and tables reset
// (init_search), the ply's list at the bottom of the stack and its material total set, and
// the move into it not extended.
inline void prepare_node(const char *fen, int at_ply = 0) {
    setup_position(fen);
    init_search();
    ply = at_ply;
    know_stack[at_ply].ms = &move_stack[0];
    know_stack[at_ply].material = board_material();
    know_stack[at_ply].extend = 0;
}

// Plays moves (text) as the "position" command does, each at ply 0; ply is 0 afterwards.
inline void play(std::initializer_list<const char *> moves) {
    for (const char *text : moves) {
        ply = 0;
        know_stack[0].ms = &move_stack[0];
        int m = parse_move(text);
        ASSERT_NE(m, 0) << text;
        make_move(m);
    }
    ply = 0;
}
