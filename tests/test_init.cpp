// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of init.cpp and of the piece-list edits: the empty board and its guard cells.
#include <cstdio>

#include "fixtures.h"

TEST(InitBoard, GuardCellsAndEmptyLists) {
    init_board();
    for (int s = 0; s < 128; s++)
        if (!(s & 0x88)) {
            EXPECT_EQ(board.square[s], EMPTY) << s;
        }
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
    plist_remove(H2, wp);
    EXPECT_EQ(board.plist[LIST_HEAD | wp].n, A2);
    EXPECT_EQ(board.plist[A2].p, 0xB1);
    EXPECT_EQ(board.plist[H2].n, 0);
    EXPECT_EQ(board.plist[H2].p, 0);
    plist_insert(wk, E1);
    plist_relocate(E1, G1, wk);
    EXPECT_EQ(board.plist[0xB6].n, 6);
    EXPECT_EQ(board.plist[E1].n, 0);
    EXPECT_EQ(board.plist[E1].p, 0);
    setup_position(START_FEN);
}

TEST(InitVars, StartValues) {
    init_vars();
    EXPECT_EQ(ply, 0);
    EXPECT_EQ(game_flags, 0);
    EXPECT_EQ(know_stack[0].ms, &move_stack[0]);
    EXPECT_EQ(know_stack[1].ms, &move_stack[0]);
}

// Whatever a session leaves behind (options, a clock, a game, a search that was stopped by
// its node limit, the table's entries, killers, history, cached evaluations),
// the reset brings back the state a fresh process starts in: the same search visits the
// same nodes, and nothing of the old session shows.
TEST(ResetEngine, LeavesNothingOfWhatRanBefore) {
    testing::internal::CaptureStdout();
    const uint64_t fresh = signature_nodes(4);
    for (const char *command :
         { "uci", "setoption name Move Overhead value 100", "position startpos moves e2e4 e7e5",
           "go movestogo 5 wtime 1000 btime 1000 depth 2", "go nodes 10000" }) {
        char line[128];
        std::snprintf(line, sizeof line, "%s", command);
        uci_command(line);
    }
    ASSERT_EQ(stop_search, 1) << "the node limit stopped the last search";
    reset_engine();
    const uint64_t again = signature_nodes(4);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(again, fresh);

    reset_engine();
    EXPECT_EQ(game_flags, 0);
    EXPECT_EQ(stop_search, 0);
    EXPECT_EQ(search_flags, 0);
    EXPECT_EQ(search_limits.node_limit, 0u);
    EXPECT_EQ(search_limits.max_search_depth, MAX_SEARCH_DEPTH);
    EXPECT_EQ(kept_clock, 0);
    EXPECT_EQ(play_options.move_overhead, 0);
    EXPECT_EQ(board.gameply, 0);
    EXPECT_EQ(ply, 0);
    const HashKey key = board.hash;
    set_position(START_FEN);
    EXPECT_EQ(board.hash, key);
}

// ---- attack geometry ------------------------------------------------------------------------

TEST(Geometry, Distance) {
    struct Case { int diff, dist; } cases[] = {
        { 0, 0 }, { 1, 1 }, { 15, 1 }, { 16, 1 }, { 17, 1 }, { 14, 2 }, { 18, 2 }, { 31, 2 },
        { 32, 2 }, { 33, 2 }, { 34, 2 }, { 9, 7 }, { 119, 7 }, { 7, 7 }, { 112, 7 },
    };
    for (const Case &c : cases) EXPECT_EQ(distance[c.diff], c.dist) << c.diff;
    EXPECT_EQ(max_dist(A1, H8), 7);
    EXPECT_EQ(max_dist(A2, H1), 7);
    EXPECT_EQ(min_dist(A1, C7), 2);
    EXPECT_EQ(min_dist(E4, E8), 0);
    EXPECT_EQ(diag_dist(A1, C7), 4);
    EXPECT_EQ(diag_dist(B2, G7), 0);
    EXPECT_EQ(diag_dist(H1, A1), 7);
}

TEST(Geometry, AttackOpportunity) {
    struct Case { int diff, type, vector; } cases[] = {
        { 0, 0, 0 },
        { 1, 112, -1 }, { -1, 112, 1 },      // rook, queen, king
        { 16, 112, -16 }, { -16, 112, 16 },
        { 15, 106, -15 }, { 17, 106, -17 },  // white pawn, bishop, queen, king
        { -15, 105, 15 }, { -17, 105, 17 },  // black pawn, bishop, queen, king
        { 14, 4, 0 }, { 31, 4, 0 }, { 33, 4, 0 }, { 18, 4, 0 }, { -14, 4, 0 }, { -33, 4, 0 },
        { 7, 48, -1 }, { 32, 48, -16 }, { -112, 48, 16 },
        { 34, 40, -17 }, { 119, 40, -17 }, { -105, 40, 15 },
        { 9, 0, 0 },                         // a2 against h1: no common line
        { 8, 48, -1 }, { -8, 48, 1 },        // only off-board starts reach these
    };
    for (const Case &c : cases) {
        EXPECT_EQ(attack_opportunity[c.diff].type, c.type) << c.diff;
        EXPECT_EQ(attack_opportunity[c.diff].vector, c.vector) << c.diff;
    }
    EXPECT_EQ(attack_opportunity, &attack_opportunity_[128]);
    EXPECT_NE(threattype[1] & attack_opportunity[15].type, 0);  // a white pawn attacks upwards
    EXPECT_EQ(threattype[9] & attack_opportunity[15].type, 0);
    EXPECT_NE(threattype[9] & attack_opportunity[-17].type, 0);
}

// For every pair of board squares the table agrees with a direct computation.
TEST(Geometry, AttackOpportunityAgreesWithTheBoard) {
    for (int t = 0; t < 128; t++) {
        if (t & 0x88) continue;
        for (int f = 0; f < 128; f++) {
            if ((f & 0x88) || f == t) continue;
            int dr = (t >> 4) - (f >> 4), df = (t & 15) - (f & 15);
            int adr = dr < 0 ? -dr : dr, adf = df < 0 ? -df : df;
            int type = 0, vector = 0;
            if (adr == adf || dr == 0 || df == 0) {
                type |= (adr == adf) ? 40 : 48;
                vector = -((dr > 0) - (dr < 0)) * 16 - ((df > 0) - (df < 0));
            }
            if (adr * adf == 2) type |= 4;
            if (adr <= 1 && adf <= 1) type |= 64;
            if (adf == 1 && dr == 1) type |= 2;
            if (adf == 1 && dr == -1) type |= 1;
            const Attack a = attack_opportunity[t - f];
            ASSERT_EQ(a.type, type) << t << " " << f;
            ASSERT_EQ(a.vector, vector) << t << " " << f;
        }
    }
}
