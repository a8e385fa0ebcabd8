// Unit tests of util.cpp: position texts and the hash key.
#include <cstring>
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
        HashKey key = board.hash;
        gen_hashkey();
        EXPECT_EQ(board.hash, key);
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
