// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of eval.cpp: the tables as printed, the attack maps, each term on small
// positions, the blend and the insufficient-material rule, and colour symmetry.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"

namespace {

const char *START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr int OWN_MATERIAL = -1;  // take the position's own material total

// Sets up a fixture and the material total that the search would set for ply 0 (or an
// override, to put a small position into the opening phase), and checks that the fixture is
// one a search can meet: the side not to move is not in check.
void set_up(const char *fen, int material) {
    setup_position(fen);
    know_stack[0].material = material == OWN_MATERIAL ? board_material() : material;
    evaluate();
    EXPECT_EQ(attack_tab[board.side][king_square(board.xside)], 0)
        << "side not to move is in check: " << fen;
}

// ---- tables ---------------------------------------------------------------------------------

// Checks a square table against the printed one through both diagonals (one entry in every
// row and every column): diag[i] is White's value on file i, rank i + 1 (a1, b2, ... h8),
// anti[i] on file i, rank 8 - i (a8, b7, ... h1). Black's half must be the same values
// mirrored top to bottom, and the off-board columns must be 0 for both colours.
void expect_table(const SquareTable &t, const int (&diag)[8], const int (&anti)[8]) {
    for (int i = 0; i < 8; i++) {
        int a1h8 = i * 16 + i, a8h1 = (7 - i) * 16 + i;
        EXPECT_EQ(t[WHITE][a1h8], diag[i]) << "white, file " << i << ", rank " << i + 1;
        EXPECT_EQ(t[WHITE][a8h1], anti[i]) << "white, file " << i << ", rank " << 8 - i;
        EXPECT_EQ(t[BLACK][a8h1], diag[i]) << "black, file " << i << ", rank " << 8 - i;
        EXPECT_EQ(t[BLACK][a1h8], anti[i]) << "black, file " << i << ", rank " << i + 1;
    }
    for (int s = 0; s < 128; s++)
        if (s & 0x88) {
            EXPECT_TRUE(t[WHITE][s] == 0 && t[BLACK][s] == 0) << "off board " << s;
        }
}

}  // namespace

TEST(EvalTables, KnightTab) {
    expect_table(knight_tab, { -20, -5, 5, 10, 10, 8, -5, -20 }, { -20, -5, 8, 10, 10, 5, -2, -20 });
}

TEST(EvalTables, BishopTab) {
    expect_table(bishop_tab, { 2, 7, 8, 10, 12, 8, 4, 0 }, { 0, 4, 8, 12, 10, 8, 7, 2 });
}

TEST(EvalTables, RookTab) {
    expect_table(rook_tab, { -1, 1, 3, 5, 5, 8, 10, 4 }, { 4, 10, 8, 5, 5, 3, 1, -1 });
    EXPECT_EQ(rook_tab[WHITE][H6], 6);  // the one entry that breaks the left-right symmetry
    EXPECT_EQ(rook_tab[BLACK][H3], 6);
}

TEST(EvalTables, QueenTab) {
    expect_table(queen_tab, { -5, 0, 4, 8, 10, 6, 4, -2 }, { -2, 4, 6, 10, 8, 4, 0, -5 });
}

TEST(EvalTables, KingTabWithTheBlackB8Exception) {
    // b1 and b8 lie off the diagonals and are checked by hand: 5 for White on b1, and for
    // Black 4 on b8 where the mirror would give 5.
    expect_table(king_tab, { 3, 0, -10, -20, -20, -20, -20, -20 }, { -20, -20, -20, -20, -20, -10, 0, 2 });
    EXPECT_EQ(king_tab[WHITE][B1], 5);
    EXPECT_EQ(king_tab[BLACK][B8], 4);
    EXPECT_EQ(king_tab[WHITE][B8], -20);
    EXPECT_EQ(king_tab[BLACK][B1], -20);
}

TEST(EvalTables, KingEndTab) {
    expect_table(king_end_tab, { -20, -5, 5, 12, 12, 5, -5, -20 }, { -20, -5, 5, 12, 12, 5, -5, -20 });
    EXPECT_EQ(king_end_tab[WHITE][H7], -11);  // the h-file breaks the left-right symmetry
    EXPECT_EQ(king_end_tab[BLACK][H2], -11);
}

TEST(EvalTables, Outposts) {
    expect_table(outposts, { 0, 0, 0, 8, 18, 10, 0, 0 }, { 0, 0, 10, 18, 8, 0, 0, 0 });
}

TEST(EvalTables, PawnTab) {
    expect_table(pawn_tab, { 0, -2, 1, 15, 8, 5, 5, 0 }, { 0, 5, 5, 8, 15, 1, -2, 0 });
}

TEST(EvalTables, KingstormTab) {
    expect_table(kingstorm_tab, { 0, 10, 8, 10, 10, 5, 0, 0 }, { 0, 0, 0, 4, 6, -9, -12, 0 });
}

TEST(EvalTables, QueenstormTab) {
    expect_table(queenstorm_tab, { 0, -12, -9, 6, 4, 0, 0, 0 }, { 0, 0, 5, 10, 10, 8, 10, 0 });
}

TEST(EvalTables, PawnEndTab) {
    expect_table(pawn_end_tab, { 0, -8, -4, 0, 4, 8, 12, 0 }, { 0, 12, 8, 4, 0, -4, -8, 0 });
}

TEST(EvalTables, KingExposed) {
    expect_table(king_exposed, { 1, 1, 2, 3, 3, 3, 3, 3 }, { 3, 3, 3, 3, 3, 2, 1, 1 });
}

TEST(EvalTables, ShortTables) {
    const int bishop[16] = { -15, -5, 0, 5, 10, 15, 20, 24, 28, 32, 36, 38, 40, 42, 44, 46 };
    const int rook[16] = { -15, -5, -2, 0, 3, 6, 9, 12, 15, 18, 20, 22, 24, 25, 26, 27 };
    const int advance[2][8] = { { 0, 5, 10, 20, 35, 55, 90, 0 }, { 0, 90, 55, 35, 20, 10, 5, 0 } };
    const int development[12] = { 0, 6, 10, 14, 21, 29, 41, 54, 65, 80, 100, 120 };
    const int pattern[32] = { 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 2, 3, 3, 3,
                              0, 0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3 };
    const int kind[8] = { 0, 8, 16, 16, 32, 64, 128, 0 };
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(bishop_mob[i], bishop[i]) << i;
        EXPECT_EQ(rook_mob[i], rook[i]) << i;
    }
    for (int c = 0; c < 2; c++)
        for (int r = 0; r < 8; r++) EXPECT_EQ(pawn_advance[c][r], advance[c][r]) << c << " " << r;
    for (int i = 0; i < 12; i++) EXPECT_EQ(development_penalty[i], development[i]) << i;
    for (int i = 0; i < 32; i++) EXPECT_EQ(attack_pattern[i], pattern[i]) << i;
    for (int i = 0; i < 8; i++) EXPECT_EQ(piece_attack[i], kind[i]) << i;
    // a file can hold 8 pawns of one colour (position texts may use the first and last ranks)
    const int shield_threat[9] = { 1, 0, 0, 0, 0, 0, 0, 0, 0 };
    for (int i = 0; i < 9; i++) EXPECT_EQ(king_pawnshield_threat[i], shield_threat[i]) << i;
}

