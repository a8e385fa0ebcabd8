// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of see.cpp: the attack-set tables, quickswap and its table, quicksee on the attack
// maps of real positions, and the board-walking see with its attacker lists.
#include <string>
#include <vector>

#include "fixtures.h"

namespace {

int square_of(const char *name) { return (name[1] - '1') * 16 + (name[0] - 'a'); }

// A capture move word from its text; quicksee and see read only the two squares.
int capture(const char *text, int flags = CAPTURE) {
    return mv(square_of(text), square_of(text + 2), flags);
}

// The position with its attack maps built, as every reader of the maps needs it.
void setup_evaluated(const char *fen) {
    setup_position(fen);
    know_stack[0].material = board_material();
    evaluate();
}

}  // namespace

// ---- the attack-set tables and quickswap ----------------------------------------------------

TEST(AttackSets, CheapestAttackerAndWhatRemains) {
    struct Row { int set, cheapest, removed; const char *what; };
    const Row rows[] = {
        { 0x09, 1, 0x00, "one pawn: nothing remains" },
        { 0x1A, 1, 0x11, "pawn and minor: the minor remains" },
        { 0x1B, 1, 0x1A, "three attackers, two kinds: a pawn or minor may repeat" },
        { 0x21, 5, 0x00, "one rook" },
        { 0x62, 5, 0x41, "rook and queen: the queen remains" },
        { 0xC2, 10, 0x81, "queen and king: the king remains" },
        { 0x81, 100, 0x00, "the king alone" },
        { 0xFF, 1, 0xFE, "every kind, seven attackers" },
        { 0x03, 10, 0x02, "count without kinds (a carried count): valued as a queen" },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(smallest_attacker[r.set], r.cheapest);
        EXPECT_EQ(smallest_removed[r.set], r.removed);
    }
}

TEST(Quickswap, GainOfTheColourToCapture) {
    struct Row { int mine, theirs, v, gain; const char *what; };
    const Row rows[] = {
        { 0x09, 0x00, 1, 1, "an undefended pawn is won" },
        { 0x00, 0x09, 1, 0, "nothing attacks: nothing is won" },
        { 0x09, 0x09, 3, 2, "pawn takes a knight, pawn takes back" },
        { 0x41, 0x09, 1, 0, "queen would take a pawn defended by a pawn: not made" },
        { 0x11, 0x09, 5, 2, "minor takes a rook defended by a pawn" },
        { 0x21, 0x41, 5, 0, "rook takes a rook the queen defends: an even trade gains nothing" },
        { 0x81, 0x09, 3, 0, "the king may not take a defended piece" },
        { 0x81, 0x00, 3, 3, "the king takes an undefended piece" },
        { 0x1A, 0x22, 5, 5, "pawn and minor against two rooks, rook en prise" },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(quickswap(r.mine, r.theirs, r.v), r.gain);
    }
}

// The start-up fill must hold exactly quickswap's values, however it is computed.
TEST(Quickswap, TableHoldsEveryGain) {
    for (int t = PAWN; t <= KING; t++)
        for (int j = 0; j < 65536; j++)
            if (quicksee_tab[t - 1][j] != quickswap(j >> 8, j & 255, see_value[t])) {
                ADD_FAILURE() << "type " << t << " index " << j;
                return;
            }
}

// ---- quicksee and see on positions ----------------------------------------------------------

