// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of attack.cpp: square attacks, the in-check test, the check prediction, the
// checkers' squares of find_checks, and the hanging-material measure.
#include <cstring>
#include <set>

#include "board_check.h"

TEST(ColorAttacksSquare, Cases) {
    struct Case { const char *fen; int color, sq, attacked; } cases[] = {
        { START_FEN, WHITE, E3, 1 },  // pawns d2 and f2
        { START_FEN, WHITE, E4, 0 },
        { START_FEN, BLACK, F6, 1 },
        { START_FEN, BLACK, E5, 0 },
        // a rook's line ends at the first piece of either colour
        { "4k3/8/8/8/R2p4/8/8/4K3 w - - 0 1", WHITE, C4, 1 },
        { "4k3/8/8/8/R2p4/8/8/4K3 w - - 0 1", WHITE, D4, 1 },
        { "4k3/8/8/8/R2p4/8/8/4K3 w - - 0 1", WHITE, E4, 0 },
        { "4k3/8/8/8/R2p4/8/8/4K3 w - - 0 1", WHITE, A8, 1 },
        { "4k3/8/8/8/R2N4/8/8/4K3 w - - 0 1", WHITE, E4, 0 },
        // a queen does not attack through a friendly piece, a bishop not through an enemy one
        { "4k3/8/8/8/8/8/1N6/Q3K3 w - - 0 1", WHITE, C3, 0 },
        { "4k3/8/8/8/8/8/1N6/Q3K3 w - - 0 1", WHITE, B2, 1 },
        { "4k3/8/8/8/8/2p5/8/B3K3 w - - 0 1", WHITE, C3, 1 },
        { "4k3/8/8/8/8/2p5/8/B3K3 w - - 0 1", WHITE, D4, 0 },
        // pawns take diagonally forward only
        { "4k3/8/8/8/4P3/8/8/K7 w - - 0 1", WHITE, D5, 1 },
        { "4k3/8/8/8/4P3/8/8/K7 w - - 0 1", WHITE, F5, 1 },
        { "4k3/8/8/8/4P3/8/8/K7 w - - 0 1", WHITE, E5, 0 },
        { "4k3/8/8/8/4P3/8/8/K7 w - - 0 1", WHITE, D3, 0 },
        { "4k3/8/8/4p3/8/8/8/K7 w - - 0 1", BLACK, D4, 1 },
        { "4k3/8/8/4p3/8/8/8/K7 w - - 0 1", BLACK, F4, 1 },
        { "4k3/8/8/4p3/8/8/8/K7 w - - 0 1", BLACK, D6, 0 },
        { "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", WHITE, A3, 1 },
        { "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", WHITE, C3, 1 },
        { "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", WHITE, B3, 0 },
        { "4k3/8/8/8/8/8/8/7K w - - 0 1", WHITE, A2, 0 },  // |h1 - a2| = 9: no king step
        { "4k3/8/8/8/8/8/8/7K w - - 0 1", WHITE, G2, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << " square " << c.sq);
        setup_position(c.fen);
        EXPECT_EQ(color_attacks_square(c.color, c.sq), c.attacked);
    }
}

TEST(InCheck, BothSides) {
    setup_position(START_FEN);
    EXPECT_EQ(in_check(WHITE), 0);
    EXPECT_EQ(in_check(BLACK), 0);
    setup_position("4k3/8/8/8/8/8/8/4K2r w - - 0 1");
    EXPECT_EQ(in_check(WHITE), 1);
    EXPECT_EQ(in_check(BLACK), 0);
    // adjacent kings, which no position text is allowed to give: each attacks the other
    place_pieces({ { make_code(WHITE, KING), E4 }, { make_code(BLACK, KING), F5 } }, WHITE);
    EXPECT_EQ(color_attacks_square(WHITE, F5), 1);
    EXPECT_EQ(color_attacks_square(BLACK, E4), 1);
    EXPECT_EQ(in_check(WHITE), 1);
    EXPECT_EQ(in_check(BLACK), 1);
    setup_position(START_FEN);
}

