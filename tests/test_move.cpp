// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of move.cpp: make and unmake, the null move, and a perft that checks every
// make/unmake pair on the way.
#include <string>
#include <vector>

#include "board_check.h"

namespace {

// The path of moves to the node where a perft found a fault, for the failure message.
std::vector<int> perft_path;
std::string fault;

std::string path_text() {
    std::string s;
    for (int m : perft_path) s += std::string(lan_move(m)) + " ";
    return s;
}

// Walks the legal tree checking every make/unmake pair: after each make the board is
// consistent (the incremental key equals the key from scratch), the material handed to the
// next ply equals the board's, gameply and ply rose by one and the history entry is the
// move's; after each take-back the position equals what it was (at the leaves also the list
// order, unless the move captured or promoted). Stops at the first fault, which it leaves in
// `fault`, with the path to it in perft_path.
struct RoundTrips {
    PositionImage before[MAX_PLY];  // the position before the node's next move, by depth to go

    bool node(int depth) {
        before[depth] = take_image();
        return true;
    }
    bool made(int move, bool, int depth) {
        const PositionImage &b = before[depth];
        perft_path.push_back(move);
        if (!board_is_consistent()) fault = "inconsistent after make";
        else if (know_stack[ply].material != board_material()) fault = "material after make";
        else if (board.gameply != b.gameply + 1 || ply != b.ply + 1)
            fault = "gameply or ply after make";
        else if (move_hist[board.gameply].move != move || move_hist[board.gameply].hash_key != board.hash)
            fault = "history entry after make";
        return fault.empty();
    }
    bool taken_back(int move, int depth) {
        // Below depth 1 a capture in the subtree may have reordered a list; at the leaves
        // only the move itself can have done so.
        const bool keeps_order = depth == 1 && !(move & (CAPTURE | PROMO_MASK));
        testing::AssertionResult same = same_position(before[depth], keeps_order);
        if (!same) {
            fault = std::string("after take-back: ") + same.message();
            return false;
        }
        perft_path.pop_back();
        before[depth] = take_image();  // the next move starts from the order this one left
        return true;
    }
};

}  // namespace

// The well-known leaf counts, with the round-trip checks at every node (a second or two in
// all, under the sanitizers too).
TEST(Perft, StandardPositionsWithRoundTripChecks) {
    for (const PerftCase &c : perft_cases) {
        for (int d = 1; d <= c.depths; d++) {
            SCOPED_TRACE(std::string(c.what) + ", depth " + std::to_string(d));
            setup_position(c.fen);
            know_stack[0].material = board_material();
            fault.clear();
            perft_path.clear();
            uint64_t leaves = walk_legal(d, RoundTrips{});
            ASSERT_EQ(fault, "") << "after " << path_text();
            EXPECT_EQ(leaves, c.leaves[d - 1]);
        }
    }
}

// ---- single moves ---------------------------------------------------------------------------