TEST(EvalTables, KingShieldCoversEveryContent) {
    for (int c = WHITE; c <= BLACK; c++)
        for (int content = 0; content <= OFFBOARD; content++) {
            int want = 0;
            if (content == make_code(c, PAWN)) want = 18;
            if (content == make_code(c, KNIGHT)) want = 2;
            if (content == make_code(c, BISHOP)) want = 6;
            EXPECT_EQ(king_shield_value[c][content], want) << "colour " << c << " content " << content;
        }
}

// ---- attack maps ----------------------------------------------------------------------------

TEST(EvalAttackMaps, BytesOfKnownSquares) {
    struct Case { const char *what; const char *fen; int colour; int square; int byte; };
    static const Case cases[] = {
        { "a1 attacked by a black knight only", "R7/8/8/7k/8/1n6/8/N6K w - - 0 1", BLACK, A1, 0x11 },
        { "a1 defended by the rook on a8 only", "R7/8/8/7k/8/1n6/8/N6K w - - 0 1", WHITE, A1, 0x21 },
        { "two pawns and a knight on e5", "4k3/8/8/8/3P1P2/3N4/8/4K3 w - - 0 1", WHITE, E5, 0x1B },
        { "doubled rooks: both reach d7", "3r3k/8/3r4/8/8/8/8/7K w - - 0 1", BLACK, D7, 0x22 },
        { "doubled rooks: rear ray ends on d6", "3r3k/8/3r4/8/8/8/8/7K w - - 0 1", BLACK, D6, 0x21 },
        { "doubled rooks: only the front one beyond", "3r3k/8/3r4/8/8/8/8/7K w - - 0 1", BLACK, D1, 0x21 },
        { "eighth attacker carries into the pawn bit", "k7/8/2N1N3/1N3N2/8/1N3N2/2N1N3/7K w - - 0 1", WHITE, D4, 0x18 },
        { "a king's neighbour", "4k3/8/8/8/8/8/8/K7 w - - 0 1", WHITE, B2, 0x81 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_up(c.fen, OWN_MATERIAL);
        EXPECT_EQ(attack_tab[c.colour][c.square], c.byte);
    }
}

TEST(EvalAttackMaps, EachPlyKeepsItsOwnMaps) {
    set_up("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", OWN_MATERIAL);
    uint8 ply0_a5 = attack_tab[WHITE][A5];
    ASSERT_EQ(ply0_a5, 0x21);
    setup_position("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    ply = 3;
    know_stack[3].material = 0;
    evaluate();
    EXPECT_EQ(attack_tab[WHITE], &allattack_tab[3][WHITE][64]);
    EXPECT_EQ(attack_tab[WHITE][A5], 0);
    EXPECT_EQ(allattack_tab[0][WHITE][64 + A5], ply0_a5);  // the shallower ply is intact
    ply = 0;
}

namespace {

// The maps as marking one attack at a time builds them (the rule beside allattack_tab): the
// pawns, then knights, bishops, rooks, queens and the king in list order, each attack setting
// its kind bit and then adding one to the byte. Indexed like allattack_tab, square + 64; the
// marks beyond the board land in the margins and are not compared.
struct MarkedMaps {
    uint8 byte[2][256] = {};
    void mark(int c, int s, int kind) {
        uint8 &b = byte[c][s + 64];
        b = static_cast<uint8>((b | kind) + 1);
    }
    void slide(int c, int s, const int *steps, int kind) {
        for (; *steps; steps++) {
            int t = s + *steps;
            for (; board.square[t] == EMPTY; t += *steps) mark(c, t, kind);
            mark(c, t, kind);
        }
    }
    MarkedMaps() {
        for (int c = WHITE; c <= BLACK; c++) {
            const int *pawn_steps = c == WHITE ? whitepawn_move_vec : blackpawn_move_vec;
            for (int s : squares_of(make_code(c, PAWN)))
                for (int i = 0; i < 2; i++) mark(c, s + pawn_steps[i], ATTACK_PAWN);
            for (int s : squares_of(make_code(c, KNIGHT)))
                for (const int *v = knight_move_vec; *v; v++) mark(c, s + *v, ATTACK_MINOR);
            for (int s : squares_of(make_code(c, BISHOP))) slide(c, s, bishop_move_vec, ATTACK_MINOR);
            for (int s : squares_of(make_code(c, ROOK))) slide(c, s, rook_move_vec, ATTACK_ROOK);
            for (int s : squares_of(make_code(c, QUEEN))) slide(c, s, queen_move_vec, ATTACK_QUEEN);
            for (const int *v = king_move_vec; *v; v++) mark(c, king_square(c) + *v, ATTACK_KING);
        }
    }
};

// Evaluates at every node of a walk and compares both maps with the marked ones: equal on
// every board square, 0 on every cell off the board (margins included), which the king
// safety term relies on when it reads a run of bytes across the edge.
struct CompareMaps {
    int positions = 0;
    bool node(int) {
        evaluate();
        const MarkedMaps want;
        positions++;
        for (int c = WHITE; c <= BLACK; c++)
            for (int s = -64; s < 192; s++) {
                const int expected = on_board(s) ? want.byte[c][s + 64] : 0;
                if (attack_tab[c][s] != expected) {
                    ADD_FAILURE() << "colour " << c << " square " << s << ": "
                                  << int(attack_tab[c][s]) << ", marked " << expected;
                    return false;  // one report per walk
                }
            }
        return true;
    }
};

// The position texts of the fuzz targets' corpus: each file of the position-text target, and
// the texts after "position fen" and "setboard" in the command target's files.
std::vector<std::string> corpus_positions() {
    namespace fs = std::filesystem;
    const fs::path corpus = fs::path(__FILE__).parent_path().parent_path() / "fuzz" / "corpus";
    std::vector<std::string> texts;
    for (const auto &entry : fs::directory_iterator(corpus / "fen")) {
        std::ifstream in(entry.path());
        std::string line;
        std::getline(in, line);
        texts.push_back(line);
    }
    for (const auto &entry : fs::directory_iterator(corpus / "uci")) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            for (const std::string command : { "position fen ", "setboard " })
                if (line.rfind(command, 0) == 0) {
                    std::string text = line.substr(command.size());
                    text = text.substr(0, text.find(" moves"));
                    texts.push_back(text);
                }
        }
    }
    return texts;
}

}  // namespace