// The shortcut legality test after a move made out of check, against the full test.
TEST(ExposesOwnKing, Cases) {
    struct Case { const char *fen; const char *move; int exposed; } cases[] = {
        { "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "e2d3", 1 },   // pinned bishop leaves the file
        { "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2e5", 0 },   // pinned rook slides along it
        { "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2e7", 0 },   // and takes the pinner
        { "4k3/8/8/8/b7/8/2N5/4K3 w - - 0 1", "c2e3", 0 },    // a4 and e1 share no line
        { "4k3/8/8/8/8/2B5/3N4/4K3 w - - 0 1", "d2b3", 0 },   // the line ends on an own piece
        { "4k3/8/8/8/8/2b5/3N4/4K3 w - - 0 1", "d2b3", 1 },   // and on an enemy bishop
        { "4k3/8/8/8/8/2r5/3N4/4K3 w - - 0 1", "d2b3", 0 },   // a rook off its kind of line
        { "4k3/8/8/7b/8/8/4N3/3K4 w - - 0 1", "e2c3", 1 },    // diagonal opened by a knight
        { "4k3/8/8/K2pP2q/8/8/8/8 w - d6 0 1", "e5d6", 1 },   // en passant opens the rank
        { "4k3/5b2/8/3pP3/8/1K6/8/8 w - d6 0 1", "e5d6", 1 }, // or a line through d5 alone
        { "4k3/8/8/8/8/8/6p1/4K3 w - - 0 1", "e1f1", 1 },     // king steps into a pawn attack
        { "4k3/KP5r/8/8/8/8/8/8 w - - 0 1", "b7b8q", 1 },    // a promotion opens the rank
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << " " << c.move);
        setup_position(c.fen);
        ASSERT_EQ(in_check(board.side), 0);
        int move = parse_move(c.move);
        ASSERT_NE(move, 0);
        make_move(move);
        EXPECT_EQ(exposes_own_king(move), c.exposed);
        EXPECT_EQ(in_check(board.xside), c.exposed);
        unmake_move(move);
    }
}

// Every pseudo-legal move of every position reached out of check, in trees full of pins,
// castling, en passant and promotions, gets the full test's answer, both from the shortcut
// after the move, with and without the other colour's attack map for the king's steps, and
// (for moves of pieces other than the king, en passant aside) from the one asked before it.
// In check, the shortcut answers for the moves the evasion generator writes. Counts the
// moves the full test judged illegal and the evasions, so that the walk is seen to have met
// some.
struct ExposureCheck {
    int incheck[8];        // whether the node's side to move is in check, by depth to go
    int before[8];         // the answer asked before the move, -1 where it may not be asked
    uint8 their_map[8][256];  // the other colour's attack map at the node, from 64 below a1
    std::set<int> evasions[8];
    long illegal = 0, mismatches = 0, evasions_met = 0;

    bool node(int depth) {
        incheck[depth] = in_check(board.side);
        evaluate();
        std::memcpy(their_map[depth], attack_tab[board.xside] - 64, 256);
        evasions[depth].clear();
        if (incheck[depth]) {
            generate_evasions();
            for (const Move *m = know_stack[ply].ms; m < know_stack[ply + 1].ms; m++)
                evasions[depth].insert(m->move);
        }
        return true;
    }
    bool trying(int move, int depth) {
        const int king = king_square(board.side);
        const bool asked = !incheck[depth] && move_from(move) != king && !(move & EN_PASSANT);
        before[depth] = asked ? would_expose_own_king(move) : -1;
        return true;
    }
    bool made(int move, bool legal, int depth) {
        if (!incheck[depth] && exposes_own_king(move) != !legal) mismatches++;
        if (!incheck[depth] && exposes_own_king(move, their_map[depth] + 64) != !legal)
            mismatches++;
        if (evasions[depth].count(move)) {
            evasions_met++;
            if (exposes_own_king(move) != !legal) mismatches++;
        }
        if (before[depth] >= 0 && before[depth] != !legal) mismatches++;
        illegal += !legal;
        return true;
    }
};

TEST(ExposesOwnKing, AgreesWithFullTestOverTrees) {
    const char *fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    };
    for (const char *fen : fens) {
        SCOPED_TRACE(fen);
        setup_position(fen);
        ExposureCheck check;
        walk_legal(3, check);
        EXPECT_GT(check.illegal, 0);
        EXPECT_GT(check.evasions_met, 0);
        EXPECT_EQ(check.mismatches, 0);
    }
    setup_position(START_FEN);
}

