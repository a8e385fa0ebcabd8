// Unit tests of the check-evasion generator of genmoves.cpp: the exact list and its order
// (the searches count its entries), pseudo-legal extras included.
#include <string>

#include "fixtures.h"

namespace {

// The evasion list of the position, as move texts separated by blanks.
std::string evasions_of(const char *fen, int *legal) {
    setup_position(fen);
    // Set after setup_position, so that the material value belongs to the position just placed on
    // the board.
    know_stack[0].material = board_material();
    evaluate();
    generate_evasions();
    std::string text;
    *legal = 0;
    // The list is half-open: the ms pointer of the next node marks its end, so an empty list gives
    // an empty text and a legal count of 0.
    for (Move *m = know_stack[0].ms; m < know_stack[1].ms; m++) {
        if (!text.empty()) text += ' ';
        text += lan_move(m->move);
        // The listed moves are only pseudo-legal. After make_move the mover is board.xside, so a
        // move counts as legal if that side's king is not in check; unmake_move restores the
        // position before the next entry is tried.
        make_move(m->move);
        if (!in_check(board.xside)) ++*legal;
        unmake_move(m->move);
    }
    return text;
}

// Reads the raw word from the list that evasions_of leaves in know_stack[0]. The index counts from
// 0 and must lie within the list, as nothing checks it here.
int word_of(const char *fen, int index) {
    int legal;
    evasions_of(fen, &legal);
    return know_stack[0].ms[index].move;
}

}  // namespace

// A count below the number of listed moves marks pseudo-legal entries. In the second row seven
// moves are listed and six are legal: b1a1 stays on the first rank, where the rook on h1 still
// gives check.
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
        // This call also fills legal, so it must come before the comparison of the count.
        EXPECT_EQ(evasions_of(r.fen, &legal), r.moves);
        EXPECT_EQ(legal, r.legal);
    }
}

// A move word holds the target square in the low byte, the origin from bit 8 and the flags above
// them. Indices follow the lists of the test above: 3 is e4d5, 7 is e5d6.
TEST(Evasions, MoveWordsCarryTheirFlags) {
    EXPECT_EQ(word_of("7k/8/8/3pP3/4K3/8/8/8 w - d6 0 1", 3), (E4 << 8) | D5 | CAPTURE);
    EXPECT_EQ(word_of("7k/8/8/3pP3/4K3/8/8/8 w - d6 0 1", 7), (E5 << 8) | D6 | 0x700000);
    const char *promo = "K6r/6P1/8/8/8/8/8/k7 w - - 0 1";
    const int expected[] = { 0x580000, 0x510000, 0x540000, 0x520000,
                             0x480000, 0x410000, 0x440000, 0x420000 };
    // Entries 0 and 1 are the king steps a8a7 and a8b7, hence 2 + i. The first four promotions
    // capture on h8, the last four push to g8, each group in the order q, n, r, b.
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(word_of(promo, 2 + i), ((G7 << 8) | (i < 4 ? H8 : G8)) | expected[i]) << i;
    EXPECT_EQ(word_of("4k3/8/8/b7/8/8/1P6/4K3 w - - 0 1", 4), (B2 << 8) | B4 | PAWN_MOVE);
}
