// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of genmoves.cpp: what the three generators write, and in which order (move
// ordering breaks ties by list position, and the searches count the evasions).
#include <algorithm>
#include <string>
#include <vector>

#include "board_check.h"

namespace {

std::vector<std::string> texts(const std::vector<int> &moves) {
    std::vector<std::string> v;
    for (int m : moves) v.push_back(lan_move(m));
    return v;
}

std::vector<int> moves_from(const std::vector<int> &moves, int from) {
    std::vector<int> v;
    for (int m : moves)
        if (move_from(m) == from) v.push_back(m);
    return v;
}

std::vector<int> castlings(const std::vector<int> &moves) {
    std::vector<int> v;
    for (int m : moves)
        if (m & CASTLE) v.push_back(m);
    return v;
}

constexpr int CAP = CAPTURE;
constexpr int PAWN_CAP = PAWN_MOVE | CAPTURE;
constexpr int EP = PAWN_MOVE | EN_PASSANT | CAPTURE;

}  // namespace

TEST(GenerateMoves, StartPositionOrder) {
    setup_position(START_FEN);
    const std::vector<int> moves = all_moves();
    const std::vector<std::string> expected = {
        "h2h3", "h2h4", "g2g3", "g2g4", "f2f3", "f2f4", "e2e3", "e2e4", "d2d3", "d2d4",
        "c2c3", "c2c4", "b2b3", "b2b4", "a2a3", "a2a4", "g1f3", "g1h3", "b1a3", "b1c3",
    };
    EXPECT_EQ(texts(moves), expected);
    for (size_t i = 0; i < moves.size(); i++)
        EXPECT_EQ(moves[i] & ~MOVE_KEY_MASK, i < 16 ? PAWN_MOVE : 0) << expected[i];

    EXPECT_EQ(all_captures(), std::vector<int>{});
    EXPECT_EQ(know_stack[1].ms, know_stack[0].ms);
}

// A generator appends from know_stack[ply].ms, stores the end into the next record and leaves
// the score fields alone.
TEST(GenerateMoves, ListBookkeepingAtADeeperPly) {
    setup_position(START_FEN);
    ply = 3;
    know_stack[3].ms = &move_stack[100];
    for (int i = 0; i < 140; i++) move_stack[i].score = -7;
    generate_moves();
    EXPECT_EQ(know_stack[4].ms, &move_stack[120]);
    EXPECT_EQ(move_stack[100].move, mv(H2, H3, PAWN_MOVE));
    for (int i = 0; i < 140; i++) ASSERT_EQ(move_stack[i].score, -7);
    generate_captures();
    EXPECT_EQ(know_stack[4].ms, &move_stack[100]);
    ply = 0;
}

// King first, then the capture promotions onto a8 and the push promotions onto b8, each in
// the order queen, knight, rook, bishop; the capture generator keeps only the queens.
TEST(GenerateMoves, PromotionOrder) {
    setup_position("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(all_moves(), (std::vector<int>{
        mv(E1, D1), mv(E1, F1), mv(E1, E2), mv(E1, D2), mv(E1, F2),
        mv(B7, A8, 0x580000), mv(B7, A8, 0x510000), mv(B7, A8, 0x540000), mv(B7, A8, 0x520000),
        mv(B7, B8, 0x480000), mv(B7, B8, 0x410000), mv(B7, B8, 0x440000), mv(B7, B8, 0x420000),
    }));
    EXPECT_EQ(all_captures(), (std::vector<int>{ mv(B7, A8, 0x580000), mv(B7, B8, 0x480000) }));

    setup_position("4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1");  // the same for black, onto the first rank
    std::vector<int> pawn = moves_from(all_moves(), B2);
    EXPECT_EQ(pawn, (std::vector<int>{
        mv(B2, A1, 0x580000), mv(B2, A1, 0x510000), mv(B2, A1, 0x540000), mv(B2, A1, 0x520000),
        mv(B2, B1, 0x480000), mv(B2, B1, 0x410000), mv(B2, B1, 0x440000), mv(B2, B1, 0x420000),
    }));
}