// What the prediction reports, including the cases it knowingly reports as 0.
TEST(IsaCheck, Cases) {
    struct Case { const char *fen; int move, check; const char *why; } cases[] = {
        { "k7/6P1/8/8/8/8/8/4K3 w - - 0 1", mv(G7, G8, PAWN_MOVE | PROMO_ROOK), 1, "rook promotion" },
        { "k7/6P1/8/8/8/8/8/4K3 w - - 0 1", mv(G7, G8, PAWN_MOVE | PROMO_QUEEN), 1, "queen promotion" },
        { "k7/6P1/8/8/8/8/8/4K3 w - - 0 1", mv(G7, G8, PAWN_MOVE | PROMO_BISHOP), 0, "bishop promotion" },
        { "k7/6P1/8/8/8/8/8/4K3 w - - 0 1", mv(G7, G8, PAWN_MOVE | PROMO_KNIGHT), 0, "knight promotion" },
        { "8/1P6/8/8/8/8/8/1k2K3 w - - 0 1", mv(B7, B8, PAWN_MOVE | PROMO_QUEEN), 1, "from-square counts as empty" },
        { "k7/8/8/8/N7/8/8/R3K3 w - - 0 1", mv(A4, C5), 1, "discovered by a rook" },
        { "k7/8/8/8/N7/8/8/R3K3 w - - 0 1", mv(A4, B6), 1, "direct knight check" },
        { "7k/8/8/8/8/8/1N6/Q3K3 w - - 0 1", mv(B2, D3), 1, "discovered by a queen on the diagonal" },
        { "4k3/8/8/8/8/4P3/8/4R1K1 w - - 0 1", mv(E3, E4, PAWN_MOVE), 0, "the pawn still blocks" },
        { "5k2/8/8/8/8/8/8/4K2R w K - 0 1", mv(E1, G1, CASTLE), 0, "the castling rook is not seen" },
        { "8/8/3k4/8/4P3/8/8/4K3 w - - 0 1", mv(E4, E5, PAWN_MOVE), 1, "pawn check" },
        { "4k3/3p4/8/8/8/3B4/8/4K3 w - - 0 1", mv(D3, B5), 0, "the bishop's line is blocked" },
        { "4k3/8/8/8/8/3B4/8/4K3 w - - 0 1", mv(D3, B5), 1, "the bishop's line is open" },
        { "8/8/8/8/8/3k4/8/4K3 w - - 0 1", mv(E1, E2), 1, "a king next to the king" },
        { "8/8/8/8/8/3k4/8/4K3 w - - 0 1", mv(E1, F1), 0, "a king move away" },
        { "8/8/8/k2pP2R/8/8/8/4K3 w - d6 0 1", mv(E5, D6, PAWN_MOVE | EN_PASSANT | CAPTURE), 0,
          "discovered by the pawn taken en passant" },
        { "4K3/8/8/8/6n1/8/8/4k3 b - - 0 1", mv(G4, E5), 0, "black knight, no check" },
        { "4K3/8/8/8/6n1/8/8/4k3 b - - 0 1", mv(G4, F6), 1, "black knight check" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        setup_position(c.fen);
        EXPECT_EQ(isa_check(c.move), c.check);
    }
}

TEST(FindChecks, CheckersAndAnswerSquares) {
    struct Case { const char *fen; int checkers; std::set<int> marked; } cases[] = {
        { START_FEN, 0, {} },
        { "4k3/8/3N4/8/8/8/8/4R1K1 b - - 0 1", 2, { D6, E7, E6, E5, E4, E3, E2, E1 } },  // knight and rook
        { "8/8/8/8/8/5p2/4K3/7k w - - 0 1", 1, { F3 } },            // a pawn: only its square
        { "4k3/3P4/8/8/8/8/8/4K3 b - - 0 1", 1, { D7 } },           // a white pawn
        { "4k3/8/8/b7/8/8/8/4K3 w - - 0 1", 1, { A5, B4, C3, D2 } },  // a bishop and its line
        { "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", 1, { D2 } },           // an adjacent queen
        { "4k3/8/8/8/8/8/8/r3K2q w - - 0 1", 2, { A1, B1, C1, D1, F1, G1, H1 } },
        { "4k3/8/8/8/8/8/8/r2NK3 w - - 0 1", 0, {} },               // a blocked line
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        setup_position(c.fen);
        check_set = ~uint64_t{0};  // stale marks must go
        EXPECT_EQ(find_checks(), c.checkers);
        std::set<int> marked;
        for (int s = 0; s < 128; s++)
            if (check_set & square_bit_tab[s]) marked.insert(s);
        EXPECT_EQ(marked, c.marked);
    }
}

// ---- hanging material ----------------------------------------------------------------------

TEST(HungValue, MaterialEnPrise) {
    struct Row { const char *fen; int side; int value; const char *what; };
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
        know_stack[0].material = board_material();
        evaluate();
        EXPECT_EQ(hung_value(r.side), r.value);
    }
}

// Builds with asserts: every reader of the latest evaluation's maps refuses maps of another
// ply (a child search evaluated deeper, the node did not point them back) or of another
// position (set up, or moved to, without an evaluation).
TEST(AttackMapsDeathTest, ReadersRefuseMapsOfAnotherPlyOrPosition) {
    const char *fen = "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1";
    const int pxn = mv(E4, D5, CAPTURE | PAWN_MOVE);
    setup_position(fen);
    evaluate();
    EXPECT_EQ(quicksee(pxn), 3) << "the maps of this ply and this position";

    ply = 1;  // a child evaluates at the next ply and the node reads on without pointing back
    evaluate();
    ply = 0;
    EXPECT_DEBUG_DEATH(quicksee(pxn), "attack_maps_are_current");
    EXPECT_DEBUG_DEATH(hung_value(WHITE), "attack_maps_are_current");
    point_attack_maps();
    EXPECT_EQ(quicksee(pxn), 3);

    setup_position("4k3/8/8/3n4/4P3/8/8/3K4 w - - 0 1");  // another position, not evaluated
    EXPECT_DEBUG_DEATH(hung_value(WHITE), "attack_maps_are_current");
    EXPECT_DEBUG_DEATH(generate_evasions(), "attack_maps_are_current");
}
