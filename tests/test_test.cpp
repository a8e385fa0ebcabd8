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
    struct Row { const char *fen; int depths; uint64_t leaves[4]; };
    const Row rows[] = {
        { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4,
          { 20, 400, 8902, 197281 } },
        { "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3,
          { 48, 2039, 97862 } },
        { "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, { 14, 191, 2812, 43238 } },
        { "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3,
          { 6, 264, 9467 } },
        { "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, { 44, 1486, 62379 } },
        { "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3,
          { 46, 2079, 89890 } },
    };
    for (const Row &r : rows) {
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