TEST(Exchange, QuickseeAndSeeOnPositions) {
    struct Row { const char *fen; int move; int quick; int centipawns; const char *what; };
    const Row rows[] = {
        { "k7/8/2p5/3n4/4P3/8/8/7K w - - 0 1", capture("e4d5", CAPTURE | PAWN_MOVE), 2, 230,
          "pawn takes a knight defended by a pawn" },
        { "7k/8/4p3/3p4/8/8/7K/3Q4 w - - 0 1", capture("d1d5"), -9, -950,
          "queen takes a pawn defended by a pawn" },
        { "7k/8/4p3/R2p4/8/8/7K/3Q4 w - - 0 1", capture("d1d5"), -8, -850,
          "the same with a rook of the mover on the square" },
        { "3r3k/8/8/Q2r4/8/8/7K/3R4 w - - 0 1", capture("d1d5"), 5, 530,
          "rook takes a rook defended by a rook, queen behind: no recapture" },
        { "7k/5b2/8/3b4/8/2N5/8/K7 w - - 0 1", capture("c3d5"), 0, 0,
          "knight takes a bishop defended by a bishop" },
        { "7k/8/8/3n4/8/8/8/K2R4 w - - 0 1", capture("d1d5"), 3, 330,
          "an undefended knight" },
        { "7k/2p5/8/3pP3/8/8/8/7K w - d6 0 1", capture("e5d6", CAPTURE | EN_PASSANT | PAWN_MOVE),
          -1, -100, "en passant: the square is empty and the pawn is taken back" },
        { "7k/8/4p3/3p4/4P3/8/7K/3Q4 w - - 0 1", capture("d1d5"), -8, -850,
          "queen takes a pawn the pawn defends, backed by a pawn: the queen is still lost" },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        setup_evaluated(r.fen);
        EXPECT_EQ(quicksee(r.move), r.quick);
        EXPECT_EQ(see(r.move), r.centipawns);
    }
}

// A push promotion marks nothing on its target, so the mover's own byte there is 0: the
// mover then counts as its colour's only attacker instead of seven phantom ones.
TEST(Exchange, QuickseeWhenTheMoverDoesNotMarkTheTarget) {
    struct Row { const char *fen; int quick; const char *what; };
    const Row rows[] = {
        { "1r5k/P7/8/8/8/8/8/7K w - - 0 1", -1, "the rook takes the new piece: a pawn lost" },
        { "7k/P7/8/8/8/8/8/K7 w - - 0 1", 0, "nothing attacks the square" },
    };
    const int promote = capture("a7a8", PAWN_MOVE | PROMO_QUEEN);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        setup_evaluated(r.fen);
        ASSERT_EQ(attack_tab[WHITE][A8], 0);
        EXPECT_EQ(quicksee(promote), r.quick);
    }
}

// Hand-filled bytes over the evaluated maps show the two tables at work whatever the
// position behind them.
TEST(Exchange, QuickseeReadsOnlyTheTwoBytes) {
    setup_evaluated("7k/8/8/3n4/4P3/8/8/7K w - - 0 1");
    const int pxn = capture("e4d5", CAPTURE | PAWN_MOVE);
    attack_tab[WHITE][D5] = 0x1A;  // the pawn and a minor piece
    attack_tab[BLACK][D5] = 0x12;  // two minor pieces
    EXPECT_EQ(quicksee(pxn), 3 - 1);  // a minor takes the pawn back; retaking costs the minor
    attack_tab[BLACK][D5] = 0x00;
    EXPECT_EQ(quicksee(pxn), 3);
}

// Most valuable first, nothing seen through a piece, the from-square neither listed nor
// transparent.
TEST(AttackList, OrderAndBlocking) {
    // White on d4: king c5, queen d1, rook h4, bishops f6 (queen h8 behind it) and a1,
    // knights f5 and b3, pawn e3.
    setup_position("7Q/8/k4B2/2K2N2/3p3R/1N2P3/8/B2Q4 w - - 0 1");
    AttackList al;
    auto squares = [&al] { return std::vector<int>(al.square, al.square + al.count); };
    attack_list(WHITE, NO_SQUARE, D4, &al);
    EXPECT_EQ(squares(), (std::vector<int>{ C5, D1, H4, F6, A1, F5, B3, E3 }));
    attack_list(WHITE, F6, D4, &al);
    EXPECT_EQ(squares(), (std::vector<int>{ C5, D1, H4, A1, F5, B3, E3 }));
    attack_list(BLACK, NO_SQUARE, D4, &al);
    EXPECT_EQ(al.count, 0);
}