// The check finds each kind of damage and leaves the board as it found it: a wrong key is
// still the same wrong key after the check.
TEST(BoardIsConsistent, FindsEachDamageAndWritesNothing) {
    struct Case {
        const char *what;
        void (*damage)();
    };
    const Case cases[] = {
        { "key", [] { board.hash ^= 1; } },
        { "piece on no list", [] { board.square[E4] = make_code(WHITE, KNIGHT); } },
        { "listed piece gone", [] { board.square[B1] = EMPTY; } },
        { "guard cell", [] { board.square[I1] = EMPTY; } },
        { "margin cell", [] { board.all_squares[3] = EMPTY; } },
        { "side and xside", [] { board.xside = board.side; } },
        { "castle rights", [] { board.castle = 16; } },
        { "square set", [] { board.occupied[BLACK] ^= square_bit_tab[E4]; } },
        { "code's set", [] { board.piece_set[make_code(WHITE, PAWN)] ^= square_bit_tab[E2]; } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setup_position(START_FEN);
        ASSERT_TRUE(board_is_consistent());
        c.damage();
        const HashKey key = board.hash;
        EXPECT_FALSE(board_is_consistent());
        EXPECT_EQ(board.hash, key);
    }
    setup_position(START_FEN);
}

// The material total reads every piece but the kings off the squares.
TEST(BoardMaterial, CountsEveryPieceButTheKings) {
    setup_position(START_FEN);
    EXPECT_EQ(board_material(), START_MATERIAL);
    setup_position("4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1");
    EXPECT_EQ(board_material(), 2 * QUEEN_VALUE);
    setup_position("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(board_material(), 0);
}

TEST(MakeMove, DoublePushFromTheStart) {
    setup_position(START_FEN);
    const PositionImage before = take_image();
    const int e2e4 = mv(E2, E4, PAWN_MOVE);
    make_move(e2e4);
    EXPECT_EQ(board.enpassant, E3);
    EXPECT_EQ(board.fifty, 0);
    EXPECT_EQ(board.side, BLACK);
    EXPECT_EQ(board.xside, WHITE);
    EXPECT_EQ(board.hash, before.hash ^ zobrist_side[0] ^ zobrist_board[1][E2] ^ zobrist_board[1][E4]);
    EXPECT_EQ(ply, 1);
    EXPECT_EQ(board.gameply, 1);
    EXPECT_EQ(know_stack[0].move, e2e4);
    EXPECT_EQ(know_stack[0].undo.capture, EMPTY);
    unmake_move(e2e4);
    EXPECT_TRUE(same_position(before, true));
}

TEST(MakeMove, QuietKnightMoveCountsTowardsFifty) {
    setup_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1");
    const HashKey key = board.hash;
    make_move(mv(G1, F3));
    EXPECT_EQ(board.fifty, 1);
    EXPECT_EQ(board.enpassant, NO_SQUARE);  // any move clears the square
    EXPECT_EQ(board.castle, 15u);
    EXPECT_EQ(board.hash, key ^ zobrist_side[0] ^ zobrist_board[2][G1] ^ zobrist_board[2][F3]);
    make_move(mv(G8, F6));
    EXPECT_EQ(board.fifty, 2);
    make_move(mv(E2, E4, PAWN_MOVE));
    EXPECT_EQ(board.fifty, 0);
}

TEST(MakeMove, CastlingMovesTheRookAndTheKey) {
    struct Case { int move, rook_from, rook_to, rook; unsigned castle; } cases[] = {
        { mv(E1, G1, CASTLE), H1, F1, 4, CASTLE_BK | CASTLE_BQ },
        { mv(E1, C1, CASTLE), A1, D1, 4, CASTLE_BK | CASTLE_BQ },
        { mv(E8, G8, CASTLE), H8, F8, 12, CASTLE_WK | CASTLE_WQ },
        { mv(E8, C8, CASTLE), A8, D8, 12, CASTLE_WK | CASTLE_WQ },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.move);
        setup_position(c.rook == 4 ? "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"
                                   : "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
        const PositionImage before = take_image();
        const int king = c.rook == 4 ? 6 : 14;
        make_move(c.move);
        EXPECT_EQ(board.square[move_to(c.move)], king);
        EXPECT_EQ(board.square[c.rook_to], c.rook);
        EXPECT_EQ(board.square[c.rook_from], EMPTY);
        EXPECT_EQ(board.square[move_from(c.move)], EMPTY);
        EXPECT_EQ(board.castle, c.castle);
        EXPECT_EQ(board.hash, before.hash ^ zobrist_side[0] ^ zobrist_castle[15] ^
                                  zobrist_castle[c.castle] ^ zobrist_board[king][move_from(c.move)] ^
                                  zobrist_board[king][move_to(c.move)] ^
                                  zobrist_board[c.rook][c.rook_from] ^ zobrist_board[c.rook][c.rook_to]);
        EXPECT_TRUE(board_is_consistent());
        unmake_move(c.move);
        EXPECT_TRUE(same_position(before, true));
    }
}

// The squares decide which rights go, whatever piece moves or is taken; the king's start
// square clears its colour's rights only as a from-square.
TEST(MakeMove, CastleRightsFollowTheSquares) {
    struct Case { const char *fen; int move; unsigned castle; } cases[] = {
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", mv(A1, A5), 15 & ~CASTLE_WQ },
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", mv(H1, H8, CAPTURE), CASTLE_WQ | CASTLE_BQ },
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", mv(E1, E2), CASTLE_BK | CASTLE_BQ },
        { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", mv(E8, D8), CASTLE_WK | CASTLE_WQ },
        { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", mv(A8, A1, CAPTURE), CASTLE_WK | CASTLE_BK },
        { "r3k2r/6B1/8/8/8/8/8/R3K3 w KQkq - 0 1", mv(G7, H8, CAPTURE), 15 & ~CASTLE_BK },  // a bishop takes
        { "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", mv(A1, A5), 0 },
        { "4k3/8/8/8/8/8/8/R4K1R w KQ - 0 1", mv(F1, E1), CASTLE_WK | CASTLE_WQ },  // arriving on e1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        setup_position(c.fen);
        const PositionImage before = take_image();
        make_move(c.move);
        EXPECT_EQ(board.castle, c.castle);
        EXPECT_TRUE(board_is_consistent());  // the key took the rights change
        unmake_move(c.move);
        EXPECT_TRUE(same_position(before, !(c.move & CAPTURE)));
    }
}

TEST(MakeMove, EnPassantCaptureBothWays) {
    struct Case { const char *fen; int move, taken_sq, taken; } cases[] = {
        { "4k3/8/8/p2pP3/8/8/8/4K3 w - d6 0 1", mv(E5, D6, PAWN_MOVE | EN_PASSANT | CAPTURE), D5, 9 },
        { "4k3/8/8/8/3Pp2P/8/8/4K3 b - d3 0 1", mv(E4, D3, PAWN_MOVE | EN_PASSANT | CAPTURE), D4, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        setup_position(c.fen);
        know_stack[0].material = board_material();
        const PositionImage before = take_image();
        make_move(c.move);
        EXPECT_EQ(board.square[c.taken_sq], EMPTY);
        EXPECT_EQ(board.square[move_to(c.move)], c.taken ^ 8);
        EXPECT_EQ(list_order(c.taken).size(), 1u);  // the other pawn of that colour remains
        EXPECT_EQ(know_stack[0].undo.capture, c.taken);
        EXPECT_EQ(know_stack[1].material, know_stack[0].material - 100);
        EXPECT_TRUE(board_is_consistent());
        unmake_move(c.move);
        EXPECT_TRUE(same_position(before, false));
        EXPECT_EQ(list_order(c.taken).front(), c.taken_sq);  // back at the front of its list
    }
}

TEST(MakeMove, PromotionsAndTheirTakeBack) {
    setup_position("r3k3/1P6/8/8/8/8/P7/4K3 w - - 0 1");
    know_stack[0].material = board_material();
    const PositionImage before = take_image();
    const int m = mv(B7, A8, PAWN_MOVE | CAPTURE | PROMO_QUEEN);
    make_move(m);
    EXPECT_EQ(board.square[A8], 5);
    EXPECT_EQ(board.square[B7], EMPTY);
    EXPECT_EQ(know_stack[1].material, know_stack[0].material - 530 + 1050 - 100);
    EXPECT_EQ(list_order(make_code(WHITE, PAWN)), std::vector<int>{ A2 });
    EXPECT_EQ(list_order(make_code(BLACK, ROOK)), std::vector<int>{});
    EXPECT_TRUE(board_is_consistent());
    unmake_move(m);
    EXPECT_EQ(board.square[B7], 1);
    EXPECT_EQ(board.square[A8], 12);
    EXPECT_TRUE(same_position(before, false));
    // the pawn returns at the front of its list: the order after the take-back is b7, a2
    EXPECT_EQ(list_order(make_code(WHITE, PAWN)), (std::vector<int>{ B7, A2 }));

    for (int promo : { PROMO_KNIGHT, PROMO_BISHOP, PROMO_ROOK }) {
        SCOPED_TRACE(promo);
        make_move(mv(B7, B8, PAWN_MOVE | promo));
        EXPECT_EQ(board.square[B8], promoted[promo >> 16]);
        EXPECT_EQ(know_stack[1].material,
                  know_stack[0].material + piece_value[promoted[promo >> 16]] - 100);
        EXPECT_TRUE(board_is_consistent());
        unmake_move(mv(B7, B8, PAWN_MOVE | promo));
        EXPECT_TRUE(same_position(before, false));
    }
}

TEST(NullMove, PassesTheTurnAndComesBack) {
    setup_position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    know_stack[0].material = 1234;
    know_stack[1].ms = nullptr;
    const PositionImage before = take_image();
    make_null_move();
    EXPECT_EQ(board.side, WHITE);
    EXPECT_EQ(board.xside, BLACK);
    EXPECT_EQ(board.hash, before.hash ^ zobrist_side[0]);
    EXPECT_EQ(board.enpassant, NO_SQUARE);
    EXPECT_EQ(board.fifty, 1);
    EXPECT_EQ(board.gameply, 1);
    EXPECT_EQ(ply, 1);
    EXPECT_EQ(move_hist[1].move, 0);
    EXPECT_EQ(move_hist[1].hash_key, board.hash);
    EXPECT_EQ(know_stack[1].ms, know_stack[0].ms);
    EXPECT_EQ(know_stack[1].material, 1234);
    EXPECT_TRUE(board_is_consistent());
    unmake_null_move();
    EXPECT_TRUE(same_position(before, true));
}
