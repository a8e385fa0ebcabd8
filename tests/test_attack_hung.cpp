// Unit tests of the hanging-material measure of attack.cpp.
#include "fixtures.h"

// hung_value reads the attack maps that the latest evaluate() left for this ply and position, so
// each row must be evaluated before it is asked.
TEST(HungValue, MaterialEnPrise) {
    struct Row { const char *fen; int side; int value; const char *what; };
    // An undefended piece counts in full, a defended one its value less its attacker's, with
    // nothing below zero: 1000 - 100 = 900 for the queen, 500 - 300 = 200 for the rook, 0 for the
    // pawn facing a rook.
    const Row rows[] = {
        { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", WHITE, 0, "start, white" },
        { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", BLACK, 0, "start, black" },
        { "4k3/8/4p3/3N4/8/8/8/4K3 w - - 0 1", WHITE, 300,
          "an undefended knight attacked by a pawn" },
        { "k3r3/8/8/8/4P3/3P4/8/6K1 w - - 0 1", WHITE, 0,
          "a pawn attacked by a rook and defended by a pawn" },
        { "4k3/8/8/4p3/3Q4/2P5/8/4K3 w - - 0 1", WHITE, 900,
          "a defended queen attacked by a pawn: the pawn is lost in return" },
        { "4k3/8/8/4p3/3Q4/8/8/4K3 w - - 0 1", WHITE, 1000, "an undefended queen attacked by a pawn" },
        { "4k3/8/8/5n2/3R4/2P5/8/4K3 w - - 0 1", WHITE, 200,
          "a rook attacked by a knight and defended by a pawn" },
        { "4k3/8/8/4p3/3N1N2/8/8/4K3 w - - 0 1", WHITE, 600,
          "a fork: both knights count, though only one can be taken" },
        { "4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", WHITE, 0, "the king in check does not count" },
        { "4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", BLACK, 100, "but it attacks like any piece" },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        setup_position(r.fen);
        // Set before evaluate(), which weighs opening against endgame scores by this total.
        know_stack[0].material = board_material();
        evaluate();
        EXPECT_EQ(hung_value(r.side), r.value);
    }
}
