// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of move.cpp: make and unmake, the null move, and a perft that checks every
// make/unmake pair on the way.
#include <fstream>
#include <sstream>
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

// ---- Chess960 perft ------------------------------------------------------------------------

namespace {

// A row of the Chess960 reference table (tests/data/chess960_perft.txt, made by
// tools/chess960_perft.py from another engine's counts): "start" rows are the 960 start
// positions by their number, "game" rows positions from random Chess960 games.
struct Chess960Row {
    std::string kind, fen;
    int number;
    std::vector<uint64_t> leaves;  // at depths 1, 2, ...
};

std::vector<Chess960Row> chess960_table() {
    std::vector<Chess960Row> rows;
    std::ifstream in(std::string(QUENOX_SOURCE_DIR) + "/tests/data/chess960_perft.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t bar1 = line.find('|'), bar2 = line.find('|', bar1 + 1);
        Chess960Row row;
        std::istringstream head(line.substr(0, bar1)), counts(line.substr(bar2 + 1));
        head >> row.kind >> row.number;
        row.fen = line.substr(bar1 + 2, bar2 - bar1 - 3);
        for (uint64_t n; counts >> n;) row.leaves.push_back(n);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// A sample of the table, with the round-trip checks at every node: a few start positions and
// every twentieth game position, to depth 3.
TEST(Perft, Chess960SampleWithRoundTripChecks) {
    const std::vector<Chess960Row> rows = chess960_table();
    ASSERT_EQ(rows.size(), 1200u);
    set_chess960_mode(1);
    for (const Chess960Row &r : rows) {
        if (r.kind == "start" ? r.number % 160 != 0 && r.number != 518 : r.number % 20 != 0)
            continue;
        for (int d = 1; d <= 3; d++) {
            SCOPED_TRACE(r.kind + " " + std::to_string(r.number) + ": " + r.fen + ", depth " +
                         std::to_string(d));
            setup_position(r.fen.c_str());
            know_stack[0].material = board_material();
            fault.clear();
            perft_path.clear();
            uint64_t leaves = walk_legal(d, RoundTrips{});
            ASSERT_EQ(fault, "") << "after " << path_text();
            EXPECT_EQ(leaves, r.leaves[d - 1]);
        }
    }
}

// Every start position to depth 4 with the engine's own perft (evasions included): the
// leaves at depth 4 are the paths of depth 4 less those of depth 3. In eight shards of 120
// positions, which the suite runs side by side (all 960 take ten seconds in one).
class Chess960StartPositions : public testing::TestWithParam<int> {};
constexpr int CHESS960_SHARDS = 8;

TEST_P(Chess960StartPositions, PerftToDepth4) {
    set_chess960_mode(1);
    int checked = 0;
    for (const Chess960Row &r : chess960_table()) {
        if (r.kind != "start" || r.number % CHESS960_SHARDS != GetParam()) continue;
        setup_position(r.fen.c_str());
        uint64_t paths[5] = {};
        for (int d = 3; d <= 4; d++) {
            nodes = 0;
            perft(d);
            paths[d] = nodes;
        }
        EXPECT_EQ(paths[4] - paths[3], r.leaves[3]) << r.number << ": " << r.fen;
        EXPECT_EQ(paths[3], r.leaves[0] + r.leaves[1] + r.leaves[2]) << r.number << ": " << r.fen;
        checked++;
    }
    EXPECT_EQ(checked, 960 / CHESS960_SHARDS);
}
INSTANTIATE_TEST_SUITE_P(Perft, Chess960StartPositions, testing::Range(0, CHESS960_SHARDS));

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

// The castlings that standard chess never shows, as the generator offers them, made and taken
// back: where the king and the rook land, the rights and the key, and whether the move is
// legal once made. Not offered: a square of the king's or the rook's way taken by a third
// piece (the other castling rook too), a king in check or crossing an attacked square.
TEST(MakeMove, Chess960Castlings) {
    struct Case {
        const char *fen, *text;
        int offered, king_to, rook_to, legal;
    } cases[] = {
        { "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "g1h1", 1, G1, F1, 1 },  // only the rook moves
        { "4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1", 1, G1, F1, 1 },        // only the king moves
        { "4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", 1, G1, F1, 1 },        // they swap
        { "4k3/8/8/8/8/8/8/1KR5 w C - 0 1", "b1c1", 1, G1, F1, 1 },        // the rook on the king's way
        { "4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", 1, C1, D1, 1 },         // queen side, king to the right
        { "4k3/8/8/8/8/8/8/R5K1 w A - 0 1", "g1a1", 1, C1, D1, 1 },
        { "rk6/8/8/8/8/8/8/4K3 b a - 0 1", "b8a8", 1, C8, D8, 1 },
        { "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "g1b1", 1, C1, D1, 1 },
        { "4k3/8/8/8/8/8/8/RKR5 w CA - 0 1", "b1c1", 1, G1, F1, 1 },
        { "4k3/8/8/8/8/8/8/RKR5 w CA - 0 1", "b1a1", 0, 0, 0, 0 },         // the other rook on c1
        { "4k3/8/8/8/8/8/8/1K3BR1 w G - 0 1", "b1g1", 0, 0, 0, 0 },        // a bishop on the way
        { "4k3/8/8/8/8/8/8/RN1K4 w A - 0 1", "d1a1", 0, 0, 0, 0 },         // a knight on the rook's way
        { "4kr2/8/8/8/8/8/8/1KR5 w C - 0 1", "b1c1", 0, 0, 0, 0 },         // f1 attacked
        { "1r2k3/8/8/8/8/8/8/1K5R w H - 0 1", "b1h1", 0, 0, 0, 0 },        // in check
        { "k7/8/8/8/8/8/8/qRK5 w B - 0 1", "c1b1", 1, C1, D1, 0 },         // the rook shielded c1
    };
    set_chess960_mode(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.text);
        setup_position(c.fen);
        const int move = parse_move(c.text);
        ASSERT_EQ(move != 0, c.offered != 0);
        if (!move) continue;
        EXPECT_EQ(move & ~MOVE_KEY_MASK, CASTLE);
        const PositionImage before = take_image();
        const int colour = board.side, kf = move_from(move), rf = move_to(move);
        make_move(move);
        EXPECT_EQ(board.square[c.king_to], make_code(colour, KING));
        EXPECT_EQ(board.square[c.rook_to], make_code(colour, ROOK));
        for (int s : { kf, rf })
            if (s != c.king_to && s != c.rook_to) {
                EXPECT_EQ(board.square[s], EMPTY);
            }
        EXPECT_EQ(board.castle & (colour == WHITE ? 3u : 12u), 0u);
        EXPECT_TRUE(board_is_consistent());  // the key moved both pieces
        EXPECT_EQ(!in_check(board.xside), c.legal != 0);
        unmake_move(move);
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
