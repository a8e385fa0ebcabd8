// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of the engine's perft: the cumulative count of legal move sequences on the
// well-known positions, which walks the evasion generator whenever a side is in check.
#include <cstring>
#include <string>

#include "fixtures.h"

namespace {

uint64_t run_perft(int depth) {
    ply = 0;
    nodes = 0;
    perft(depth);
    return nodes;
}

}  // namespace

TEST(Perft, CumulativeCountsOnTheStandardPositions) {
    for (const PerftCase &r : perft_cases) {
        SCOPED_TRACE(r.what);
        setup_position(r.fen);
        const HashKey key = board.hash;
        uint8 squares[256];
        std::memcpy(squares, board.all_squares, sizeof squares);
        uint64_t cumulative = 0;
        for (int d = 1; d <= r.depths; d++) {
            cumulative += r.leaves[d - 1];
            EXPECT_EQ(run_perft(d), cumulative) << r.fen << " depth " << d;
        }
        EXPECT_EQ(ply, 0);
        EXPECT_EQ(board.hash, key) << r.fen;
        EXPECT_EQ(std::memcmp(squares, board.all_squares, sizeof squares), 0) << r.fen;
    }
}

TEST(Perft, DepthZeroCountsNothing) {
    setup_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(run_perft(0), 0u);
}

// A mated side has no legal move even though the evasion list is not empty.
TEST(Perft, MateAndStalemateCountNothing) {
    setup_position("k7/8/8/8/8/8/5PPP/r5K1 w - - 0 1");
    EXPECT_EQ(run_perft(3), 0u);
    setup_position("k7/8/1Q6/8/8/8/8/7K b - - 0 1");
    EXPECT_EQ(run_perft(3), 0u);
}
