// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of util.cpp: position texts and the hash key.
#include <cstring>
#include <initializer_list>
#include <string>

#include "fixtures.h"

namespace {

const char *START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The whole position as bytes, to prove a refused text changed nothing.
std::string snapshot() {
    std::string s(reinterpret_cast<const char *>(board.all_squares), 256);
    s.append(reinterpret_cast<const char *>(board.piece_list), sizeof board.piece_list);
    s.append(reinterpret_cast<const char *>(&board.castle), sizeof board.castle);
    int scalars[5] = { board.side, board.xside, board.enpassant, board.fifty, board.gameply };
    s.append(reinterpret_cast<const char *>(scalars), sizeof scalars);
    s.append(reinterpret_cast<const char *>(&board.hash), sizeof board.hash);
    return s;
}

}  // namespace

// ---- position texts -------------------------------------------------------------------------

TEST(SetPosition, StartPositionAndIgnoredMoveNumber) {
    setup_position(START);
    EXPECT_EQ(board.castle, 15u);
    EXPECT_EQ(board.enpassant, NO_SQUARE);
    EXPECT_EQ(board.side, WHITE);
    EXPECT_EQ(board.xside, BLACK);
    EXPECT_EQ(board.square[E1], make_code(WHITE, KING));
    EXPECT_EQ(board.square[D8], make_code(BLACK, QUEEN));
    EXPECT_EQ(board.square[E4], EMPTY);
    EXPECT_TRUE(board_is_consistent());
    std::string first = snapshot();
    setup_position(START_FEN);  // the same text ending "0 2"
    EXPECT_EQ(snapshot(), first);
}

TEST(SetPosition, ListsRunInReverseTextOrder) {
    setup_position(START);
    const int expected[] = { H2, G2, F2, E2, D2, C2, B2, A2 };
    int s = board.plist[LIST_HEAD | make_code(WHITE, PAWN)].n;
    for (int want : expected) {
        ASSERT_EQ(s, want);
        s = board.plist[s].n;
    }
    EXPECT_EQ(s, LIST_END);
    EXPECT_EQ(board.plist[LIST_HEAD | make_code(WHITE, KNIGHT)].n, G1);
    EXPECT_EQ(board.plist[G1].n, B1);
}

TEST(SetPosition, KeyOfTwoBareKings) {
    setup_position("8/8/8/8/8/8/8/K6k b - - 0 1");
    EXPECT_EQ(board.castle, 0u);
    EXPECT_EQ(board.hash, zobrist_board[6][A1] ^ zobrist_board[14][H1] ^ zobrist_castle[0] ^
                              zobrist_side[0]);
}

TEST(SetPosition, EnPassantFieldIsKeptButNotKeyed) {
    setup_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1");
    EXPECT_EQ(board.enpassant, 36);
    HashKey with_ep = board.hash;
    setup_position(START);
    EXPECT_EQ(board.hash, with_ep);
}

TEST(SetPosition, CastlingField) {
    struct Case { const char *fen; unsigned castle; } cases[] = {
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15 },
        { "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", CASTLE_WK | CASTLE_BQ },
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQ-k - 0 1", CASTLE_BK },   // '-' clears what came before
        { "r3k2r/8/8/8/8/8/8/R3K2R w -kq - 0 1", CASTLE_BK | CASTLE_BQ },
        { "r3k2r/8/8/8/8/8/8/R3K2R w xQ - 0 1", CASTLE_WQ },     // unknown letters are skipped
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        setup_position(c.fen);
        EXPECT_EQ(board.castle, c.castle);
        EXPECT_EQ(board.hash, gen_hashkey());
    }
}

TEST(SetPosition, BlanksSeparateRanksLikeSlashes) {
    setup_position("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b Kq - 0 1");
    std::string slashes = snapshot();
    setup_position("r3k2r pppppppp 8 8 8 8 PPPPPPPP R3K2R b Kq - 0 1");
    EXPECT_EQ(snapshot(), slashes);
}

