// Unit tests of init.cpp and of the piece-list edits: the empty board and its guard cells.
#include "fixtures.h"

TEST(InitBoard, GuardCellsAndEmptyLists) {
    init_board();
    for (int s = 0; s < 128; s++)
        if (!(s & 0x88)) EXPECT_EQ(board.square[s], EMPTY) << s;
    for (int s : { -64, -1, 8, 15, 120, 127, 128, 191 }) EXPECT_EQ(board.square[s], OFFBOARD) << s;
    for (int code = 0; code < 16; code++)
        EXPECT_EQ(board.plist[LIST_HEAD | code].n, LIST_END) << code;
    EXPECT_EQ(board.enpassant, 192);
    EXPECT_EQ(board.hash, 0u);
    setup_position(START_FEN);
}

// Every step of the largest piece (a knight's 33) from any board square lands in the array.
TEST(InitBoard, KnightStepsStayInsideTheCells) {
    init_board();
    for (int s = 0; s < 128; s++) {
        if (s & 0x88) continue;
        for (const int *v = knight_move_vec; *v; v++) {
            int t = s + *v;
            ASSERT_GE(t, -64);
            ASSERT_LT(t, 192);
            int c = board.square[t];
            EXPECT_TRUE(c == EMPTY ? on_board(t) : c == OFFBOARD) << s << " " << *v;
        }
    }
    setup_position(START_FEN);
}

TEST(PieceLists, InsertRemoveRelocate) {
    init_board();
    const int wp = make_code(WHITE, PAWN), wk = make_code(WHITE, KING);
    plist_insert(wp, A2);
    plist_insert(wp, H2);
    EXPECT_EQ(board.plist[LIST_HEAD | wp].n, H2);
    EXPECT_EQ(board.plist[H2].n, A2);
    EXPECT_EQ(board.plist[A2].n, LIST_END);
    plist_remove(H2);
    EXPECT_EQ(board.plist[LIST_HEAD | wp].n, A2);
    EXPECT_EQ(board.plist[A2].p, 0xB1);
    EXPECT_EQ(board.plist[H2].n, 0);
    EXPECT_EQ(board.plist[H2].p, 0);
    plist_insert(wk, E1);
    plist_relocate(E1, G1);
    EXPECT_EQ(board.plist[0xB6].n, 6);
    EXPECT_EQ(board.plist[E1].n, 0);
    EXPECT_EQ(board.plist[E1].p, 0);
    setup_position(START_FEN);
}

TEST(InitVars, StartValues) {
    init_vars();
    EXPECT_EQ(ply, 0);
    EXPECT_EQ(game_flags, 0);
    EXPECT_EQ(max_search_depth, 50);
    EXPECT_EQ(know_stack[0].ms, &move_stack[0]);
    EXPECT_EQ(know_stack[1].ms, &move_stack[0]);
}
