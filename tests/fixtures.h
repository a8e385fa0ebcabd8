// fixtures.h -- small helpers shared by the unit tests.
#pragma once

#include <gtest/gtest.h>

#include "quenox.h"

// Sets up a position text the engine must accept, with ply 0 and the move list at the
// bottom of the stack, as a console command sees them.
inline void setup_position(const char *fen) {
    ASSERT_EQ(set_position(fen), 0) << fen;
    ply = 0;
    know_stack[0].ms = &move_stack[0];
}

// The material total of the board (all pieces but the kings), as a search sets it for ply 0.
inline int board_material() {
    int m = 0;
    for (int s = 0; s < 128; s++)
        if (!(s & 0x88) && board.square[s] != EMPTY && (board.square[s] & 7) != KING)
            m += piece_value[board.square[s]];
    return m;
}