TEST(SetPosition, MissingFieldsDefault) {
    for (const char *fen : { "8/8/8/8/8/8/8/K6k", "8/8/8/8/8/8/8/K6k ", "8/8/8/8/8/8/8/K6k b",
                             "8/8/8/8/8/8/8/K6k b K", "8/8/8/8/8/8/8/K6k b K e" }) {
        SCOPED_TRACE(fen);
        setup_position(fen);
        EXPECT_EQ(board.enpassant, NO_SQUARE);
        EXPECT_TRUE(board_is_consistent());
    }
    setup_position("8/8/8/8/8/8/8/K6k");
    EXPECT_EQ(board.side, WHITE);
    EXPECT_EQ(board.castle, 0u);
}

// The half-move clock is the field after the en-passant one; without a number it is 0, and a
// huge one is capped (every count from 100 on means the same).
TEST(SetPosition, HalfMoveClock) {
    struct Case {
        const char *fen;
        int fifty;
    };
    const Case cases[] = {
        { "8/8/8/8/8/8/8/K6k w - - 37 80", 37 },
        { "8/8/8/8/8/8/8/K6k b - - 0 1", 0 },
        { "8/8/8/8/8/8/8/K6k w - -", 0 },
        { "8/8/8/8/8/8/8/K6k w - - x 5", 0 },
        { "8/8/8/8/8/8/8/K6k w KQ e3 12 7", 12 },
        { "8/8/8/8/8/8/8/K6k w - - 99999999999 1", 10000 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        setup_position(c.fen);
        EXPECT_EQ(board.fifty, c.fifty);
        EXPECT_EQ(board.gameply, 0) << "the move number stays ignored";
    }
}

// A refused text prints "FEN error " and leaves the previous position, key and history alone.
TEST(SetPosition, RefusedTextsKeepThePreviousPosition) {
    const char *refused[] = {
        "rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // a foreign character
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // '9' is no square count
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN0 w KQkq - 0 1",  // nor is '0'
        "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", // nine squares on a rank
        "4k4/8/8/8/8/8/8/4K3 w - - 0 1",                             // 4 + 1 + 4 squares
        "k7/8/8/8/8/8/8/8 w - - 0 1",                                // no white king
        "kk6/8/8/8/8/8/8/K7 w - - 0 1",                              // two black kings
        "rnbqkbnr/pppppppp/8/8",                                     // ends inside the board
        "",                                                          // nothing at all
    };
    setup_position(START);
    std::string before = snapshot();
    for (const char *fen : refused) {
        SCOPED_TRACE(fen);
        testing::internal::CaptureStdout();
        EXPECT_EQ(set_position(fen), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "FEN error \n");
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(board_is_consistent());
    }
}

// ---- the side not to move in check ----------------------------------------------------------

// Its king could be taken, so the text is refused like any other bad position; the side to
// move may be in check.
TEST(SetPosition, RefusesTheSideNotToMoveInCheck) {
    setup_position(START);
    std::string before = snapshot();
    for (const char *fen : { "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "4k3/8/8/8/8/8/3p4/4K3 b - - 0 1",
                             "8/8/8/8/8/8/8/4Kk2 w - - 0 1" }) {
        SCOPED_TRACE(fen);
        testing::internal::CaptureStdout();
        EXPECT_EQ(set_position(fen), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "FEN error \n");
        EXPECT_EQ(snapshot(), before);
    }
    setup_position("4k3/8/8/8/8/8/8/4R1K1 b - - 0 1");
    EXPECT_EQ(in_check(BLACK), 1);
}

// ---- Chess960 castling fields ---------------------------------------------------------------

// X-FEN and Shredder-FEN read into the same rights, tied to the rooks they name; a layout
// with the king on e1/e8 and the rooks of its rights on the corners is the standard one.
TEST(SetPosition, Chess960CastlingFields) {
    struct Case {
        const char *fen;
        unsigned castle;
        int rooks[4];  // castle_rook by right, for the rights held
        int layout960;
    } cases[] = {
        { "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 15, { H1, F1, H8, F8 }, 1 },
        { "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", 15, { H1, F1, H8, F8 }, 1 },
        // an inner rook needs its letter in X-FEN; K still means the outermost one
        { "4k3/8/8/8/8/8/8/1R2K1RR w GQ - 0 1", CASTLE_WK | CASTLE_WQ, { G1, B1, 0, 0 }, 1 },
        { "4k3/8/8/8/8/8/8/1R2K1RR w KQ - 0 1", CASTLE_WK | CASTLE_WQ, { H1, B1, 0, 0 }, 1 },
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15, { H1, A1, H8, A8 }, 0 },
        { "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", 15, { H1, A1, H8, A8 }, 0 },
        { "r3k2r/8/8/8/8/8/8/R3K2R w Ah - 0 1", CASTLE_WQ | CASTLE_BK, { 0, A1, H8, 0 }, 0 },
        { "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0, { 0, 0, 0, 0 }, 0 },
        { "rk5r/8/8/8/8/8/8/RK5R b kq - 0 1", CASTLE_BK | CASTLE_BQ, { 0, 0, H8, A8 }, 1 },
    };
    set_chess960_mode(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        setup_position(c.fen);
        EXPECT_EQ(board.castle, c.castle);
        EXPECT_EQ(board.castle960, c.layout960);
        for (int r = 0; r < 4; r++) {
            if (!(c.castle & (1u << r))) continue;
            EXPECT_EQ(board.castle_rook[r], c.rooks[r]) << r;
        }
        EXPECT_TRUE(board_is_consistent());
    }
}

// A field that names a rook that is not there, a king off its first rank, two rooks for one
// side or a stray character is refused with its reason, and nothing changes.
TEST(SetPosition, Chess960RefusedCastlingFields) {
    struct Case { const char *fen, *why; } cases[] = {
        { "4k3/8/8/8/8/8/8/4K3 w K - 0 1", "the castling field names a rook that is not there" },
        { "4k3/8/8/8/8/8/8/R3K3 w K - 0 1", "the castling field names a rook that is not there" },
        { "4k3/8/8/8/8/8/8/R3K2R w C - 0 1", "the castling field names a rook that is not there" },
        { "4k3/8/8/8/8/8/8/R3K2r w H - 0 1", "the castling field names a rook that is not there" },
        { "4k3/8/8/8/8/8/4K3/R6R w K - 0 1", "castling needs the king on its first rank" },
        { "4k3/8/8/8/8/8/8/R3K1RR w HG - 0 1", "two castling rooks on one side of the king" },
        { "4k3/8/8/8/8/8/8/R3K2R w Kx - 0 1", "a castling letter is K, Q or a file A to H" },
    };
    set_chess960_mode(1);
    setup_position("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1");
    const std::string before = snapshot();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        testing::internal::CaptureStdout();
        EXPECT_EQ(set_position(c.fen), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("FEN error (") + c.why + ")\n");
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(board.castle_rook[0], H1);
    }
    // the standard reading of the same texts is as before: letters alone, unverified
    set_chess960_mode(0);
    setup_position("4k3/8/8/8/8/8/8/4K3 w K - 0 1");
    EXPECT_EQ(board.castle, CASTLE_WK);
    setup_position("4k3/8/8/8/8/8/8/R3K2R w HA - 0 1");
    EXPECT_EQ(board.castle, 0u);
}

// The key depends on the pieces and the rights only: both forms of a field, and two move
// orders to one position, give one key, the key of that position's own text.
TEST(SetPosition, Chess960KeysFollowPiecesAndRights) {
    set_chess960_mode(1);
    setup_position("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1");
    const HashKey shredder = board.hash;
    setup_position("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1");
    EXPECT_EQ(board.hash, shredder);
    auto play = [](std::initializer_list<const char *> moves) {
        setup_position("1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1");
        for (const char *text : moves) {
            know_stack[ply].ms = &move_stack[0];
            const int move = parse_move(text);
            EXPECT_NE(move, 0) << text;
            make_move(move);
            EXPECT_TRUE(board_is_consistent()) << text;
        }
        return board.hash;
    };
    // every rook out and back, in two orders: the rights go one by one
    const HashKey a = play({ "g1h1", "b8a8", "h1g1", "a8b8", "b1a1", "g8h8", "a1b1", "h8g8" });
    const HashKey b = play({ "b1a1", "g8h8", "a1b1", "h8g8", "g1h1", "b8a8", "h1g1", "a8b8" });
    setup_position("1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w - - 0 1");
    EXPECT_EQ(a, board.hash);
    EXPECT_EQ(b, board.hash);
    const HashKey c = play({ "e1g1", "e8b8" });  // both castle: the king takes its rook
    const HashKey d = play({ "e1b1", "e8g8" });
    setup_position("2kr2r1/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 w - - 0 1");
    EXPECT_EQ(c, board.hash);
    setup_position("1r3rk1/pppppppp/8/8/8/8/PPPPPPPP/2KR2R1 w - - 0 1");
    EXPECT_EQ(d, board.hash);
}

// ---- move notation --------------------------------------------------------------------------

TEST(LanMove, Texts) {
    struct Case { int move; const char *text; } cases[] = {
        { 0, "a1a1" },
        { mv(E2, E4, PAWN_MOVE), "e2e4" },
        { mv(E1, G1, CASTLE), "e1g1" },
        { mv(E8, C8, CASTLE), "e8c8" },
        { mv(E7, E8, PAWN_MOVE | PROMO_KNIGHT), "e7e8n" },
        { mv(E7, E8, PAWN_MOVE | PROMO_BISHOP), "e7e8b" },
        { mv(E7, E8, PAWN_MOVE | PROMO_ROOK), "e7e8r" },
        { mv(B2, A1, PAWN_MOVE | CAPTURE | PROMO_QUEEN), "b2a1q" },
        { mv(H8, A1), "h8a1" },
    };
    for (const Case &c : cases) EXPECT_STREQ(lan_move(c.move), c.text) << c.move;
}

TEST(ParseMove, StartPosition) {
    struct Case { const char *text; int move; } cases[] = {
        { "e2e4", mv(E2, E4, PAWN_MOVE) },
        { "g1f3", mv(G1, F3) },
        { "e2e4 e7e5", mv(E2, E4, PAWN_MOVE) },  // only the first move is read
        { "e2e4\r", mv(E2, E4, PAWN_MOVE) },
        { "E2E4", 0 },   // upper-case files are refused
        { "e2e5", 0 },   // not generated
        { "e2e4q", 0 },  // a promotion letter on a move that promotes nothing
        { "e2", 0 },
        { "", 0 },
        { "i2i4", 0 },
        { "e0e4", 0 },
        { "e7e5", 0 },   // a move of the side not to move
    };
    setup_position(START);
    for (const Case &c : cases) EXPECT_EQ(parse_move(c.text), c.move) << c.text;
}

TEST(ParseMove, PromotionsAndCastling) {
    setup_position("4k3/P7/8/8/8/8/8/R3K2R w K - 0 1");
    const int base = mv(A7, A8, PAWN_MOVE);
    EXPECT_EQ(parse_move("a7a8q"), base | PROMO_QUEEN);
    EXPECT_EQ(parse_move("a7a8Q"), base | PROMO_QUEEN);
    EXPECT_EQ(parse_move("a7a8n"), base | PROMO_KNIGHT);
    EXPECT_EQ(parse_move("a7a8B"), base | PROMO_BISHOP);
    EXPECT_EQ(parse_move("a7a8r e8e7"), base | PROMO_ROOK);
    EXPECT_EQ(parse_move("a7a8"), 0);  // a promotion must carry its letter
    EXPECT_EQ(parse_move("a7a8k"), 0);
    EXPECT_EQ(parse_move("e1g1"), mv(E1, G1, CASTLE));
    EXPECT_EQ(parse_move("e1c1"), 0);  // no queen-side right
    setup_position("4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1");
    EXPECT_EQ(parse_move("e1g1"), 0);  // not offered: g1 is occupied
}

// In Chess960 mode castling is the king taking its own rook, in the standard layout too; the
// king's two-square text is then no move. Standard mode reads a Chess960 layout's word as it is.
TEST(ParseMove, Chess960Castling) {
    set_chess960_mode(1);
    setup_position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(parse_move("e1h1"), mv(E1, G1, CASTLE));
    EXPECT_EQ(parse_move("e1a1"), mv(E1, C1, CASTLE));
    EXPECT_EQ(parse_move("e1g1"), 0);
    EXPECT_EQ(parse_move("e1c1"), 0);
    EXPECT_STREQ(lan_move(mv(E1, G1, CASTLE)), "e1h1");
    EXPECT_STREQ(lan_move(mv(E8, C8, CASTLE)), "e8a8");
    EXPECT_STREQ(lan_move(mv(E1, G1)), "e1g1");  // a king step stays what it is
    setup_position("1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1");
    EXPECT_EQ(parse_move("g1h1"), mv(G1, H1, CASTLE));
    EXPECT_EQ(parse_move("g1b1"), mv(G1, B1, CASTLE));
    EXPECT_EQ(parse_move("g1f1"), mv(G1, F1));
    EXPECT_STREQ(lan_move(mv(G1, B1, CASTLE)), "g1b1");
    set_chess960_mode(0);
    EXPECT_EQ(parse_move("g1h1"), mv(G1, H1, CASTLE));
    EXPECT_STREQ(lan_move(mv(G1, H1, CASTLE)), "g1h1");
    setup_position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(parse_move("e1h1"), 0);
    EXPECT_EQ(parse_move("e1g1"), mv(E1, G1, CASTLE));
}

// ---- repetition -----------------------------------------------------------------------------

TEST(Repetition, Window) {
    setup_position(START);
    const int nf3 = mv(G1, F3), nf6 = mv(G8, F6), ng1 = mv(F3, G1), ng8 = mv(F6, G8);
    for (int m : { nf3, nf6, ng1, ng8 }) {
        make_move(m);
        EXPECT_EQ(repetition(), 0) << lan_move(m);  // the set-up position is not in the history
    }
    make_move(nf3);
    EXPECT_EQ(repetition(), 1);  // the position after the first g1f3 is entry 1

    // a capture or pawn move empties the window
    setup_position("4k3/8/8/p7/8/8/8/R3K3 w - - 0 1");
    make_move(mv(A1, A2));
    make_move(mv(E8, E7));
    make_move(mv(A2, A1));
    make_move(mv(E7, E8));
    EXPECT_EQ(repetition(), 0);  // back at the set-up position
    make_move(mv(A1, A2));
    EXPECT_EQ(repetition(), 1);
    make_move(mv(E8, D7));
    make_move(mv(A2, A5, CAPTURE));
    EXPECT_EQ(repetition(), 0);
    EXPECT_EQ(board.fifty, 0);

    // a null move does not reset the counter, so the window reaches across it
    setup_position(START);
    make_move(nf3);
    make_move(nf6);
    make_null_move();
    make_move(ng8);
    EXPECT_EQ(repetition(), 0);
    make_null_move();
    EXPECT_EQ(repetition(), 1);  // knight on f3, black to move: entry 1 again
    ply = 0;

    // a clock from the position text longer than the history: the scan starts at entry 0
    setup_position("4k3/8/8/8/8/8/8/R3K3 w - - 90 1");
    EXPECT_EQ(repetition(), 0);
    for (int m : { mv(A1, A2), mv(E8, E7), mv(A2, A1), mv(E7, E8) }) {
        make_move(m);
        EXPECT_EQ(repetition(), 0);
    }
    make_move(mv(A1, A2));
    EXPECT_EQ(repetition(), 1);
    EXPECT_EQ(board.fifty, 95);
    ply = 0;
}
