// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of data.cpp: the initialised tables and the fixed Zobrist keys.
#include <set>

#include "fixtures.h"

TEST(Zobrist, UsedKeysAreNonZeroAndDistinct) {
    std::set<HashKey> seen;
    size_t used = 0;
    for (int code = 1; code <= 14; code++) {
        // Skips codes 7 and 8; the other 12 codes on 64 squares give 768 keys.
        if ((code & 7) == 0 || (code & 7) == 7) continue;
        for (int s = 0; s < 128; s++) {
            // Rows are 16 cells wide, so bit 3 or bit 7 marks a cell off the board: 7 is h1, 8 is
            // no square.
            if (s & 0x88) continue;
            EXPECT_NE(zobrist_board[code][s], 0u);
            seen.insert(zobrist_board[code][s]);
            used++;
        }
    }
    for (HashKey k : zobrist_castle) {
        EXPECT_NE(k, 0u);
        seen.insert(k);
        used++;
    }
    EXPECT_NE(zobrist_side[0], 0u);
    seen.insert(zobrist_side[0]);
    used++;
    // The set holds equal keys once, so a repeat within or between the tables leaves it smaller
    // than the count.
    EXPECT_EQ(seen.size(), used);
}

TEST(Tables, PieceCodes) {
    EXPECT_EQ(piece_value[EMPTY], 0);
    EXPECT_EQ(piece_value[14], 10000);
    EXPECT_EQ(piece_value[make_code(BLACK, QUEEN)], 1050);
    EXPECT_EQ(piece_symbol[make_code(WHITE, KNIGHT)], 'N');
    EXPECT_EQ(piece_symbol[make_code(BLACK, KING)], 'k');
    EXPECT_EQ(piece_symbol[8], '\0');
    // Indexed by one-bit values, 1, 2, 4 and 8, not by piece codes.
    EXPECT_EQ(promoted[1], KNIGHT);
    EXPECT_EQ(promoted[2], BISHOP);
    EXPECT_EQ(promoted[4], ROOK);
    EXPECT_EQ(promoted[8], QUEEN);
    EXPECT_EQ(see_value[make_code(BLACK, QUEEN)], 10);
    EXPECT_EQ(see_value[EMPTY], 0);
}