// The maps are built from square sets; they must be the bytes of marking one attack at a time
// on every position two plies from the standard test positions, from every accepted position
// text of the fuzz corpus, and from a few crowded ones where eight or more pieces of one
// colour attack one square (the count then carries into the kind bits).
TEST(EvalAttackMaps, SameAsMarkingOneAttackAtATime) {
    std::vector<std::string> roots;
    for (const PerftCase &c : perft_cases) roots.push_back(c.fen);
    const std::vector<std::string> corpus = corpus_positions();
    ASSERT_GT(corpus.size(), 20u);
    roots.insert(roots.end(), corpus.begin(), corpus.end());
    roots.push_back("k7/6Q1/2N1N3/1N3N2/4K3/2P1P3/2N1N3/8 w - - 0 1");  // 12 attackers on d4
    roots.push_back("kqqqqqqq/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQQQQK w - - 0 1");
    roots.push_back("7k/8/8/1nprpn2/2q1q3/1nbrbn2/8/K7 w - - 0 1");  // every black kind on d4
    // two pawns and five knights bring d4 to 7, the rook to 8: the minors' count is not
    // watched for an eighth attacker, the rook's is
    roots.push_back("k7/8/2N1N3/1N6/8/1NP1P3/2N5/3R3K w - - 0 1");
    // the maps are written by AVX2 where the processor has it, else by SSE2 (or 64-bit words):
    // both writers the build has are compared
    const int avx2 = attack_maps_avx2;
    for (int writer : { avx2, 0 }) {
        SCOPED_TRACE(writer ? "AVX2" : "one map at a time");
        attack_maps_avx2 = writer;
        int positions = 0, accepted = 0;
        for (const std::string &fen : roots) {
            SCOPED_TRACE(fen);
            if (set_position(fen.c_str()) != 0) continue;
            accepted++;
            ply = 0;
            know_stack[0].ms = &move_stack[0];
            know_stack[0].material = board_material();
            CompareMaps compare;
            walk_legal(2, compare);
            positions += compare.positions;
        }
        EXPECT_GT(accepted, 20);
        EXPECT_GT(positions, 25000);
        if (!avx2) break;
    }
    attack_maps_avx2 = avx2;
}

// ---- the driver: side to move, blend, insufficient material ---------------------------------