TEST(GenerateMoves, PawnPushes) {
    struct Case { const char *fen; int from; std::vector<int> moves, captures; } cases[] = {
        { "1n2k3/1P6/8/8/8/8/8/4K3 w - - 0 1", B7, {}, {} },  // blocked on the seventh rank
        { "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", E2, { mv(E2, E3, PAWN_MOVE), mv(E2, E4, PAWN_MOVE) }, {} },
        { "4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", E2, {}, {} },  // a blocked push rules out the double
        { "4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", E2, { mv(E2, E3, PAWN_MOVE) }, {} },
        { "4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", E3, { mv(E3, E4, PAWN_MOVE) }, {} },  // no double off rank 2
        { "4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", E7, { mv(E7, E6, PAWN_MOVE), mv(E7, E5, PAWN_MOVE) }, {} },
        // captures toward the a-file first (black: e7d6 before e7f6), then the pushes
        { "4k3/4p3/3N1N2/8/8/8/8/4K3 b - - 0 1", E7,
          { mv(E7, D6, PAWN_CAP), mv(E7, F6, PAWN_CAP), mv(E7, E6, PAWN_MOVE), mv(E7, E5, PAWN_MOVE) },
          { mv(E7, D6, PAWN_CAP), mv(E7, F6, PAWN_CAP) } },
        // own pieces and the board edge are never targets
        { "4k3/8/8/8/8/1N6/P7/4K3 w - - 0 1", A2, { mv(A2, A3, PAWN_MOVE), mv(A2, A4, PAWN_MOVE) }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        setup_position(c.fen);
        EXPECT_EQ(moves_from(all_moves(), c.from), c.moves);
        EXPECT_EQ(moves_from(all_captures(), c.from), c.captures);
    }
}

// The en-passant capture is written only onto an empty square of the rank a double step
// passes with the enemy pawn behind it; other fields are kept but produce no capture.
TEST(GenerateMoves, EnPassantOnlyOnASoundField) {
    struct Case { const char *fen; int from; std::vector<int> pawn; } cases[] = {
        { "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", E5, { mv(E5, D6, EP), mv(E5, E6, PAWN_MOVE) } },
        { "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", E5, { mv(E5, E6, PAWN_MOVE) } },
        { "4k3/8/8/4Pp2/8/8/8/4K3 w - f6 0 1", E5, { mv(E5, F6, EP), mv(E5, E6, PAWN_MOVE) } },
        { "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", E4, { mv(E4, D3, EP), mv(E4, E3, PAWN_MOVE) } },
        // the start position with e3 and White to move: the wrong rank
        { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1", D2,
          { mv(D2, D3, PAWN_MOVE), mv(D2, D4, PAWN_MOVE) } },
        // a square off the board that a capture step reaches
        { "4k3/8/8/7P/8/8/8/4K3 w - i6 0 1", H5, { mv(H5, H6, PAWN_MOVE) } },
        // an occupied square: the ordinary capture, no en-passant one
        { "4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", E5, { mv(E5, D6, PAWN_CAP), mv(E5, E6, PAWN_MOVE) } },
        // no pawn behind the square, or a piece that is no pawn
        { "4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", E5, { mv(E5, E6, PAWN_MOVE) } },
        { "4k3/8/8/3nP3/8/8/8/4K3 w - d6 0 1", E5, { mv(E5, E6, PAWN_MOVE) } },
        // a sixth-rank field with Black to move: taking there would remove nothing from d7
        { "4k3/4p3/8/3P4/8/8/8/4K3 b - d6 0 1", E7, { mv(E7, E6, PAWN_MOVE), mv(E7, E5, PAWN_MOVE) } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        setup_position(c.fen);
        const std::vector<int> pawn = moves_from(all_moves(), c.from);
        EXPECT_EQ(pawn, c.pawn);
        std::vector<int> captured;
        for (int m : pawn)
            if (m & CAPTURE) captured.push_back(m);
        EXPECT_EQ(moves_from(all_captures(), c.from), captured);
    }
}

// Castling needs the right, the king on its square and the rook on its corner, the squares
// between empty, and the king's square and the square it crosses unattacked; the square it
// lands on is left to the legality test. King side comes first.
TEST(GenerateMoves, CastlingConditions) {
    const int WK = mv(E1, G1, CASTLE), WQ = mv(E1, C1, CASTLE);
    const int BK = mv(E8, G8, CASTLE), BQ = mv(E8, C8, CASTLE);
    struct Case { const char *fen; std::vector<int> castles; } cases[] = {
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", { WK, WQ } },
        { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", { BK, BQ } },
        { "r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", {} },            // only the mover's rights count
        { "r3k2r/8/8/8/8/8/8/R3K2R w Q - 0 1", { WQ } },
        { "r3k2r/8/8/4r3/8/8/8/R3K2R w KQkq - 0 1", {} },        // in check: neither
        { "r3k2r/8/8/5r2/8/8/8/R3K2R w KQkq - 0 1", { WQ } },    // f1 attacked
        { "r3k2r/8/8/6r1/8/8/8/R3K2R w KQkq - 0 1", { WK, WQ } },  // only g1 attacked
        { "r3k2r/8/8/3r4/8/8/8/R3K2R w KQkq - 0 1", { WK } },    // d1 attacked
        { "r3k2r/8/8/1r6/8/8/8/R3K2R w KQkq - 0 1", { WK, WQ } },  // b1 attacked: allowed
        { "r3k2r/8/8/2r5/8/8/8/R3K2R w KQkq - 0 1", { WK, WQ } },  // c1 attacked: the landing square
        { "r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq - 0 1", {} },        // b1 and g1 occupied
        { "r3k2r/8/8/8/8/8/8/R2QKB1R w KQkq - 0 1", {} },        // d1 and f1 occupied
        { "r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", { WQ } },       // the h1 rook has gone
        { "r3k2r/8/8/8/8/8/8/R3K2n w KQkq - 0 1", { WQ } },      // not a white rook on h1
        { "r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", {} },          // the king has left e1
        { "4k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", { BK } },       // the a8 rook has gone
        { "r3k2r/8/8/8/8/8/8/4K3 b KQkq - 0 1", { BK, BQ } },
        { "r3k2r/8/8/8/8/8/8/1R2K2R b KQkq - 0 1", { BK, BQ } },  // b8 attacked: allowed
        { "r3k2r/8/8/8/8/8/8/3RK2R b KQkq - 0 1", { BK } },      // d8 attacked
        { "r3k2r/8/8/8/8/8/8/5RKR b kq - 0 1", { BQ } },         // f8 attacked
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        setup_position(c.fen);
        const unsigned rights = board.castle;
        EXPECT_EQ(castlings(all_moves()), c.castles);
        EXPECT_EQ(board.castle, rights);  // the rights themselves stay as set
        EXPECT_EQ(castlings(all_captures()), std::vector<int>{});
    }
}

// Pseudo-legal: a pinned piece moves, the king steps onto attacked squares, a side in check
// gets all its moves.
TEST(GenerateMoves, PseudoLegalMovesAreWritten) {
    setup_position("3rk3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");
    const std::vector<int> moves = all_moves();
    EXPECT_EQ(texts(moves_from(moves, E1)), (std::vector<std::string>{ "e1d1", "e1f1", "e1d2", "e1f2" }));
    EXPECT_EQ(texts(moves_from(moves, E2)),
              (std::vector<std::string>{ "e2c3", "e2d4", "e2f4", "e2g3", "e2g1", "e2c1" }));

    setup_position("4k3/8/8/8/8/8/3q4/R3K2R w KQ - 0 1");  // in check by the queen
    EXPECT_EQ(moves_from(all_moves(), A1).size(), 10u);
    EXPECT_EQ(castlings(all_moves()), std::vector<int>{});
}

// Slider order: directions in table order, nearer squares first, a capture ending the ray.
TEST(GenerateMoves, SliderOrder) {
    setup_position("4k3/8/8/8/1p6/8/8/Q3K3 w - - 0 1");
    EXPECT_EQ(texts(moves_from(all_moves(), A1)),
              (std::vector<std::string>{ "a1b1", "a1c1", "a1d1", "a1a2", "a1a3", "a1a4", "a1a5",
                                         "a1a6", "a1a7", "a1a8", "a1b2", "a1c3", "a1d4", "a1e5",
                                         "a1f6", "a1g7", "a1h8" }));
    setup_position("4k3/8/8/8/8/2p5/8/B3K3 w - - 0 1");
    EXPECT_EQ(moves_from(all_moves(), A1), (std::vector<int>{ mv(A1, B2), mv(A1, C3, CAP) }));
    setup_position("4k3/8/8/8/8/8/8/R2PK3 w - - 0 1");
    EXPECT_EQ(texts(moves_from(all_moves(), A1)),
              (std::vector<std::string>{ "a1b1", "a1c1", "a1a2", "a1a3", "a1a4", "a1a5", "a1a6",
                                         "a1a7", "a1a8" }));
}

// The capture generator: king, knights, bishops, rooks, queens, then pawns; each word equal
// to the one the full generator writes.
TEST(GenerateCaptures, OrderAndWords) {
    setup_position("r6r/3p2P1/8/1B1p3k/2P5/8/4n3/R2QK1N1 w - - 0 1");
    const std::vector<int> captures = all_captures();
    EXPECT_EQ(captures, (std::vector<int>{
        mv(E1, E2, CAP), mv(G1, E2, CAP), mv(B5, D7, CAP), mv(A1, A8, CAP), mv(D1, D5, CAP),
        mv(D1, E2, CAP), mv(C4, D5, PAWN_CAP), mv(G7, H8, PAWN_CAP | PROMO_QUEEN),
        mv(G7, G8, PAWN_MOVE | PROMO_QUEEN),
    }));
    const std::vector<int> moves = all_moves();
    for (int m : captures)
        EXPECT_NE(std::find(moves.begin(), moves.end(), m), moves.end()) << lan_move(m);
    int all_caps = 0;
    for (int m : moves) all_caps += (m & CAPTURE) && !(m & (PROMO_MASK & ~PROMO_QUEEN));
    EXPECT_EQ(all_caps, 8);  // every capture but the minor promotions is in the capture list
}

// ---- check evasions ------------------------------------------------------------------------

namespace {

// The evasion list of the position, as move texts separated by blanks.
std::string evasions_of(const char *fen, int *legal) {
    setup_position(fen);
    know_stack[0].material = board_material();
    evaluate();
    generate_evasions();
    std::string text;
    *legal = 0;
    for (Move *m = know_stack[0].ms; m < know_stack[1].ms; m++) {
        if (!text.empty()) text += ' ';
        text += lan_move(m->move);
        make_move(m->move);
        if (!in_check(board.xside)) ++*legal;
        unmake_move(m->move);
    }
    return text;
}

int word_of(const char *fen, int index) {
    int legal;
    evasions_of(fen, &legal);
    return know_stack[0].ms[index].move;
}

}  // namespace

TEST(Evasions, ListsInOrder) {
    struct Row { const char *fen; const char *moves; int legal; const char *what; };
    const Row rows[] = {
        { "k3r3/8/8/8/8/3n4/8/4K3 w - - 0 1", "e1d1 e1f1 e1d2", 3,
          "double check by knight and rook: king steps only" },
        { "3R4/k7/8/8/8/6N1/8/1K5r w - - 0 1", "b1a1 b1b2 b1a2 b1c2 g3h1 g3f1 d8d1", 6,
          "distant rook on the rank: captures, interpositions, and the step away along it" },
        { "7k/8/8/3pP3/4K3/8/8/8 w - d6 0 1", "e4d4 e4f4 e4e3 e4d5 e4f5 e4f3 e4d3 e5d6", 8,
          "a double-stepped pawn checks: en passant takes it" },
        { "K6r/6P1/8/8/8/8/8/k7 w - - 0 1",
          "a8a7 a8b7 g7h8q g7h8n g7h8r g7h8b g7g8q g7g8n g7g8r g7g8b", 10,
          "rook on the back rank: capture promotions, then push promotions" },
        { "4k3/8/8/b7/8/8/1P6/4K3 w - - 0 1", "e1d1 e1f1 e1e2 e1f2 b2b4", 5,
          "the double step blocks where the single step does not" },
        { "3R4/8/k7/8/8/3n4/8/2N1KB2 w - - 0 1", "e1d1 e1e2 e1d2 c1d3 f1d3 d8d3", 6,
          "knight check: nothing interposes" },
        { "k7/8/8/8/8/8/5PPP/r5K1 w - - 0 1", "g1h1", 0,
          "back-rank mate: the one step along the rook's line fails" },
        { "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e1d1 e1f1 e1e2 e1d2 e1f2 e5d6", 6,
          "not in check: free king steps and en passant" },
        { "4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", "e1d1 e1f1 e1e2 e1d2 e1f2", 5,
          "an en-passant field with no pawn behind it is ignored" },
        { "4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", "e1d1 e1f1 e1e2 e1d2 e1f2", 5,
          "an occupied en-passant square is ignored" },
        { "4k3/8/8/8/3p4/8/2P5/4K3 w - d3 0 1", "e1d1 e1f1 e1e2 e1d2 e1f2", 5,
          "an en-passant field on the wrong rank for the side to move is ignored" },
        { "4k3/8/8/8/2Pp4/8/8/3QK3 b - c3 0 1", "e8d8 e8f8 e8e7 e8f7 e8d7 d4c3", 6,
          "black: en passant on the third rank" },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        int legal;
        EXPECT_EQ(evasions_of(r.fen, &legal), r.moves);
        EXPECT_EQ(legal, r.legal);
    }
}

TEST(Evasions, MoveWordsCarryTheirFlags) {
    EXPECT_EQ(word_of("7k/8/8/3pP3/4K3/8/8/8 w - d6 0 1", 3), mv(E4, D5, CAPTURE));
    EXPECT_EQ(word_of("7k/8/8/3pP3/4K3/8/8/8 w - d6 0 1", 7), mv(E5, D6, 0x700000));
    const char *promo = "K6r/6P1/8/8/8/8/8/k7 w - - 0 1";
    const int expected[] = { 0x580000, 0x510000, 0x540000, 0x520000,
                             0x480000, 0x410000, 0x440000, 0x420000 };
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(word_of(promo, 2 + i), mv(G7, i < 4 ? H8 : G8, expected[i])) << i;
    EXPECT_EQ(word_of("4k3/8/8/b7/8/8/1P6/4K3 w - - 0 1", 4), mv(B2, B4, PAWN_MOVE));
}