TEST(Evaluate, ScoresFromTheSideToMove) {
    struct Case { const char *what; const char *fen; int material; int score; };
    static const Case cases[] = {
        { "start, white to move", START, OWN_MATERIAL, 0 },
        { "start, black to move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", OWN_MATERIAL, 0 },
        // White pawn a2, kings e1/e8: open 81, end 83 (pawn 79/78 plus its passed value 2/5;
        // above 2730 both kings pay 9 for three pawnless files, so those cancel).
        { "2730: endgame score alone", "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 2730, 83 },
        { "2731: (81 + 5729 * 83) / 5730", "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 2731, 82 },
        { "2730, black to move", "4k3/8/8/8/8/8/P7/4K3 b - - 0 1", 2730, -83 },
        { "2731, black to move", "4k3/8/8/8/8/8/P7/4K3 b - - 0 1", 2731, -82 },
        { "2731, colours exchanged: -82.9997 truncates toward zero", "4k3/p7/8/8/8/8/8/4K3 w - - 0 1", 2731, -82 },
        { "8460: opening score alone", "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 8460, 81 },
        { "9000: unclamped, (6270 * 81 - 540 * 83) / 5730", "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 9000, 80 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_up(c.fen, c.material);
        EXPECT_EQ(evaluate(), c.score);
    }
}

TEST(Evaluate, InsufficientMaterial) {
    struct Case { const char *what; const char *fen; bool drawn; };
    static const Case cases[] = {
        { "king against king", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", true },
        { "knight against bare king", "4k3/8/8/8/8/8/8/4KN2 w - - 0 1", true },
        { "bishop against bare king", "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", true },
        { "bishop against knight", "4k3/8/8/2n5/8/8/8/4KB2 w - - 0 1", true },
        { "bishop against bishop", "2b1k3/8/8/8/8/8/8/4KB2 w - - 0 1", true },
        { "rook against bare king", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false },
        { "queen against bare king", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", false },
        { "two knights against bare king", "4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", false },
        { "bare king against two knights", "1n2k1n1/8/8/8/8/8/8/4K3 w - - 0 1", false },
        { "a single pawn", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *side : { " w ", " b " }) {
            std::string fen = c.fen;
            fen.replace(fen.find(" w "), 3, side);
            set_up(fen.c_str(), OWN_MATERIAL);
            if (c.drawn) EXPECT_EQ(evaluate(), 0) << side;
            else EXPECT_NE(evaluate(), 0) << side;
        }
    }
}

// ---- the terms ------------------------------------------------------------------------------

namespace {

enum Term { PAWNS, PIECES, KINGS, MISC };

struct Contribution {
    int open[2], end[2];
};

// What one term evaluator alone adds to the accumulators: runs the terms before it (whose
// products it reads), then it, and returns the difference.
Contribution contribution(const char *fen, int material, Term term) {
    set_up(fen, material);
    void (*const terms[4])() = { pawns_eval, basic_eval, kings_eval, misc_eval };
    init_eval();
    for (int i = 0; i < term; i++) terms[i]();
    Contribution before = { { valueOpen[0], valueOpen[1] }, { valueEnd[0], valueEnd[1] } };
    terms[term]();
    return { { valueOpen[0] - before.open[0], valueOpen[1] - before.open[1] },
             { valueEnd[0] - before.end[0], valueEnd[1] - before.end[1] } };
}

// One row: the term's contribution to `colour`, or with `base` the difference between the
// contributions on `fen` and on `base`, which isolates the one feature in which they differ.
struct TermCase {
    const char *what;
    Term term;
    const char *fen;
    const char *base;
    int material;
    int colour;
    int open, end;
};

void expect_terms(const TermCase *cases, int n) {
    for (int i = 0; i < n; i++) {
        const TermCase &c = cases[i];
        SCOPED_TRACE(c.what);
        Contribution got = contribution(c.fen, c.material, c.term);
        if (c.base) {
            Contribution base = contribution(c.base, c.material, c.term);
            got.open[c.colour] -= base.open[c.colour];
            got.end[c.colour] -= base.end[c.colour];
        }
        EXPECT_EQ(got.open[c.colour], c.open);
        EXPECT_EQ(got.end[c.colour], c.end);
    }
}

constexpr int OPENING = 3000;  // material override: above 2730, so no king distances

}  // namespace

TEST(EvalTerms, Pawns) {
    static const TermCase cases[] = {
        // b2 keeps the c-pawns from being backward; the c7 pawn keeps them from being passed.
        { "doubled: placement 88 + 88 + 91 / 92 + 92 + 96, then -4/-7 per c-pawn", PAWNS,
          "4k3/2p5/8/8/8/2P5/1PP5/4K3 w - - 0 1", nullptr, OPENING, WHITE, 259, 266 },
        { "isolated d4 is backward: 105/100 - 7/14", PAWNS,
          "4k3/3p4/8/8/3P4/8/8/4K3 w - - 0 1", nullptr, OPENING, WHITE, 98, 86 },
        { "isolated d7 is not backward, but passed: 100/112 + 45/90", PAWNS,
          "7k/3P4/8/8/8/8/8/4K3 w - - 0 1", nullptr, OPENING, WHITE, 145, 202 },
        { "d5 passed with a black pawn level on e5, not with it on e6", PAWNS,
          "4k3/8/8/3Pp3/8/8/8/4K3 w - - 0 1", "4k3/8/4p3/3P4/8/8/8/4K3 w - - 0 1", OPENING, WHITE, 17, 35 },
        { "d2 passed with an enemy rook behind: -15, so the opening gets -15 / 2 = -7", PAWNS,
          "4k3/8/8/8/8/8/3P3K/3r4 w - - 0 1", nullptr, OPENING, WHITE, 80 - 7 - 7, 92 - 14 - 15 },
        { "kings g1/c8: white a2 uses queenstorm_tab, -12", PAWNS,
          "2k5/p7/8/8/8/8/P7/6K1 w - - 0 1", nullptr, OPENING, WHITE, 90 - 12 - 7, 92 - 14 },
        { "kings g1/c8: black a7 uses kingstorm_tab, 10", PAWNS,
          "2k5/p7/8/8/8/8/P7/6K1 w - - 0 1", nullptr, OPENING, BLACK, 90 + 10 - 7, 92 - 14 },
        { "kings c1/g8: white a2 uses kingstorm_tab, 10", PAWNS,
          "6k1/p7/8/8/8/8/P7/2K5 w - - 0 1", nullptr, OPENING, WHITE, 90 + 10 - 7, 92 - 14 },
        { "kings c1/g8: black a7 uses queenstorm_tab, -12", PAWNS,
          "6k1/p7/8/8/8/8/P7/2K5 w - - 0 1", nullptr, OPENING, BLACK, 90 - 12 - 7, 92 - 14 },
        { "white king on e1: pawn_tab for White, -4", PAWNS,
          "2k5/p7/8/8/8/8/P7/4K3 w - - 0 1", nullptr, OPENING, WHITE, 90 - 4 - 7, 92 - 14 },
        { "white king on e1: pawn_tab for Black too", PAWNS,
          "2k5/p7/8/8/8/8/P7/4K3 w - - 0 1", nullptr, OPENING, BLACK, 90 - 4 - 7, 92 - 14 },
        { "kings on one wing: pawn_tab", PAWNS,
          "6k1/p7/8/8/8/8/P7/6K1 w - - 0 1", nullptr, OPENING, WHITE, 90 - 4 - 7, 92 - 14 },
    };
    expect_terms(cases, sizeof cases / sizeof cases[0]);
}

TEST(EvalTerms, PassedPawnValue) {
    struct Case { const char *what; const char *fen; int material; int colour; int square; int value; };
    static const Case cases[] = {
        { "lone e7, e8 empty", "7k/4P3/8/8/8/8/8/4K3 w - - 0 1", OPENING, WHITE, E7, 90 },
        { "e7 blocked by a black piece", "4n2k/4P3/8/8/8/8/8/4K3 w - - 0 1", OPENING, WHITE, E7, 45 },
        { "e7 blocked by a white piece", "4B2k/4P3/8/8/8/8/8/4K3 b - - 0 1", OPENING, WHITE, E7, 45 },
        { "e6, kings e1/e8, below 2730: 55 - 27 + 11", "4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", 2720, WHITE, E6, 39 },
        { "e6 at exactly 2730: no king distances", "4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", 2730, WHITE, E6, 55 },
        { "d5 supported from e4 and beside on c5: 35 + 70 + 70", "4k3/8/8/2PP4/4P3/8/8/4K3 w - - 0 1", OPENING, WHITE, D5, 175 },
        { "own rook behind", "4k3/8/8/3P4/8/8/8/3RK3 w - - 0 1", OPENING, WHITE, D5, 55 },
        { "enemy rook behind", "4k3/8/8/3P4/8/8/3r4/4K3 w - - 0 1", OPENING, WHITE, D5, 15 },
        { "enemy rook behind a pawn on d2: below zero", "4k3/8/8/8/8/8/3P3K/3r4 w - - 0 1", OPENING, WHITE, D2, -15 },
        { "black d4", "4k3/8/8/8/3p4/8/8/4K3 b - - 0 1", OPENING, BLACK, D4, 35 },
        { "black e3, kings e8/e1, below 2730: 55 - 27 + 11", "4k3/8/8/8/8/4p3/8/4K3 w - - 0 1", 100, BLACK, E3, 39 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_up(c.fen, c.material);
        init_eval();
        int rank = c.square >> 4;
        EXPECT_EQ(passed_pawn(c.colour, c.square, rank), c.value);
    }
}

TEST(EvalTerms, Pieces) {
    // Every row also carries the king's own 10000 + king_tab / king_end_tab.
    static const TermCase cases[] = {
        { "rook a1, open board: 529 + 15 open file + rook_mob[14] 26; king h3 -10/-15", PIECES,
          "8/8/7k/8/8/7K/8/R7 w - - 0 1", nullptr, OWN_MATERIAL, WHITE, 10560, 10555 },
        { "rook e4 hemmed in: 535 + rook_mob[0] -15, own pawn on its file; king h1 2/-20", PIECES,
          "7k/8/8/4p3/3PRP2/4P3/8/7K w - - 0 1", nullptr, OWN_MATERIAL, WHITE, 10522, 10500 },
        { "bishop a1, every ray ends at once: 332 - 15; king e1 -5/-10", PIECES,
          "4k3/8/8/8/8/8/1P6/B3K3 w - - 0 1", nullptr, OWN_MATERIAL, WHITE, 10312, 10307 },
        { "bishop a1, long diagonal open: 332 + bishop_mob[7] 24", PIECES,
          "4k3/8/8/8/8/8/8/B3K3 w - - 0 1", nullptr, OWN_MATERIAL, WHITE, 10351, 10346 },
        { "knight d5 defended by the c4 pawn: outpost 18", PIECES,
          "4k3/8/8/3N4/2P5/8/8/4K3 w - - 0 1", "4k3/8/8/3N4/8/2P5/8/4K3 w - - 0 1", OWN_MATERIAL, WHITE, 18, 18 },
        { "black knight d4 defended by the e5 pawn: outpost 18", PIECES,
          "4k3/8/8/4p3/3n4/8/8/4K3 w - - 0 1", "4k3/8/4p3/8/3n4/8/8/4K3 w - - 0 1", OWN_MATERIAL, BLACK, 18, 18 },
        { "knight d5 defended by a knight only: no outpost; 335 + 340", PIECES,
          "4k3/8/8/3N4/8/2N5/8/4K3 w - - 0 1", nullptr, OWN_MATERIAL, WHITE, 10670, 10665 },
        { "bishop pair, no pawns: 2 * 356 + 64", PIECES,
          "4k3/8/8/8/8/8/8/B3K2B w - - 0 1", nullptr, OWN_MATERIAL, WHITE, 10771, 10766 },
        { "bishop pair counts both colours' pawns: 356 + 347 (b7 stops h1) + 4 * 12", PIECES,
          "4k3/pppp4/8/8/8/8/8/B3K2B w - - 0 1", nullptr, OWN_MATERIAL, WHITE, 10746, 10741 },
        { "three bishops earn the pair once: + 353 for b1", PIECES,
          "4k3/8/8/8/8/8/8/BB2K2B w - - 0 1", nullptr, OWN_MATERIAL, WHITE, 11124, 11119 },
        { "bishop pair with 16 pawns earns 0: the f1 bishop alone is 330 - 2 - 15", PIECES,
          START, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK1NR w KQkq - 0 1", OWN_MATERIAL, WHITE, 313, 313 },
        { "rook a7, black king on the 8th: end + 30; 579, king c3 -10/5", PIECES,
          "6k1/R7/8/8/8/2K5/8/8 w - - 0 1", nullptr, OWN_MATERIAL, WHITE, 10569, 10614 },
        { "rook a7, black king off the 8th: end + 10", PIECES,
          "8/R7/6k1/8/8/2K5/8/8 w - - 0 1", nullptr, OWN_MATERIAL, WHITE, 10569, 10594 },
        // rook d1 reaches 8 squares (rook_mob 15), knight d3 335, king h2 -1/-11
        { "rook file without pawns: 15", PIECES,
          "7k/2p5/8/8/8/3N4/7K/3R4 w - - 0 1", nullptr, OWN_MATERIAL, WHITE, 10899, 10889 },
        { "rook file with an enemy pawn only: 5", PIECES,
          "7k/3p4/8/8/8/3N4/7K/3R4 w - - 0 1", nullptr, OWN_MATERIAL, WHITE, 10889, 10879 },
        { "rook file with an own pawn: 0", PIECES,
          "7k/3p4/8/3P4/8/3N4/7K/3R4 w - - 0 1", nullptr, OWN_MATERIAL, WHITE, 10884, 10874 },
        { "white king b1: king_tab 5", PIECES,
          "1k6/8/8/8/8/8/8/1K6 w - - 0 1", nullptr, OWN_MATERIAL, WHITE, 10005, 9985 },
        { "black king b8: king_tab 4", PIECES,
          "1k6/8/8/8/8/8/8/1K6 w - - 0 1", nullptr, OWN_MATERIAL, BLACK, 10004, 9985 },
    };
    expect_terms(cases, sizeof cases / sizeof cases[0]);
}

TEST(EvalTerms, PieceCounts) {
    set_up("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", OWN_MATERIAL);
    const Knowledge &k = know_stack[0];
    EXPECT_EQ(k.pawns[WHITE], 8);
    EXPECT_EQ(k.pawns[BLACK], 8);
    EXPECT_EQ(k.knights[WHITE], 2);
    EXPECT_EQ(k.bishops[BLACK], 2);
    EXPECT_EQ(k.rooks[WHITE], 2);
    EXPECT_EQ(k.queens[BLACK], 1);
    EXPECT_EQ(k.pieces[WHITE], 7);
    EXPECT_EQ(k.pieces[BLACK], 7);
    // pawn-file summaries: index file + 1, the rearmost pawn per file, defaults 6 and 1
    EXPECT_EQ(pawn_file[WHITE][D_FILE + 1], 1);
    EXPECT_EQ(pawn_file[BLACK][C_FILE + 1], 1);
    EXPECT_EQ(pawn_file[BLACK][H_FILE + 1], 1);
    EXPECT_EQ(backward_pawn[WHITE][D_FILE + 1], 4);
    EXPECT_EQ(backward_pawn[BLACK][B_FILE + 1], 3);
    EXPECT_EQ(backward_pawn[WHITE][0], 6);
    EXPECT_EQ(backward_pawn[BLACK][9], 1);
}

TEST(EvalTerms, KingSafety) {
    static const TermCase cases[] = {
        { "start: shelter 54, threat 0", KINGS, START, nullptr, OWN_MATERIAL, WHITE, 54, 0 },
        { "start: the same for Black", KINGS, START, nullptr, OWN_MATERIAL, BLACK, 54, 0 },
        { "king g1 behind f2, g3, h2: 18 + 0 + 18 + 0 + 9 + 0", KINGS,
          "4k3/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", nullptr, OPENING, WHITE, 45, 0 },
        { "king g1 behind f3, g2, h3: 0 + 18 + 0 + 9 + 0 + 9", KINGS,
          "4k3/8/8/8/8/5P1P/6P1/6K1 w - - 0 1", nullptr, OPENING, WHITE, 36, 0 },
        { "bare king e8: three pawnless files, threat 3", KINGS,
          "4k3/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", nullptr, OPENING, BLACK, -9, 0 },
        { "king g1, one knight's attack on h2: threat 2", KINGS,
          "k7/8/8/8/8/8/5PPP/5nK1 w - - 0 1", nullptr, OPENING, WHITE, 54 - 4, 0 },
        { "rook and knight near g1: 2 + 2 + attack_pattern[6] 1 = 5, costs 25", KINGS,
          "k5r1/8/8/8/8/8/5PPP/5nK1 w - - 0 1", nullptr, OPENING, WHITE, 54 - 25, 0 },
        { "king a1, no pawns on a/b: 1 exposed + 3 files", KINGS,
          "4k3/8/8/8/8/8/8/K7 w - - 0 1", nullptr, OPENING, WHITE, -16, 0 },
        { "king a1, pawns a2/b2: shelter 36, 1 exposed + 1 file", KINGS,
          "4k3/8/8/8/8/8/PP6/K7 w - - 0 1", nullptr, OPENING, WHITE, 36 - 4, 0 },
        { "king e3 alone: 2 exposed + 3 files = 5, costs 25", KINGS,
          "4k3/8/8/8/8/4K3/8/8 w - - 0 1", nullptr, OPENING, WHITE, -25, 0 },
        { "king e4, knight on e5 and f4: 3 + 4 + 3 = 10, costs 100", KINGS,
          "4k3/8/6n1/8/4K3/8/8/8 w - - 0 1", nullptr, OPENING, WHITE, -100, 0 },
        { "king h7: the squares two ranks ahead lie off the board", KINGS,
          "3qk3/7K/8/8/8/8/8/RQ3r2 w - - 0 1", nullptr, OWN_MATERIAL, WHITE, -36, 0 },
    };
    expect_terms(cases, sizeof cases / sizeof cases[0]);
}

TEST(EvalTerms, KingThreatIsKeptInThePlyRecord) {
    set_up("4k3/8/6n1/8/4K3/8/8/8 w - - 0 1", OPENING);
    EXPECT_EQ(know_stack[0].king_threat[WHITE], 10);
    EXPECT_EQ(know_stack[0].king_threat[BLACK], 3);
    // in the endgame the record keeps what the previous evaluation at this ply left
    know_stack[0].king_threat[WHITE] = 111;
    know_stack[0].king_threat[BLACK] = 222;
    set_up("4k3/8/6n1/8/4K3/8/8/8 w - - 0 1", 2730);
    EXPECT_EQ(know_stack[0].king_threat[WHITE], 111);
    EXPECT_EQ(know_stack[0].king_threat[BLACK], 222);
}

TEST(EvalTerms, DevelopmentCentreAndShutInRooks) {
    static const TermCase cases[] = {
        { "start: development_penalty[10]", MISC, START, nullptr, OWN_MATERIAL, WHITE, -100, 0 },
        { "start: the same for Black", MISC, START, nullptr, OWN_MATERIAL, BLACK, -100, 0 },
        { "one knight out: development_penalty[8]", MISC,
          "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1", nullptr, OWN_MATERIAL, WHITE, -65, 0 },
        { "e4 bears on d5 and f5: + 10", MISC,
          "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", nullptr, OWN_MATERIAL, WHITE, -90, 0 },
        { "black e5 bears on d4 and f4: + 10", MISC,
          "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1", nullptr, OWN_MATERIAL, BLACK, -90, 0 },
        { "castled, minors out, king g1 and rook f1: nothing", MISC,
          "r3k2r/8/8/8/8/2NBBN2/8/R4RK1 w - - 0 1", nullptr, OPENING, WHITE, 0, 0 },
        { "minors out but a castling right kept: 10", MISC,
          "r3k2r/8/8/8/8/2NBBN2/8/R3K2R w Q - 0 1", nullptr, OPENING, WHITE, -10, 0 },
        { "black minors out but a castling right kept: 10", MISC,
          "r3k2r/8/2nbbn2/8/8/8/8/4K3 w q - 0 1", nullptr, OPENING, BLACK, -10, 0 },
        { "king f1 with the rook still on h1: 60", MISC,
          "r3k2r/8/8/8/8/2NBBN2/8/R4K1R w - - 0 1", nullptr, OPENING, WHITE, -60, 0 },
        { "black king c8 with the rook on a8: 60", MISC,
          "r1k5/8/8/8/8/8/8/4K3 w - - 0 1", nullptr, OPENING, BLACK, -60, 0 },
    };
    expect_terms(cases, sizeof cases / sizeof cases[0]);
}

TEST(EvalTerms, OpeningTermsStopAt2730) {
    // the start position's shelter, threat and development, with the material of an endgame
    for (Term term : { KINGS, MISC }) {
        Contribution got = contribution(START, 2730, term);
        for (int c = WHITE; c <= BLACK; c++) {
            EXPECT_EQ(got.open[c], 0) << "term " << term << " colour " << c;
            EXPECT_EQ(got.end[c], 0) << "term " << term << " colour " << c;
        }
    }
}

// ---- colour symmetry ------------------------------------------------------------------------

namespace {

// The same position with the colours exchanged: ranks flipped, pieces, side to move and
// castling rights swapped, the en-passant square moved to the other side.
std::string mirror_fen(const std::string &fen) {
    std::istringstream in(fen);
    std::string placement, side, castle, ep, rest;
    in >> placement >> side >> castle >> ep;
    std::getline(in, rest);
    auto swap_case = [](char c) {
        if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
        return c;
    };
    std::string ranks[8], out;
    std::istringstream rows(placement);
    for (int i = 0; i < 8; i++) std::getline(rows, ranks[i], '/');
    for (int i = 7; i >= 0; i--) {
        for (char c : ranks[i]) out += swap_case(c);
        if (i) out += '/';
    }
    out += side == "w" ? " b " : " w ";
    for (char c : castle) out += swap_case(c);
    out += ' ';
    out += ep == "-" ? ep : std::string{ ep[0], static_cast<char>('1' + '8' - ep[1]) };
    return out + rest;
}

}  // namespace

TEST(EvalSymmetry, ColourFlippedPositionsScoreAlike) {
    static const char *const positions[] = {
        START,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        // kings on opposite wings, above 2730: the storm tables, shelter and threats
        "r4rk1/ppp2ppp/2n1bn2/3pp3/4P3/2NP1N2/PPPQBPPP/2KR3R w - - 0 1",
        "1k1r3r/ppp2ppp/2n1bn2/3pp3/4P3/2NP1N2/PPPQBPPP/5RK1 w - - 0 1",
        "r4rk1/ppp2ppp/2n1bn2/3pp3/4P3/2NP1N2/PPPQBPPP/1K1R3R b - - 0 1",
        "2kr1b1r/pppq1ppp/2n2n2/3pp1B1/3PP1b1/2N2N2/PPPQ1PPP/R3KB1R w KQ - 0 1",
        // shut-in rooks and undeveloped pieces on both wings
        "rnbq1bkr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1KNR w - - 0 1",
        "r1k4r/pppq1ppp/2n5/8/8/2N5/PPPQ1PPP/R1K4R b - - 0 1",
        "r1bqkb1r/pp3ppp/2n2n2/2ppp3/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        // endgames below 2730: passed pawns with king distances, rooks on the seventh
        "8/1p3k2/8/3P4/8/6r1/1K6/3R4 b - - 0 1",
        "6k1/1R3ppp/8/8/8/8/5PPP/6K1 b - - 0 1",
        "4k3/pp3p2/1p2p3/2P5/2P5/4P3/P4PP1/4K3 b - - 0 1",
        "2b1k3/8/4b3/8/3P4/1B6/8/1B2K3 w - - 0 1",
        // eight pawns on one file beside the king, above 2730
        "P2qk2r/P7/P7/P7/P7/P7/PK6/P6R w - - 0 1",
        // a king on the seventh rank with the squares ahead off the board
        "3qk3/7K/8/8/8/8/8/RQ3r2 w - - 0 1",
        // eight knights on one square; promoted material far above 8460
        "k7/8/2N1N3/1N3N2/8/1N3N2/2N1N3/7K w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/2Q2Q2/2Q2Q2/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
    };
    for (const char *fen : positions) {
        SCOPED_TRACE(fen);
        set_up(fen, OWN_MATERIAL);
        int score = evaluate();
        int open[2] = { valueOpen[0], valueOpen[1] }, end[2] = { valueEnd[0], valueEnd[1] };
        uint8 maps[2][128];
        std::memcpy(maps[WHITE], attack_tab[WHITE], 128);
        std::memcpy(maps[BLACK], attack_tab[BLACK], 128);
        // the one asymmetric entry: White's b1 gives 5 where the mirrored black b8 gives 4
        int white_b1 = king_square(WHITE) == B1, black_b8 = king_square(BLACK) == B8;

        std::string mirrored = mirror_fen(fen);
        SCOPED_TRACE(mirrored);
        set_up(mirrored.c_str(), OWN_MATERIAL);
        int mirrored_score = evaluate();
        EXPECT_EQ(end[WHITE], valueEnd[BLACK]);
        EXPECT_EQ(end[BLACK], valueEnd[WHITE]);
        EXPECT_EQ(open[WHITE], valueOpen[BLACK] + white_b1);
        EXPECT_EQ(open[BLACK], valueOpen[WHITE] - black_b8);
        if (!white_b1 && !black_b8) {
            EXPECT_EQ(score, mirrored_score);
        }
        for (int s = 0; s < 128; s++) {
            if (s & 0x88) continue;
            EXPECT_EQ(maps[WHITE][s], attack_tab[BLACK][s ^ 0x70]) << "square " << s;
            EXPECT_EQ(maps[BLACK][s], attack_tab[WHITE][s ^ 0x70]) << "square " << s;
        }
    }
}

namespace {

// The FEN text of the current board (placement, side and castling; the en-passant field is
// left out: it does not reach the evaluation).
std::string board_fen() {
    std::string out;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            int c = board.square[rank * 16 + file];
            if (c == EMPTY) {
                empty++;
                continue;
            }
            if (empty) out += static_cast<char>('0' + empty);
            empty = 0;
            out += piece_symbol[c];
        }
        if (empty) out += static_cast<char>('0' + empty);
        if (rank) out += '/';
    }
    out += board.side == WHITE ? " w " : " b ";
    const char *letters = "KQkq";
    std::string castle;
    for (int i = 0; i < 4; i++)
        if (board.castle & (1u << i)) castle += letters[i];
    return out + (castle.empty() ? "-" : castle) + " - 0 1";
}

// Collects every 5th position of a walk of legal moves.
struct EveryFifth {
    std::vector<std::string> &out;
    int counter = 0;
    bool node(int) {
        if ((counter++ % 5) == 0) out.push_back(board_fen());
        return true;
    }
};

}  // namespace

// The same symmetry over positions reached by play from the standard test positions.
TEST(EvalSymmetry, PositionsFromWalksScoreAlike) {
    std::vector<std::string> positions;
    for (const PerftCase &root : perft_cases) {
        set_up(root.fen, OWN_MATERIAL);
        walk_legal(2, EveryFifth{ positions });
    }
    ASSERT_GT(positions.size(), 1000u);
    int opening = 0;
    for (const std::string &fen : positions) {
        SCOPED_TRACE(fen);
        set_up(fen.c_str(), OWN_MATERIAL);
        if (know_stack[0].material > 2730) opening++;
        int score = evaluate();
        int exempt = king_square(WHITE) == B1 || king_square(BLACK) == B8;
        std::string mirrored = mirror_fen(fen);
        set_up(mirrored.c_str(), OWN_MATERIAL);
        if (!exempt) {
            EXPECT_EQ(score, evaluate()) << mirrored;
        }
    }
    EXPECT_GT(opening, 500);  // the opening terms were exercised
}

// ---- the pawn-structure table ----------------------------------------------------------------

namespace {

// Everything an evaluation leaves behind for its callers, besides its score.
struct EvalResult {
    int score;
    int open[2], end[2];
    int8 files[2][10], rear[2][10];
    uint8 maps[2][128];
    int pawns[2], pieces[2];
};

EvalResult evaluate_recorded(const char *fen, int material) {
    set_up(fen, material);
    EvalResult r{};
    r.score = evaluate();
    for (int c = WHITE; c <= BLACK; c++) {
        r.open[c] = valueOpen[c];
        r.end[c] = valueEnd[c];
        std::memcpy(r.maps[c], attack_tab[c], sizeof r.maps[c]);
        r.pawns[c] = know_stack[0].pawns[c];
        r.pieces[c] = know_stack[0].pieces[c];
    }
    std::memcpy(r.files, pawn_file, sizeof r.files);
    std::memcpy(r.rear, backward_pawn, sizeof r.rear);
    return r;
}

void expect_same(const EvalResult &warm, const EvalResult &cold) {
    EXPECT_EQ(warm.score, cold.score);
    for (int c = WHITE; c <= BLACK; c++) {
        EXPECT_EQ(warm.open[c], cold.open[c]) << "colour " << c;
        EXPECT_EQ(warm.end[c], cold.end[c]) << "colour " << c;
        EXPECT_EQ(warm.pawns[c], cold.pawns[c]) << "colour " << c;
        EXPECT_EQ(warm.pieces[c], cold.pieces[c]) << "colour " << c;
    }
    EXPECT_EQ(std::memcmp(warm.files, cold.files, sizeof warm.files), 0) << "pawn_file";
    EXPECT_EQ(std::memcmp(warm.rear, cold.rear, sizeof warm.rear), 0) << "backward_pawn";
    EXPECT_EQ(std::memcmp(warm.maps, cold.maps, sizeof warm.maps), 0) << "attack maps";
}

}  // namespace

// The table must never change an evaluation: each row is evaluated once from an empty table,
// then again after every row has been evaluated, so that its structure's entry was made by
// the rows before it. The first group shares one pawn structure and varies only what the
// entry must not hold: the kings' wings (which choose the placement tables), the material
// phase, and pieces blocking a passed pawn or standing behind it.
TEST(EvalPawnTable, RepeatedEvaluationsMatchTheFirst) {
    struct Row {
        const char *what;
        const char *fen;
        int material;
    };
    static const Row rows[] = {
        { "kings on the e-file, endgame", "4k3/p4p2/2p5/3p3P/4P3/1P6/P7/4K3 w - - 0 1",
          OWN_MATERIAL },
        { "same pawns, opening phase", "4k3/p4p2/2p5/3p3P/4P3/1P6/P7/4K3 w - - 0 1", 6000 },
        { "white king side, black queen side", "1k6/p4p2/2p5/3p3P/4P3/1P6/P7/6K1 w - - 0 1",
          6000 },
        { "white queen side, black king side", "6k1/p4p2/2p5/3p3P/4P3/1P6/P7/2K5 w - - 0 1",
          6000 },
        { "rooks block and back the passed pawn",
          "4k3/p4p2/2p4r/3p3P/4P3/1P6/P7/4K2R b - - 0 1", OWN_MATERIAL },
        { "start position", START, OWN_MATERIAL },
        { "Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
          OWN_MATERIAL },
        { "no pawns at all", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", OWN_MATERIAL },
    };
    constexpr int n = sizeof rows / sizeof rows[0];
    EvalResult cold[n];
    for (int i = 0; i < n; i++) {
        clear_pawn_table();
        cold[i] = evaluate_recorded(rows[i].fen, rows[i].material);
    }
    clear_pawn_table();
    for (const Row &row : rows) evaluate_recorded(row.fen, row.material);
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(rows[i].what);
        expect_same(evaluate_recorded(rows[i].fen, rows[i].material), cold[i]);
    }
}

// The reply to a null move may copy the evaluation made just before the pass: what it leaves
// must be what a fresh evaluation of the passed position leaves, score, maps and counts (the
// king threats included, which only the opening phase writes).
TEST(EvalNullMove, CopiedEvaluationMatchesAFreshOne) {
    static const char *const fens[] = {
        START,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/8/8/3K1P2/2p4p/k2p3P/3Br3/1R6 w - - 0 67",
        "4k3/8/8/8/8/8/8/R3K3 b - - 0 1",
    };
    for (const char *fen : fens) {
        SCOPED_TRACE(fen);
        set_up(fen, OWN_MATERIAL);
        for (int c = WHITE; c <= BLACK; c++) know_stack[1].king_threat[c] = -99;  // stale
        make_null_move();
        null_move_evaluation = 1;
        int copied = evaluate();
        EXPECT_EQ(null_move_evaluation, 0) << "the flag serves one evaluation";
        uint8 maps[2][128];
        std::memcpy(maps[WHITE], attack_tab[WHITE], 128);
        std::memcpy(maps[BLACK], attack_tab[BLACK], 128);
        const Knowledge copy = know_stack[1];
        for (int c = WHITE; c <= BLACK; c++) know_stack[1].king_threat[c] = -99;
        EXPECT_EQ(evaluate(), copied);
        EXPECT_EQ(std::memcmp(maps[WHITE], attack_tab[WHITE], 128), 0) << "white map";
        EXPECT_EQ(std::memcmp(maps[BLACK], attack_tab[BLACK], 128), 0) << "black map";
        const Knowledge &fresh = know_stack[1];
        for (int c = WHITE; c <= BLACK; c++) {
            EXPECT_EQ(copy.pawns[c], fresh.pawns[c]);
            EXPECT_EQ(copy.knights[c], fresh.knights[c]);
            EXPECT_EQ(copy.bishops[c], fresh.bishops[c]);
            EXPECT_EQ(copy.rooks[c], fresh.rooks[c]);
            EXPECT_EQ(copy.queens[c], fresh.queens[c]);
            EXPECT_EQ(copy.pieces[c], fresh.pieces[c]);
            EXPECT_EQ(copy.king_threat[c], fresh.king_threat[c]);
        }
        unmake_null_move();
    }
}

// The score cache answers only for the position and material it was filled with, from the
// side to move's view: the same board with the other side to move (another key) keeps its
// own score, another material total misses, and the quiet mark lasts until the position is
// evaluated again.
TEST(EvalScoreCache, AnswersOnlyTheEvaluatedPosition) {
    static const char *const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/8/8/3K1P2/2p4p/k2p3P/3Br3/1R6 b - - 0 67",
        "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    };
    for (const char *fen : fens) {
        SCOPED_TRACE(fen);
        set_up(fen, OWN_MATERIAL);
        const int score = evaluate();
        make_null_move();
        const int passed_score = evaluate();  // a full evaluation: the flag is not set
        mark_quiet_position();
        unmake_null_move();

        int cached = INT32_MIN, quiet = -1;
        ASSERT_EQ(cached_score(&cached, &quiet), 1);
        EXPECT_EQ(cached, score);
        EXPECT_EQ(quiet, 0);
        make_null_move();
        ASSERT_EQ(cached_score(&cached, &quiet), 1);
        EXPECT_EQ(cached, passed_score);
        EXPECT_EQ(quiet, 1);
        evaluate();
        ASSERT_EQ(cached_score(&cached, &quiet), 1);
        EXPECT_EQ(quiet, 0) << "a new evaluation starts unmarked";
        unmake_null_move();

        know_stack[0].material += 100;  // the same board with another material total
        EXPECT_EQ(cached_score(&cached, &quiet), 0);
        mark_quiet_position();  // marks nothing
        know_stack[0].material -= 100;
        ASSERT_EQ(cached_score(&cached, &quiet), 1);
        EXPECT_EQ(quiet, 0);
    }
}
