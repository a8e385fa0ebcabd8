// SPDX-License-Identifier: GPL-3.0-or-later
// eval.cpp -- the static evaluation: a tapered score (opening and endgame accumulators blended
// by the material left), the per-ply attack maps, the pawn-file summaries and every table the
// terms read.
//
// Writes valueOpen, valueEnd, pawn_file, backward_pawn, pawn_capture_set, attack_tab (pointed
// at the current ply), allattack_tab[ply], and know_stack[ply].pawns/knights/bishops/rooks/
// queens/pieces and king_threat; keeps the pawn-structure table and the score cache.

#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "quenox.h"

// ---- tables ---------------------------------------------------------------------------------
// Piece-square tables are typed in as a player reads a diagram: White's values, rank 8 on the
// first row. The builder lays them out on the 0x88 board (0 on the off-board columns) and
// mirrors them top to bottom for Black, so only one half is ever typed and the halves cannot
// drift apart.

typedef int PrintedTable[8][8];  // [row][file], row 0 is rank 8

static constexpr SquareTable build_square_table(const PrintedTable &printed) {
    SquareTable t{};
    for (int rank = 0; rank < 8; rank++)
        for (int file = 0; file < 8; file++) {
            int s = rank * 16 + file;
            t[WHITE][s] = printed[7 - rank][file];
            t[BLACK][s ^ 0x70] = printed[7 - rank][file];  // s ^ 0x70 flips the rank
        }
    return t;
}

constexpr PrintedTable knight_printed = {
    { -20, -15, -10, -10, -10, -10, -15, -20 },
    { -15,  -5,   2,   2,   2,   0,  -5, -15 },
    { -10,   0,   8,   8,   8,   8,   0, -10 },
    { -10,   0,   6,  10,  10,   6,   0, -10 },
    { -10,   0,   6,  10,  10,   6,   0, -10 },
    { -10,   0,   5,   5,   5,   5,   0, -10 },
    { -15,  -5,   0,   2,   2,   0,  -2, -15 },
    { -20, -15, -10, -10, -10, -10, -15, -20 },
};
constexpr SquareTable knight_tab = build_square_table(knight_printed);

constexpr PrintedTable bishop_printed = {
    {   0,   2,   0,   0,   0,   0,   2,   0 },
    {   0,   4,   3,   2,   2,   3,   4,   0 },
    {   2,   5,   8,   8,   8,   8,   5,   2 },
    {   2,   8,   8,  12,  12,   8,   8,   2 },
    {   2,   6,   8,  10,  10,   8,   6,   2 },
    {   2,   4,   8,   6,   6,   8,   4,   2 },
    {   0,   7,   2,   2,   2,   2,   7,   0 },
    {   2,  -1,  -2,  -5,  -5,  -2,  -1,   2 },
};
constexpr SquareTable bishop_tab = build_square_table(bishop_printed);

constexpr PrintedTable rook_printed = {
    {   4,   6,   8,  10,  10,   8,   6,   4 },
    {   8,  10,  12,  14,  14,  12,  10,   8 },
    {   4,   6,   8,  10,  10,   8,   6,   6 },
    {  -1,   1,   3,   5,   5,   3,   1,  -1 },
    {  -1,   1,   3,   5,   5,   3,   1,  -1 },
    {  -1,   1,   3,   5,   5,   3,   1,  -1 },
    {  -1,   1,   3,   5,   5,   3,   1,  -1 },
    {  -1,   1,   3,   5,   5,   3,   1,  -1 },
};
constexpr SquareTable rook_tab = build_square_table(rook_printed);

constexpr PrintedTable queen_printed = {
    {  -2,   1,   2,   3,   3,   2,   1,  -2 },
    {   2,   4,   8,  12,  12,   8,   4,   2 },
    {   1,   4,   6,  12,  12,   6,   4,   1 },
    {   1,   3,   6,  10,  10,   6,   3,   1 },
    {   0,   2,   4,   8,   8,   4,   2,   0 },
    {   0,   1,   4,   4,   4,   4,   1,   0 },
    {  -2,   0,   2,   3,   3,   2,   0,  -2 },
    {  -5,  -4,  -3,   0,   0,  -3,  -4,  -5 },
};
constexpr SquareTable queen_tab = build_square_table(queen_printed);

constexpr PrintedTable king_printed = {
    { -20, -20, -20, -20, -20, -20, -20, -20 },
    { -20, -20, -20, -20, -20, -20, -20, -20 },
    { -20, -20, -20, -20, -20, -20, -20, -20 },
    { -20, -20, -20, -20, -20, -20, -20, -20 },
    { -20, -20, -20, -20, -20, -20, -20, -20 },
    { -10, -10, -10, -10, -10, -10, -10, -10 },
    {  -1,   0, -10, -10, -10, -10,   0,  -1 },
    {   3,   5,   4,  -5,  -5,  -2,   4,   2 },
};
// NOTE: the one deliberate asymmetry of the evaluation: a black king on b8 is worth 4, where
// the mirror of White's b1 gives 5. The search's node counts depend on it, so it stays.
static constexpr SquareTable build_king_tab() {
    SquareTable t = build_square_table(king_printed);
    t[BLACK][B8] = 4;
    return t;
}
constexpr SquareTable king_tab = build_king_tab();
static_assert(king_tab[WHITE][B1] == 5 && king_tab[BLACK][B8] == 4 && king_tab[BLACK][G8] == 4,
              "only b8 breaks the mirror of the opening king table");

constexpr PrintedTable king_end_printed = {
    { -20, -15, -10, -10, -10, -10, -15, -20 },
    { -15,  -5,   0,   0,   0,   0,  -5, -11 },
    { -15,   0,   5,   5,   5,   5,   0, -15 },
    {  -8,   0,   5,  12,  12,   5,   0,  -8 },
    {  -8,   0,   5,  12,  12,   5,   0,  -8 },
    { -15,   0,   5,   5,   5,   5,   0, -15 },
    { -15,  -5,   0,   0,   0,   0,  -5, -11 },
    { -20, -15, -10, -10, -10, -10, -15, -20 },
};
constexpr SquareTable king_end_tab = build_square_table(king_end_printed);

constexpr PrintedTable outposts_printed = {
    {   0,   0,   0,   0,   0,   0,   0,   0 },
    {   0,   0,   6,  10,  10,   6,   0,   0 },
    {   0,   0,  10,  18,  18,  10,   0,   0 },
    {   0,   0,  10,  18,  18,  10,   0,   0 },
    {   0,   0,   0,   8,   8,   0,   0,   0 },
    {   0,   0,   0,   0,   0,   0,   0,   0 },
    {   0,   0,   0,   0,   0,   0,   0,   0 },
    {   0,   0,   0,   0,   0,   0,   0,   0 },
};
constexpr SquareTable outposts = build_square_table(outposts_printed);

// Mobility by the number of empty squares reached; a bishop reaches at most 13 and a rook 14.
constexpr int bishop_mob[16] = { -15, -5, 0, 5, 10, 15, 20, 24, 28, 32, 36, 38, 40, 42, 44, 46 };
constexpr int rook_mob[16] = { -15, -5, -2, 0, 3, 6, 9, 12, 15, 18, 20, 22, 24, 25, 26, 27 };

// Pawns' opening placement: pawn_tab when the kings share a wing (or one is on the e-file);
// on opposite wings the colour whose king is on the queen side uses kingstorm_tab (pushing
// the pawns facing the enemy king pays, the ones sheltering its own king should stay) and the
// other colour queenstorm_tab.
constexpr PrintedTable pawn_printed = {
    {   0,   0,   0,   0,   0,   0,   0,   0 },
    {   2,   5,   7,  10,  10,   7,   5,   2 },
    {   0,   3,   5,   8,   8,   5,   3,   0 },
    {  -1,   2,   4,   8,   8,   4,   2,  -1 },
    {  -3,   1,   9,  15,  15,   9,   1,  -3 },
    {  -4,  -1,   1,   0,   0,   1,  -1,  -4 },
    {  -4,  -2,  -2, -10, -10,  -2,  -2,  -4 },
    {   0,   0,   0,   0,   0,   0,   0,   0 },
};
constexpr SquareTable pawn_tab = build_square_table(pawn_printed);

constexpr PrintedTable kingstorm_printed = {
    {   0,   0,   0,   0,   0,   0,   0,   0 },
    {   0,   0,   0,   0,   0,   0,   0,   0 },
    {   0,   0,   0,   0,   0,   5,   0,   0 },
    {   0,   0,   0,   4,  10,  -3,  -3,  -3 },
    {   4,   4,   4,  10,   6,  -6,  -6,  -6 },
    {   8,   8,   8,   6,   0,  -9,  -9,  -9 },
    {  10,  10,  10,   0,   0, -12, -12, -12 },
    {   0,   0,   0,   0,   0,   0,   0,   0 },
};
constexpr SquareTable kingstorm_tab = build_square_table(kingstorm_printed);

constexpr PrintedTable queenstorm_printed = {
    {   0,   0,   0,   0,   0,   0,   0,   0 },
    {   0,   0,   0,   0,   0,   0,   0,   0 },
    {   0,   0,   5,   0,   0,   0,   0,   0 },
    {  -3,  -3,  -3,  10,   4,   0,   0,   0 },
    {  -6,  -6,  -6,   6,  10,   4,   4,   4 },
    {  -9,  -9,  -9,   0,   6,   8,   8,   8 },
    { -12, -12, -12,   0,   0,   9,  10,  10 },
    {   0,   0,   0,   0,   0,   0,   0,   0 },
};
constexpr SquareTable queenstorm_tab = build_square_table(queenstorm_printed);

// Pawns' endgame placement depends on the rank only: the further up, the better.
constexpr PrintedTable pawn_end_printed = {
    {   0,   0,   0,   0,   0,   0,   0,   0 },
    {  12,  12,  12,  12,  12,  12,  12,  12 },
    {   8,   8,   8,   8,   8,   8,   8,   8 },
    {   4,   4,   4,   4,   4,   4,   4,   4 },
    {   0,   0,   0,   0,   0,   0,   0,   0 },
    {  -4,  -4,  -4,  -4,  -4,  -4,  -4,  -4 },
    {  -8,  -8,  -8,  -8,  -8,  -8,  -8,  -8 },
    {   0,   0,   0,   0,   0,   0,   0,   0 },
};
constexpr SquareTable pawn_end_tab = build_square_table(pawn_end_printed);

// Passed-pawn base value by colour and rank index (rank 1 = index 0).
constexpr int pawn_advance[2][8] = {
    { 0, 5, 10, 20, 35, 55, 90, 0 },
    { 0, 90, 55, 35, 20, 10, 5, 0 },
};

// Shelter worth of a square in front of the king, by its content. Indexed by any content a
// square can hold, OFFBOARD (32) included, since the squares two ranks ahead of a king on
// its seventh or eighth rank lie beyond the board.
static constexpr std::array<std::array<int, OFFBOARD + 1>, 2> build_king_shield_value() {
    std::array<std::array<int, OFFBOARD + 1>, 2> t{};
    for (int c = WHITE; c <= BLACK; c++) {
        t[c][make_code(c, PAWN)] = 18;
        t[c][make_code(c, KNIGHT)] = 2;
        t[c][make_code(c, BISHOP)] = 6;
    }
    return t;
}
constexpr std::array<std::array<int, OFFBOARD + 1>, 2> king_shield_value = build_king_shield_value();
static_assert(king_shield_value[WHITE][OFFBOARD] == 0 && king_shield_value[BLACK][EMPTY] == 0 &&
              king_shield_value[BLACK][make_code(WHITE, PAWN)] == 0,
              "only the colour's own pawns, knights and bishops shelter its king");

// Base threat by king square: a king that has left its first rank is exposed.
constexpr PrintedTable king_exposed_printed = {
    {   3,   3,   3,   3,   3,   3,   3,   3 },
    {   3,   3,   3,   3,   3,   3,   3,   3 },
    {   3,   3,   3,   3,   3,   3,   3,   3 },
    {   3,   3,   3,   3,   3,   3,   3,   3 },
    {   3,   3,   3,   3,   3,   3,   3,   3 },
    {   2,   2,   2,   2,   2,   2,   2,   2 },
    {   1,   1,   1,   1,   1,   1,   1,   1 },
    {   1,   0,   0,   0,   0,   0,   0,   1 },
};
constexpr SquareTable king_exposed = build_square_table(king_exposed_printed);

// Threat by the number of own pawns on a file next to or under the king. A position text can
// put pawns on the first and last ranks, so a file can hold 8 pawns of one colour.
constexpr int king_pawnshield_threat[9] = { 1, 0, 0, 0, 0, 0, 0, 0, 0 };

// Threat by the set of enemy piece kinds bearing on the king's zone. Index bits: 1 pawn,
// 2 knight or bishop, 4 rook, 8 queen, 16 king (the attack byte's kind bits shifted right by
// ATTACK_KIND_SHIFT).
static_assert((ATTACK_KING >> ATTACK_KIND_SHIFT) == 16 && (ATTACK_MINOR >> ATTACK_KIND_SHIFT) == 2,
              "attack_pattern's index bits");
constexpr int8 attack_pattern[32] = {
    0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 2, 3, 3, 3,
    0, 0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3,
};

// Development by a count that grows in steps of 2, so only the even entries are read.
constexpr int development_penalty[12] = { 0, 6, 10, 14, 21, 29, 41, 54, 65, 80, 100, 120 };

// Attack-byte kind bit by piece type (layout beside allattack_tab in quenox.h).
constexpr int piece_attack[8] = { 0, ATTACK_PAWN, ATTACK_MINOR, ATTACK_MINOR, ATTACK_ROOK,
                                  ATTACK_QUEEN, ATTACK_KING, 0 };
static_assert(piece_attack[PAWN] == 8 && piece_attack[BISHOP] == 16 && piece_attack[KING] == 128,
              "attack-byte kind bits");

// ---- weights ---------------------------------------------------------------------------------
// The terms that are single numbers rather than tables, centipawns. A piece's material is its
// piece_value (quenox.h); only a pawn has a smaller opening value.
constexpr int PAWN_OPEN_VALUE = 90;           // a pawn counts less before the endgame
constexpr int DOUBLED_PAWN_OPEN = 4, DOUBLED_PAWN_END = 7;     // every pawn of the file pays
constexpr int BACKWARD_PAWN_OPEN = 7, BACKWARD_PAWN_END = 14;  // isolated pawns included
constexpr int PASSED_ROOK_BEHIND = 20;        // a rook behind a passed pawn: + own, - enemy
constexpr int PASSED_KING_DIVISOR = 10;       // endgame: adv / 10 per king step of distance
constexpr int ROOK_OPEN_FILE = 15;            // no pawn of either colour on the file
constexpr int ROOK_HALF_OPEN_FILE = 5;        // only enemy pawns on the file
constexpr int ROOK_SEVENTH_END = 10;          // endgame, a rook on its seventh rank
constexpr int ROOK_SEVENTH_KING_END = 30;     // the same with the enemy king on its last rank
constexpr int BISHOP_PAIR_PER_GAP = 4;        // per pawn fewer than 16 on the board
constexpr int CENTRE_PAWN_BONUS = 5;          // per centre square of the other half a pawn hits
constexpr int ROOK_SHUT_IN = 60;              // a rook shut in by its own king, per wing
constexpr int DEVELOPMENT_STEP = 2;           // development_penalty index per undeveloped item
constexpr int SHIELD_FAR_DIVISOR = 2;         // shelter two ranks ahead counts half
static_assert(PAWN_OPEN_VALUE < PAWN_VALUE, "the opening pawn value is the smaller");

// The shelter of a square two ranks ahead of the king: king_shield_value over
// SHIELD_FAR_DIVISOR, truncated, taken from a table since the division by a signed divisor
// costs three instructions where the values, all positive, need none (callgrind, signature
// at depth 6: 1,073.7 -> 1,064.5 million instructions).
static constexpr std::array<std::array<int, OFFBOARD + 1>, 2> build_king_shield_far() {
    std::array<std::array<int, OFFBOARD + 1>, 2> t{};
    for (int c = WHITE; c <= BLACK; c++)
        for (int content = 0; content <= OFFBOARD; content++)
            t[c][content] = king_shield_value[c][content] / SHIELD_FAR_DIVISOR;
    return t;
}
static constexpr std::array<std::array<int, OFFBOARD + 1>, 2> king_shield_far = build_king_shield_far();
static_assert(king_shield_far[WHITE][make_code(WHITE, PAWN)] == 9 &&
                  king_shield_far[BLACK][make_code(BLACK, KNIGHT)] == 1,
              "two ranks ahead a pawn shelters 9, a knight 1");

// ---- evaluation state -----------------------------------------------------------------------

// All of it per thread.
constinit thread_local int valueOpen[2]{};
constinit thread_local int valueEnd[2]{};
constinit thread_local int8 pawn_file[2][10]{};
constinit thread_local int8 backward_pawn[2][10]{};
constinit thread_local uint64_t pawn_capture_set[2][2]{};

static constinit thread_local Knowledge *know{};  // know_stack[ply] of the evaluation running
// The threat counts of the latest evaluation above ENDGAME_MATERIAL.
static constinit thread_local int king_threat[2]{};
static constinit thread_local int last_score{};   // White's view of the latest evaluation's score
constinit thread_local int null_move_evaluation{};

// ENDGAME_MATERIAL and START_MATERIAL (quenox.h) set the blend of the two phases: at or below
// the first only the endgame score counts and the opening-only terms are skipped.

// ---- attack sets ------------------------------------------------------------------------------
//
// The maps are written from square sets rather than square by square: each piece's attack set
// comes from a table (reach_tab for the steps, the kindergarten lines below for the sliders),
// the sets of one colour are summed into a three-bit counter per square held as three bit
// planes (a bit-sliced adder, one plane per bit of the count), and the counter and the five
// kind planes are turned into the map's bytes in one transposition. The bytes are those of
// marking square by square, as long as no square has eight attackers of one colour: there the
// count carries into the kind bits and the byte depends on the order of the marks, so those
// squares are marked again one attack at a time (mark_crowded_squares).
// NOTE: measured on the signature at depth 6 (callgrind, clang++ -O3 and link-time
// optimisation): 1,168.4 million instructions marking square by square, 1,225.0 million with
// each ray cut at its first piece by a bit scan (reach_tab's rays, a guard bit in the far
// corner sparing the branch), 1,161.5 million with the kindergarten lines. A slider passes two
// or three squares a ray here, so the marks were cheap to count; the time gained is larger,
// since the ends of those walks were mispredicted branches.

// Slider attacks by kindergarten bitboards: the occupancy of the line through the slider (its
// six inner squares; the two end squares are attacked whatever stands on them) is gathered
// into a 6-bit index by a shift or a multiplication, and a table of 8 x 64 entries gives the
// squares reached on the first rank or the a-file, moved or masked onto the line. Each square
// set reaches along each ray every empty square and then the first occupied one, whatever it
// holds; a ray that runs to the edge ends there (the off-board square it would mark has no
// byte that anything reads).

constexpr uint64_t FILE_A_SET = 0x0101010101010101ull;
constexpr uint64_t FILE_B_SET = FILE_A_SET << 1;
// Multiplying the a-file's squares by it puts ranks 2..7 into bits 58..63, rank 7 highest.
constexpr uint64_t A_FILE_GATHER = 0x0004081020408000ull;

// The squares reached along the first rank from file f over the occupancy `line` (bit f' of
// it for file f', 8 bits), on the rank only.
static constexpr uint64_t rank_reach_of(int f, int line) {
    uint64_t reach = 0;
    for (int g = f + 1; g < 8; g++) {
        reach |= uint64_t{1} << g;
        if (line & (1 << g)) break;
    }
    for (int g = f - 1; g >= 0; g--) {
        reach |= uint64_t{1} << g;
        if (line & (1 << g)) break;
    }
    return reach;
}

struct SliderTables {
    uint64_t rank_fill[8][64];    // [file][inner occupancy]: rank_reach_of in every rank's byte
    // [file][occupancy of the rank]: rank_reach_of itself in the low byte, the number of
    // empty squares among them in the high byte
    uint16_t rank_moves[8][256];
    uint64_t a_file[8][64];       // [rank][gathered occupancy]: the reach along the a-file
    uint64_t diagonal[64];        // the a1-h8 diagonal through each square, the square left out
    uint64_t anti_diagonal[64];   // the h1-a8 diagonal likewise
};
static constexpr SliderTables build_slider_tables() {
    SliderTables t{};
    for (int f = 0; f < 8; f++)
        for (int inner = 0; inner < 64; inner++)
            t.rank_fill[f][inner] = rank_reach_of(f, inner << 1) * FILE_A_SET;
    // NOTE: the rook's count along its rank read from the table rather than counted from the
    // reach: 947.3 -> 946.4 million instructions with AVX2, 991.4 -> 989.3 without
    for (int f = 0; f < 8; f++)
        for (int line = 0; line < 256; line++) {
            const uint64_t reach = rank_reach_of(f, line);
            const int empty = std::popcount(reach & ~static_cast<uint64_t>(line));
            t.rank_moves[f][line] = static_cast<uint16_t>(reach | empty << 8);
        }
    for (int r = 0; r < 8; r++)
        for (int inner = 0; inner < 64; inner++) {
            uint64_t file = 0;
            for (int k = 0; k < 6; k++)
                if (inner & (1 << k)) file |= uint64_t{1} << (8 * (k + 1));
            const int index = static_cast<int>((file * A_FILE_GATHER) >> 58);
            const uint64_t along = rank_reach_of(r, inner << 1);  // ranks as if files
            uint64_t reach = 0;
            for (int k = 0; k < 8; k++)
                if (along & (1 << k)) reach |= uint64_t{1} << (8 * k);
            t.a_file[r][index] = reach;
        }
    for (int b = 0; b < 64; b++) {
        const int r = b >> 3, f = b & 7;
        for (int k = -7; k <= 7; k++) {
            if (k == 0) continue;
            if (r + k >= 0 && r + k < 8 && f + k >= 0 && f + k < 8)
                t.diagonal[b] |= uint64_t{1} << (8 * (r + k) + f + k);
            if (r + k >= 0 && r + k < 8 && f - k >= 0 && f - k < 8)
                t.anti_diagonal[b] |= uint64_t{1} << (8 * (r + k) + f - k);
        }
    }
    return t;
}
static constexpr SliderTables slider_tab = build_slider_tables();
static_assert(slider_tab.a_file[0][0] == (FILE_A_SET & ~uint64_t{1}) &&
                  slider_tab.rank_fill[0][0] == (0xFEull * FILE_A_SET) &&
                  slider_tab.diagonal[0] == 0x8040201008040200ull &&
                  slider_tab.rank_moves[0][0] == (0xFE | 7 << 8) &&
                  slider_tab.rank_moves[3][0x29] == (0x37 | 3 << 8),  // d over a, d and f
              "an empty line is reached to its ends, an occupied one to its first pieces");

// Squares counted a line at a time, for the mobility: a set within one byte (a rank, or a
// diagonal folded onto one byte) by a table, a set with at most one square in each byte (a
// file, shifted onto the a-file) by summing its bytes in one multiplication.
// NOTE: the portable x86-64 build has no population-count instruction; counting a slider's
// whole set with shifts and masks took 18 instructions, these 4 to 6 a line (callgrind,
// signature at depth 6: 1,116.8 -> 1,108.9 million).
static constexpr std::array<uint8, 256> byte_count_tab = [] {
    std::array<uint8, 256> t{};
    for (int i = 0; i < 256; i++) t[i] = static_cast<uint8>(std::popcount(static_cast<unsigned>(i)));
    return t;
}();
static inline int count_in_byte(uint64_t set) { return byte_count_tab[set & 0xFF]; }
static inline int count_on_a_file(uint64_t set) { return static_cast<int>((set * FILE_A_SET) >> 56); }
// A diagonal holds one square of each file: the sum of its bytes is their union.
static inline int count_on_diagonal(uint64_t set) { return count_in_byte((set * FILE_A_SET) >> 56); }

// The squares a slider on bit b reaches along one diagonal (its squares besides b in `line`),
// with the empty ones among them added to mobility.
static inline uint64_t diagonal_reach(int b, uint64_t occupied, uint64_t line, int &mobility) {
    const int inner = static_cast<int>(((line & occupied) * FILE_B_SET) >> 58);
    const uint64_t reach = line & slider_tab.rank_fill[b & 7][inner];
    mobility += count_on_diagonal(reach & ~occupied);
    return reach;
}

// The attack sets of a bishop, a rook and a queen on bit b, the bishop's and the rook's with
// the empty squares they reach (their mobility) added to `mobility`.
static inline uint64_t bishop_reach(int b, uint64_t occupied, int &mobility) {
    return diagonal_reach(b, occupied, slider_tab.diagonal[b], mobility) |
           diagonal_reach(b, occupied, slider_tab.anti_diagonal[b], mobility);
}
static inline uint64_t rook_reach(int b, uint64_t occupied, int &mobility) {
    const int rank = b & 56, file = b & 7;
    const uint64_t row = occupied >> rank, column = occupied >> file;  // on the first rank, a-file
    const unsigned moves = slider_tab.rank_moves[file][row & 0xFF];
    const uint64_t along_rank = moves & 0xFF;
    const int index = static_cast<int>(((column & FILE_A_SET) * A_FILE_GATHER) >> 58);
    const uint64_t along_file = slider_tab.a_file[rank >> 3][index];
    mobility += static_cast<int>(moves >> 8) + count_on_a_file(along_file & ~column);
    return along_rank << rank | along_file << file;
}
static inline uint64_t queen_reach(int b, uint64_t occupied) {
    int unused = 0;
    return bishop_reach(b, occupied, unused) | rook_reach(b, occupied, unused);
}

// A colour's attacks as planes: count[b] holds bit b of each square's number of attackers
// (0..7), crowded the squares an eighth attacker has reached, kind[k] the squares attacked by
// a piece of the kind of attack-byte bit ATTACK_PAWN << k.
struct AttackPlanes {
    uint64_t count[3];
    uint64_t crowded;
    uint64_t kind[5];
};
constexpr int KIND_PAWN = 0, KIND_MINOR = 1, KIND_ROOK = 2, KIND_QUEEN = 3, KIND_KING = 4;
static_assert((ATTACK_PAWN << KIND_KING) == ATTACK_KING, "the kind planes follow the byte's bits");

// Counts one more attack on every square of `set` (a bit-sliced adder). A caller that knows
// no square can reach an eighth attacker here passes may_crowd false.
template <bool may_crowd = true>
static inline void count_attacks(AttackPlanes &a, uint64_t set, int kind) {
    const uint64_t carry0 = a.count[0] & set;
    a.count[0] ^= set;
    const uint64_t carry1 = a.count[1] & carry0;
    a.count[1] ^= carry0;
    if constexpr (may_crowd) a.crowded |= a.count[2] & carry1;
    a.count[2] ^= carry1;
    a.kind[kind] |= set;
}

// Writes the 128 bytes of a map from its eight planes, bit b of each byte from plane[b]: the
// on-board half of each rank from the planes, the off-board half 0. The planes are an 8 x 8
// matrix of bytes (plane, rank): transposing it gives each rank's word of eight bytes, one per
// plane, and the transposition of that word as an 8 x 8 matrix of bits (byte b holding bit f
// of square f in plane b) is the rank's eight attack bytes. Both transpositions swap ever
// larger blocks in three rounds (Hacker's Delight 7-3).
#if defined(__SSE2__)
// Stores two ranks' attack bytes (the low and the high half of ranks) at rank and rank + 1 of
// a map, 16 bytes apart.
// NOTE: each rank is stored whole, its off-board half as 0, though nothing else writes that
// half: storing the eight on-board bytes alone took 4 million instructions fewer at depth 6
// (985.7 -> 981.5 million), yet the signature at depth 9 ran 4 % slower (medians of 7
// alternating runs), since the king-safety term's 8-byte reads of the map then straddle a
// fresh 8-byte store and cannot be forwarded from it.
static inline void store_rank_pair(uint8 *rank, __m128i ranks) {
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i *>(rank), _mm_unpacklo_epi64(ranks, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(rank + 16), _mm_unpackhi_epi64(ranks, zero));
}
#endif
#if defined(__SSE2__) && defined(__clang__)
// The SSE2 form does the bit transposition first, across the planes: swapping bit f of plane
// b with bit b of plane f in every byte at once leaves plane f holding, in byte r, the attack
// byte of square (r, f); the byte transposition then gathers each rank's eight squares. Two
// planes share a register, the ones four apart, so that the swaps of distance four are made
// in the general registers, where the planes are, and those of distance one and two between
// registers, two planes at a time; the unpacks then put the files in order.
// NOTE: callgrind, signature at depth 6 without AVX2: 978.3 -> 956.8 million instructions
// against the bit transposition of each rank pair after the byte one (3 rounds on 4 registers
// where this takes 1 on 4 general ones and 2 on 2 register pairs); at depth 9, medians of 7
// alternating runs, 2.54 -> 2.46 s.
template <typename Planes>
static inline void swap_plane_bits(Planes &low, Planes &high, int shift, uint64_t mask) {
    if constexpr (std::is_same_v<Planes, uint64_t>) {
        const uint64_t t = ((low >> shift) ^ high) & mask;
        high ^= t;
        low ^= t << shift;
    } else {
        const __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi64(low, shift), high),
                                        _mm_set1_epi64x(static_cast<long long>(mask)));
        high = _mm_xor_si128(high, t);
        low = _mm_xor_si128(low, _mm_slli_epi64(t, shift));
    }
}
static inline void write_attack_map(uint8 *map, const uint64_t (&plane)[8]) {
    uint64_t p[8];
    for (int i = 0; i < 8; i++) p[i] = plane[i];
    for (int i = 0; i < 4; i++) swap_plane_bits(p[i], p[i + 4], 4, 0x0F0F0F0F0F0F0F0Full);
    __m128i x[4];  // planes i and i + 4
    for (int i = 0; i < 4; i++)
        x[i] = _mm_set_epi64x(static_cast<long long>(p[i + 4]), static_cast<long long>(p[i]));
    swap_plane_bits(x[0], x[1], 1, 0x5555555555555555ull);
    swap_plane_bits(x[2], x[3], 1, 0x5555555555555555ull);
    swap_plane_bits(x[0], x[2], 2, 0x3333333333333333ull);
    swap_plane_bits(x[1], x[3], 2, 0x3333333333333333ull);
    // now by file: bytes of files 0 and 1 side by side, rank by rank; then 0..3; then 0..7
    const __m128i f01 = _mm_unpacklo_epi8(x[0], x[1]), f45 = _mm_unpackhi_epi8(x[0], x[1]);
    const __m128i f23 = _mm_unpacklo_epi8(x[2], x[3]), f67 = _mm_unpackhi_epi8(x[2], x[3]);
    const __m128i lo03 = _mm_unpacklo_epi16(f01, f23), hi03 = _mm_unpackhi_epi16(f01, f23);
    const __m128i lo47 = _mm_unpacklo_epi16(f45, f67), hi47 = _mm_unpackhi_epi16(f45, f67);
    const __m128i ranks[4] = { _mm_unpacklo_epi32(lo03, lo47), _mm_unpackhi_epi32(lo03, lo47),
                               _mm_unpacklo_epi32(hi03, hi47), _mm_unpackhi_epi32(hi03, hi47) };
    for (int r = 0; r < 4; r++) store_rank_pair(map + 32 * r, ranks[r]);
}
// NOTE: g++ gets the form below instead: with it this one took fewer instructions (1,073.8 ->
// 1,054.5 million) but ran 6 % slower at depth 9 without AVX2 (medians of 5 alternating runs).
#elif defined(__SSE2__)
// The SSE2 form works on two ranks at a time: unpacking interleaves the planes' bytes, and the
// bit swaps shift both 64-bit halves at once.
static inline __m128i swap_bit_blocks(__m128i x, int shift, uint64_t mask) {
    const __m128i t = _mm_and_si128(_mm_xor_si128(x, _mm_srli_epi64(x, shift)),
                                    _mm_set1_epi64x(static_cast<long long>(mask)));
    return _mm_xor_si128(x, _mm_xor_si128(t, _mm_slli_epi64(t, shift)));
}
static inline __m128i transpose_bits(__m128i x) {
    x = swap_bit_blocks(x, 7, 0x00AA00AA00AA00AAull);
    x = swap_bit_blocks(x, 14, 0x0000CCCC0000CCCCull);
    return swap_bit_blocks(x, 28, 0x00000000F0F0F0F0ull);
}
static inline void write_attack_map(uint8 *map, const uint64_t (&plane)[8]) {
    __m128i p[8];
    for (int i = 0; i < 8; i++) p[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&plane[i]));
    // bytes of planes 0 and 1 side by side, rank by rank; then pairs of them; then quads
    const __m128i p01 = _mm_unpacklo_epi8(p[0], p[1]), p23 = _mm_unpacklo_epi8(p[2], p[3]);
    const __m128i p45 = _mm_unpacklo_epi8(p[4], p[5]), p67 = _mm_unpacklo_epi8(p[6], p[7]);
    const __m128i lo03 = _mm_unpacklo_epi16(p01, p23), hi03 = _mm_unpackhi_epi16(p01, p23);
    const __m128i lo47 = _mm_unpacklo_epi16(p45, p67), hi47 = _mm_unpackhi_epi16(p45, p67);
    const __m128i ranks[4] = { _mm_unpacklo_epi32(lo03, lo47), _mm_unpackhi_epi32(lo03, lo47),
                               _mm_unpacklo_epi32(hi03, hi47), _mm_unpackhi_epi32(hi03, hi47) };
    for (int r = 0; r < 4; r++) store_rank_pair(map + 32 * r, transpose_bits(ranks[r]));
}
#else
static inline uint64_t transpose_bits(uint64_t x) {
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    return x ^ t ^ (t << 28);
}
static inline void write_attack_map(uint8 *map, const uint64_t (&plane)[8]) {
    uint64_t w[8];
    for (int i = 0; i < 8; i++) w[i] = plane[i];
    // byte transposition: swap bytes, then byte pairs, then halves between words
    for (int i = 0; i < 8; i += 2) {
        uint64_t t = ((w[i] >> 8) ^ w[i + 1]) & 0x00FF00FF00FF00FFull;
        w[i + 1] ^= t;
        w[i] ^= t << 8;
    }
    for (int i = 0; i < 8; i += 4)
        for (int j = i; j < i + 2; j++) {
            uint64_t t = ((w[j] >> 16) ^ w[j + 2]) & 0x0000FFFF0000FFFFull;
            w[j + 2] ^= t;
            w[j] ^= t << 16;
        }
    for (int j = 0; j < 4; j++) {
        uint64_t t = ((w[j] >> 32) ^ w[j + 4]) & 0x00000000FFFFFFFFull;
        w[j + 4] ^= t;
        w[j] ^= t << 32;
    }
    // w[r] now holds, in byte b, rank r of plane b
    for (int r = 0; r < 8; r++) {
        const uint64_t bytes = transpose_bits(w[r]);
        if constexpr (std::endian::native == std::endian::little) {
            const uint64_t halves[2] = { bytes, 0 };
            std::memcpy(map + 16 * r, halves, sizeof halves);
        } else {
            for (int f = 0; f < 16; f++)
                map[16 * r + f] = f < 8 ? static_cast<uint8>(bytes >> (8 * f)) : 0;
        }
    }
}
#endif

// Writes both maps of the current ply from their planes ([colour][plane], as write_attack_map)
// on an x86-64 processor with AVX2 (and BMI1, BMI2 and POPCNT, which every processor with
// AVX2 has and the piece pass compiled for it uses), checked once at start-up: both colours
// go through one 256-bit transposition, a colour in each half, two ranks of each at a time.
// Elsewhere each piece pass writes its own map with write_attack_map.
// NOTE: callgrind, signature at depth 6: 1,040.5 million instructions writing each map with
// SSE2 as its pass ends, 1,000.4 million with both through AVX2 (1,043.6 million where the
// check says no). The portable build may not assume AVX2, hence the check.
#if defined(__x86_64__) && defined(__GNUC__)
int attack_maps_avx2 = [] {
    __builtin_cpu_init();  // the processor model is read before any constructor of the runtime's
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}();

[[gnu::target("avx2")]] static inline __m256i swap_bit_blocks_256(__m256i x, int shift,
                                                                 uint64_t mask) {
    const __m256i t = _mm256_and_si256(_mm256_xor_si256(x, _mm256_srli_epi64(x, shift)),
                                       _mm256_set1_epi64x(static_cast<long long>(mask)));
    return _mm256_xor_si256(x, _mm256_xor_si256(t, _mm256_slli_epi64(t, shift)));
}

// The eight bytes of the low half of each lane interleaved with the eight of its high half.
[[gnu::target("avx2")]] static inline __m256i interleave_bytes_256(__m256i x) {
    const __m256i order = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15,
                                           0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    return _mm256_shuffle_epi8(x, order);
}

[[gnu::target("avx2")]] static void write_attack_maps_avx2(uint8 *white, uint8 *black,
                                                          const uint64_t (&planes)[2][8]) {
    // planes 2i and 2i + 1 of White in the low lane, of Black in the high one; then the bytes
    // of the two interleaved in each lane, as unpacking two planes would (the byte
    // transposition of write_attack_map, in both halves at once)
    // NOTE: loading four planes at a time took 12 instructions here, a plane at a time 20
    // (callgrind: 949.8 -> 947.3 million)
    const __m256i white03 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(&planes[WHITE][0]));
    const __m256i white47 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(&planes[WHITE][4]));
    const __m256i black03 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(&planes[BLACK][0]));
    const __m256i black47 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(&planes[BLACK][4]));
    const __m256i p01 = interleave_bytes_256(_mm256_permute2x128_si256(white03, black03, 0x20));
    const __m256i p23 = interleave_bytes_256(_mm256_permute2x128_si256(white03, black03, 0x31));
    const __m256i p45 = interleave_bytes_256(_mm256_permute2x128_si256(white47, black47, 0x20));
    const __m256i p67 = interleave_bytes_256(_mm256_permute2x128_si256(white47, black47, 0x31));
    const __m256i lo03 = _mm256_unpacklo_epi16(p01, p23), hi03 = _mm256_unpackhi_epi16(p01, p23);
    const __m256i lo47 = _mm256_unpacklo_epi16(p45, p67), hi47 = _mm256_unpackhi_epi16(p45, p67);
    const __m256i ranks[4] = { _mm256_unpacklo_epi32(lo03, lo47), _mm256_unpackhi_epi32(lo03, lo47),
                               _mm256_unpacklo_epi32(hi03, hi47), _mm256_unpackhi_epi32(hi03, hi47) };
    const __m256i zero = _mm256_setzero_si256();
    for (int r = 0; r < 4; r++) {
        __m256i bytes = swap_bit_blocks_256(ranks[r], 7, 0x00AA00AA00AA00AAull);
        bytes = swap_bit_blocks_256(bytes, 14, 0x0000CCCC0000CCCCull);
        bytes = swap_bit_blocks_256(bytes, 28, 0x00000000F0F0F0F0ull);
        const __m256i even = _mm256_unpacklo_epi64(bytes, zero), odd = _mm256_unpackhi_epi64(bytes, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(white + 32 * r), _mm256_castsi256_si128(even));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(black + 32 * r), _mm256_extracti128_si256(even, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(white + 32 * r + 16), _mm256_castsi256_si128(odd));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(black + 32 * r + 16), _mm256_extracti128_si256(odd, 1));
    }
}
#else
int attack_maps_avx2 = 0;
static void write_attack_maps_avx2(uint8 *, uint8 *, const uint64_t (&)[2][8]) {}
#endif

// ---- the score cache --------------------------------------------------------------------------
//
// The latest full evaluations' scores by position key, for the quiescence search's stand-pat
// test: a node whose static score fails high returns it and reads nothing else an evaluation
// leaves behind (no maps, no counts), so a score seen before spares the whole evaluation.
// The score is a function of the board, the castling rights and the material: the key covers
// the first two and is compared in full, as the transposition table compares it, and the
// material is compared too (the search keeps it in step with the board, a test may not), so
// the search visits the same nodes with or without the cache. An entry also remembers
// whether the quiescence search found the position quiet (see mark_quiet_position).
// NOTE: measured on the signature at depth 6 (callgrind): 1,331.0 million instructions
// before, 1,289.2 with 4,096 entries, 1,281.1 with 8,192 and 1,272.6 with 16,384. The quiet
// mark (a quiescence node that handed out no capture answers from the cache alone the next
// time) took 1,276.1 million down to 1,255.7. Memory does not bound the size (a depth-11
// search is 6.6 to 6.7 MB resident with 8,192 entries, about 7.6 MB with 65,536), time does:
// 16,384, 32,768 and 65,536 entries take 1,253.1 million instructions down to 1,242.3,
// 1,232.3 and 1,222.9, but their misses in the 1 MB second-level cache (cachegrind, depth 6:
// 79,000 with 8,192 entries, 127,000 with 32,768) eat the saving. Pinned alternating runs at
// depth 9 (medians of 11 to 21 rounds) put them between 1 % slower and 1 % faster, and
// 32,768 entries with 4,096 pawn entries between 1.5 % slower and 2.8 % faster as the load
// of the machine changed; 65,536 entries with 4,096 pawn entries were 3 to 6 % slower. No
// larger size wins for certain, so the 8,192 entries stay.
struct ScoreEntry {
    uint64_t key;              // the position's key
    int score;                 // White's view
    uint32_t material : 31;    // know_stack[ply].material of the evaluation (low 31 bits)
    uint32_t quiet : 1;        // set by mark_quiet_position
};
constexpr int SCORE_CACHE_BITS = 13;
constexpr int SCORE_CACHE_SIZE = 1 << SCORE_CACHE_BITS;  // 8,192 entries, 128 KB
static_assert(sizeof(ScoreEntry) == 16, "an entry is 16 bytes");
// NOTE: the empty slots read key 0 and material 0: a key of 0 is never looked up.
// Per thread, as the pawn table is: no other thread writes an entry that this one reads.
static constinit thread_local ScoreEntry score_cache[SCORE_CACHE_SIZE]{};

void clear_score_cache() {
    for (ScoreEntry &e : score_cache) e = ScoreEntry{};
}

static inline uint32_t material_bits(int material) {
    return static_cast<uint32_t>(material) & 0x7FFFFFFFu;
}

// The entry of this position and material, or nullptr.
static inline ScoreEntry *score_entry() {
    ScoreEntry *e = &score_cache[board.hash & (SCORE_CACHE_SIZE - 1)];
    if (e->key != board.hash || e->material != material_bits(know_stack[ply].material) ||
        board.hash == 0)
        return nullptr;
    return e;
}

int cached_score(int *score, int *quiet) {
    const ScoreEntry *e = score_entry();
    if (!e) return 0;
    *score = board.side == BLACK ? -e->score : e->score;
    *quiet = e->quiet && board.enpassant == NO_SQUARE;
    return 1;
}

// NOTE: the key leaves out the en-passant square (the score does not read it) but the
// captures include the en-passant one, so the mark is made and read only without one.
void mark_quiet_position() {
    if (board.enpassant != NO_SQUARE) return;
    if (ScoreEntry *e = score_entry()) e->quiet = 1;
}

// ---- public routines ------------------------------------------------------------------------

// Prepares one evaluation at the current ply: points attack_tab at this ply's pair of maps and
// clears the accumulators (start_eval), and clears the piece counts of know_stack[ply] for a
// caller that runs the terms one by one (init_eval). A whole evaluation needs only the first:
// pawns_eval and basic_eval write every count (callgrind, signature at depth 6: 905.4 -> 903.4
// million instructions with AVX2, 980.3 -> 978.3 without). The maps are not cleared first: the
// piece pass writes their board half (0..127) whole, and pawns_eval writes the pawn-file
// summaries whole.
static void start_eval() {
    assert(ply >= 0 && ply < MAX_PLY);
    point_attack_maps();
#ifndef NDEBUG
    attack_maps_key[ply] = board.hash;
#endif
    know = &know_stack[ply];
    valueOpen[WHITE] = valueOpen[BLACK] = 0;
    valueEnd[WHITE] = valueEnd[BLACK] = 0;
}
int init_eval() {
    start_eval();
    for (int c = WHITE; c <= BLACK; c++)
        know->pawns[c] = know->knights[c] = know->bishops[c] = know->rooks[c] = know->queens[c] = 0;
    return 0;
}

// The evaluation of the reply to a null move: nothing the terms read depends on the side to
// move, so it is the evaluation of the ply below with the score's sign turned, and the
// accumulators, pawn summaries and king threats of that evaluation, the latest one made,
// still hold. What a fresh evaluation would write at this ply is copied: the board half of
// both attack maps and the piece counts, and the king threats where kings_eval writes them.
// NOTE: one evaluation in fourteen answers a null move (30,841 of 424,803 on the signature at
// depth 6); copying them saves 4 % of its instructions (callgrind: 1,652.0 -> 1,585.4 million).
static int evaluate_after_null_move() {
    null_move_evaluation = 0;
    assert(ply > 0 && move_hist[board.gameply].move == 0);
    const Knowledge *below = &know_stack[ply - 1];
    point_attack_maps();
#ifndef NDEBUG
    attack_maps_key[ply] = board.hash;
#endif
    std::memcpy(attack_tab[WHITE], &allattack_tab[ply - 1][WHITE][64], 128);
    std::memcpy(attack_tab[BLACK], &allattack_tab[ply - 1][BLACK][64], 128);
    know = &know_stack[ply];
    assert(know->material == below->material);
    for (int c = WHITE; c <= BLACK; c++) {
        know->pawns[c] = below->pawns[c];
        know->knights[c] = below->knights[c];
        know->bishops[c] = below->bishops[c];
        know->rooks[c] = below->rooks[c];
        know->queens[c] = below->queens[c];
        know->pieces[c] = below->pieces[c];
        if (know->material > ENDGAME_MATERIAL) know->king_threat[c] = below->king_threat[c];
    }
    return board.side == BLACK ? -last_score : last_score;
}

// The static score of `board` in centipawns from the side to move's view. Runs every term
// over the whole board (no lazy exit) and leaves this ply's attack maps, piece counts and
// the pawn-file summaries behind for the callers. Needs one king per colour and
// know_stack[ply].material set for the position.
// NOTE: a quiescence node that fails high on its stand pat reads only the score, yet there is
// no second, map-free routine for it. One was measured: the same score to the centipawn from
// 64-bit attack sets (the king-zone counts in bit slices, slider rays by bit scans), tried
// once a cheap estimate was near beta. A cut still cost 1,700 to 1,850 instructions against
// 1,955 for this routine, since the mobility needs every slider's rays anyway and counting the
// king zone costs about what the marks cost; the gated-out tries ate the rest. On the
// signature at depth 6 (1,255.7 million) it took 1,271 to 1,362 million whatever the gate,
// and the speed did not improve. Now that the maps come from square sets, all a cut could skip
// is their transposition: 46.2 million of the 977.0 million instructions at depth 6 with AVX2
// (130 an evaluation), and 116,328 of the 355,289 evaluations are such cuts, so at most 15
// million before the king-zone term pays for counting from the bit planes instead of bytes.
int evaluate() {
    if (null_move_evaluation) return evaluate_after_null_move();
    start_eval();
    pawns_eval();
    basic_eval();
    kings_eval();
    misc_eval();

    int open = valueOpen[WHITE] - valueOpen[BLACK];
    int end = valueEnd[WHITE] - valueEnd[BLACK];
    int m = know->material;
    int score;
    if (m > ENDGAME_MATERIAL) {
        // Tapered blend, truncating toward zero. Above 8460 (after promotions) the weights run
        // past 1 and below 0 unclamped. The products are taken in 64 bits: a position text can
        // hold far more material than a game reaches, and a 32-bit product would overflow
        // there; wherever 32 bits suffice the result is the same.
        int64_t blended = (int64_t)(m - ENDGAME_MATERIAL) * open +
                          (int64_t)(START_MATERIAL - m) * end;
        score = static_cast<int>(blended / (START_MATERIAL - ENDGAME_MATERIAL));
    } else {
        score = end;
    }

    // Insufficient material: no pawns, no rook or queen, at most one minor piece a side.
    if (know->pawns[WHITE] + know->pawns[BLACK] == 0 && know->pieces[WHITE] <= 1 &&
        know->pieces[BLACK] <= 1 && know->queens[WHITE] + know->queens[BLACK] == 0 &&
        know->rooks[WHITE] + know->rooks[BLACK] == 0)
        score = 0;

    last_score = score;
    ScoreEntry *cached = &score_cache[board.hash & (SCORE_CACHE_SIZE - 1)];
    cached->key = board.hash;
    cached->score = score;
    cached->material = material_bits(m);
    cached->quiet = 0;
    return board.side == BLACK ? -score : score;
}

// ---- the pawn-structure table ----------------------------------------------------------------
//
// Everything the pawn terms compute from the pawns alone (the base and placement values, the
// doubled and backward charges, the counts, pawn_file, backward_pawn and which pawns are
// passed) is kept per pawn structure, so that a node whose pawns an earlier node already had
// only marks the pawn attacks and values its passed pawns. The placement tables depend on the
// kings' wings as well, so the entry holds that choice too. The key is the structure itself
// (one bit per pawn and colour), compared exactly: a hit can never be another structure's
// entry, so the evaluation is bit-identical with or without the table.
// The passed pawns' values read the pieces and the kings, so they are computed at every node.
// NOTE: measured on the signature at depth 6 (callgrind): 93 % of the probes hit, and the pawn
// terms fell from 766 to 418 instructions an evaluation, 8 % of the whole search. 4,096
// entries hit 95 % and save only 0.3 % more instructions (1,253.1 -> 1,249.9 million with
// 2,048, 1,247.6 with 4,096), and they cost that back in cache misses (cachegrind: 104,000
// second-level misses against 79,000): pinned alternating runs at depth 9 found 4,096
// entries 0.1 and 1.0 % faster, within the noise. They would fit in memory now (136 KB more
// than the 1,024 entries, 6.6 to 6.7 MB resident after a depth-11 search).
struct PawnEntry {
    uint64_t pawns[2];          // the key: bit (rank * 8 + file) for every pawn of each colour
    uint64_t passed[2];         // the passed pawns, same bit layout
    int open[2], end[2];        // every pawn term but the passed pawns, per colour
    int8 file[2][10];           // pawn_file
    int8 rear[2][10];           // backward_pawn
    uint8 count[2];             // pawns per colour
    uint8 wings;                // WINGS_* of the placement tables; 0 for an empty slot
};
constexpr int WINGS_SAME = 1, WINGS_WHITE_QUEEN_SIDE = 2, WINGS_WHITE_KING_SIDE = 3;
constexpr int PAWN_TABLE_BITS = 10;
constexpr int PAWN_TABLE_SIZE = 1 << PAWN_TABLE_BITS;  // 1,024 entries, 96 KB
static_assert(sizeof(PawnEntry) == 96, "an entry is 96 bytes");
static_assert(sizeof(PawnEntry::file) == sizeof pawn_file &&
                  sizeof(PawnEntry::rear) == sizeof backward_pawn,
              "the entry holds the summaries whole");
static constinit thread_local PawnEntry pawn_table[PAWN_TABLE_SIZE]{};  // per thread

static inline PawnEntry *pawn_slot(uint64_t white, uint64_t black, int wings) {
    uint64_t h = white * 0x9E3779B97F4A7C15ull ^ black * 0xC2B2AE3D27D4EB4Full ^
                 static_cast<uint64_t>(wings);
    return &pawn_table[(h * 0xFF51AFD7ED558CCDull) >> (64 - PAWN_TABLE_BITS)];
}

void clear_pawn_table() {
    for (PawnEntry &e : pawn_table) e = PawnEntry{};
}

// One colour's pawns as a set, and the squares they attack (pawn_capture_set).
template <int c>
static uint64_t pawn_attacks() {
    const uint64_t set = board.piece_set[make_code(c, PAWN)];
    pawn_capture_set[c][0] = pawn_reach_left(c, set);
    pawn_capture_set[c][1] = pawn_reach_right(c, set);
    return set;
}

// The first pawn pass of one colour, into the entry: values, count, file summaries (left in
// pawn_file and backward_pawn, which init_eval cleared).
template <int c>
static void pawn_census(const SquareTable &open_tab, PawnEntry *e) {
    int8 *files = pawn_file[c], *rear = backward_pawn[c];
    int open = 0, end = 0, count = 0;
    for (int s : squares_of(make_code(c, PAWN))) {
        int f = (s & 7) + 1, r = s >> 4;
        open += PAWN_OPEN_VALUE + open_tab[c][s];
        end += PAWN_VALUE + pawn_end_tab[c][s];
        count++;
        files[f]++;
        if (c == WHITE ? r < rear[f] : r > rear[f]) rear[f] = static_cast<int8>(r);
    }
    e->open[c] = open;
    e->end[c] = end;
    e->count[c] = static_cast<uint8>(count);
}

// The second pawn pass of one colour, into the entry: doubled and backward charges and the
// set of passed pawns, once both colours' files are known.
template <int c>
static void pawn_structure(PawnEntry *e) {
    const int8 *files = pawn_file[c], *own = backward_pawn[c], *enemy = backward_pawn[c ^ 1];
    int open = 0, end = 0;
    uint64_t passed_set = 0;
    for (int s : squares_of(make_code(c, PAWN))) {
        int f = s & 7, r = s >> 4;
        if (files[f + 1] > 1) {  // doubled: every pawn on the file pays
            open -= DOUBLED_PAWN_OPEN;
            end -= DOUBLED_PAWN_END;
        }
        // backward: no own pawn on a neighbouring file level with it or behind it; an
        // empty neighbour file reads as "ahead", so an isolated pawn is caught as well
        bool backward = c == WHITE ? r < own[f] && r < own[f + 2] : r > own[f] && r > own[f + 2];
        if (backward) {
            open -= BACKWARD_PAWN_OPEN;
            end -= BACKWARD_PAWN_END;
        }
        // passed: no enemy pawn ahead of it on its own or a neighbouring file
        bool passed = c == WHITE ? enemy[f] <= r && enemy[f + 1] <= r && enemy[f + 2] <= r
                                 : enemy[f] >= r && enemy[f + 1] >= r && enemy[f + 2] >= r;
        if (passed) passed_set |= square_bit_tab[s];
    }
    e->open[c] += open;
    e->end[c] += end;
    e->passed[c] = passed_set;
}

template <int color>
static int passed_pawn_value(int s, int rank);

// Adds one colour's pawn terms from its entry, valuing the passed pawns on the board.
template <int c>
static void pawn_values(const PawnEntry *e) {
    int open = e->open[c], end = e->end[c];
    for (uint64_t set = e->passed[c]; set; set &= set - 1) {
        int s = bit_square(std::countr_zero(set));
        int v = passed_pawn_value<c>(s, s >> 4);
        end += v;
        open += v / 2;
    }
    valueOpen[c] += open;
    valueEnd[c] += end;
    know->pawns[c] = e->count[c];
}

// Pawn placement and structure: base values, the opening table chosen by the kings' wings,
// the endgame table, doubled, backward (isolated included) and passed pawns. Counts the pawns,
// fills pawn_file and backward_pawn (whole) and marks the pawn attacks. Needs init_eval.
void pawns_eval() {
    int wf = king_square(WHITE) & 7, bf = king_square(BLACK) & 7;
    int wings = WINGS_SAME;
    if (wf >= F_FILE && bf <= D_FILE) wings = WINGS_WHITE_KING_SIDE;
    else if (wf <= D_FILE && bf >= F_FILE) wings = WINGS_WHITE_QUEEN_SIDE;
    const uint64_t white = pawn_attacks<WHITE>(), black = pawn_attacks<BLACK>();

    PawnEntry *e = pawn_slot(white, black, wings);
    if (e->wings == wings && e->pawns[WHITE] == white && e->pawns[BLACK] == black) {
        std::memcpy(pawn_file, e->file, sizeof pawn_file);
        std::memcpy(backward_pawn, e->rear, sizeof backward_pawn);
    } else {
        // NOTE: the summaries are cleared here, where the census counts into them, rather
        // than in init_eval: on a hit (93 % of the evaluations) the entry's copy replaces
        // them whole. 1,279.4 -> 1,276.1 million instructions on the signature at depth 6.
        for (int i = 0; i < 10; i++) {
            pawn_file[WHITE][i] = pawn_file[BLACK][i] = 0;
            backward_pawn[WHITE][i] = 6;
            backward_pawn[BLACK][i] = 1;
        }
        const SquareTable *open_tab[2] = { &pawn_tab, &pawn_tab };
        if (wings == WINGS_WHITE_KING_SIDE) {
            open_tab[WHITE] = &queenstorm_tab;
            open_tab[BLACK] = &kingstorm_tab;
        } else if (wings == WINGS_WHITE_QUEEN_SIDE) {
            open_tab[WHITE] = &kingstorm_tab;
            open_tab[BLACK] = &queenstorm_tab;
        }
        pawn_census<WHITE>(*open_tab[WHITE], e);
        pawn_census<BLACK>(*open_tab[BLACK], e);
        pawn_structure<WHITE>(e);
        pawn_structure<BLACK>(e);
        std::memcpy(e->file, pawn_file, sizeof pawn_file);
        std::memcpy(e->rear, backward_pawn, sizeof backward_pawn);
        e->pawns[WHITE] = white;
        e->pawns[BLACK] = black;
        e->wings = static_cast<uint8>(wings);
    }
    pawn_values<WHITE>(e);
    pawn_values<BLACK>(e);
}

// Value in centipawns of the passed pawn of `color` on s (rank index `rank`): the base by
// rank, halved when blocked, raised by pawns beside or diagonally behind it and by a rook of
// its colour behind it, and below ENDGAME_MATERIAL corrected by the two kings' distances.
// Written once per colour, as the pawn pass calls it, so that "ahead" is a constant.
template <int color>
static int passed_pawn_value(int s, int rank) {
    const uint8 *sq = board.square;
    constexpr int ahead = color == WHITE ? 16 : -16;
    constexpr int own_pawn = make_code(color, PAWN);
    const int adv = pawn_advance[color][rank];
    int v = adv;
    if (sq[s + ahead] != EMPTY) v = adv / 2;  // blocked by anything
    // support: diagonally behind and beside
    constexpr int support[4] = { -ahead - 1, -ahead + 1, 1, -1 };
    for (int d : support)
        if (sq[s + d] == own_pawn) v += 2 * adv;
    // rook behind: the nearest piece behind it on the file, if any
    constexpr int behind = color == WHITE ? 3 : 2;  // -16 and +16 in queen_move_vec
    static_assert(queen_move_vec[behind] == -ahead, "the direction behind the pawn");
    const uint64_t pieces_behind =
        reach_tab.ray[s][behind] & (board.occupied[WHITE] | board.occupied[BLACK]);
    if (pieces_behind) {
        const int t = bit_square(nearest_on_ray(behind, pieces_behind));
        if ((sq[t] & 7) == ROOK) v += (sq[t] >> 3) == color ? PASSED_ROOK_BEHIND : -PASSED_ROOK_BEHIND;
    }
    if (know->material >= ENDGAME_MATERIAL) return v;
    // endgame: the own king should escort it, the enemy king is too late the further it is
    int own_king = king_square(color), enemy_king = king_square(color ^ 1);
    v -= distance[s > own_king ? s - own_king : own_king - s] * adv / PASSED_KING_DIVISOR;
    v += distance[s > enemy_king ? s - enemy_king : enemy_king - s] * adv / PASSED_KING_DIVISOR;
    return v;
}

int passed_pawn(int color, int s, int rank) {
    return color == WHITE ? passed_pawn_value<WHITE>(s, rank) : passed_pawn_value<BLACK>(s, rank);
}

// The piece pass finds its pieces in square sets, by bit (8 * rank + file): the tables it
// reads are the 0x88 ones re-indexed so, built from them, which spares a conversion a piece
// (callgrind, signature at depth 6: 995.8 -> 977.0 million instructions). A piece's table
// holds its material too (`value`), which spares an addition a piece (971.6 -> 961.2 million
// with AVX2, 1,015.5 -> 1,005.7 million without).
typedef std::array<std::array<int, 64>, 2> BitTable;
static constexpr BitTable by_bit(const SquareTable &t, int value = 0) {
    BitTable bits{};
    for (int c = WHITE; c <= BLACK; c++)
        for (int b = 0; b < 64; b++) bits[c][b] = value + t[c][bit_square(b)];
    return bits;
}
static constexpr BitTable knight_by_bit = by_bit(knight_tab, KNIGHT_VALUE),
                          bishop_by_bit = by_bit(bishop_tab, BISHOP_VALUE),
                          rook_by_bit = by_bit(rook_tab, ROOK_VALUE),
                          queen_by_bit = by_bit(queen_tab, QUEEN_VALUE),
                          outposts_by_bit = by_bit(outposts);
// The king, on its 0x88 square, likewise.
static constexpr SquareTable with_value(const SquareTable &t, int value) {
    SquareTable v{};
    for (int c = WHITE; c <= BLACK; c++)
        for (int s = 0; s < 128; s++) v[c][s] = value + t[c][s];
    return v;
}
static constexpr SquareTable king_open_value = with_value(king_tab, KING_VALUE),
                             king_end_value = with_value(king_end_tab, KING_VALUE);
static constexpr std::array<uint64_t, 64> knight_reach_by_bit = [] {
    std::array<uint64_t, 64> t{};
    for (int b = 0; b < 64; b++)
        for (int i = 0; i < 8; i++)
            if (on_board(bit_square(b) + knight_move_vec[i]))
                t[b] |= square_bit_tab[bit_square(b) + knight_move_vec[i]];
    return t;
}();
static_assert(knight_by_bit[WHITE][square_bit_index(E4)] == KNIGHT_VALUE + knight_tab[WHITE][E4] &&
                  knight_reach_by_bit[0] == (square_bit_tab[B3] | square_bit_tab[C2]),
              "the re-indexed tables read as the 0x88 ones");

// The bytes of the squares of `crowded`, where eight or more pieces of colour c attack, marked
// one attack at a time in the order of the passes (pawns, knights, bishops, rooks, queens, the
// king). Within one kind the order does not matter: every mark sets the same bit.
// NOTE: kept out of line: a position text can crowd a square so, a game hardly ever, and
// inlined into the piece pass its set-up was paid at every evaluation (callgrind, signature
// at depth 6: 1,064.5 million instructions inlined, 1,049.9 out of line).
template <int c>
[[gnu::noinline, gnu::cold]] static void mark_crowded_squares(uint8 *map, uint64_t crowded,
                                                             uint64_t occupied) {
    for (; crowded; crowded &= crowded - 1) {
        const uint64_t bit = crowded & (0 - crowded);
        uint8 byte = 0;
        // one mark: set the kind, then count it. NOTE: 8-bit arithmetic on purpose; the
        // eighth attacker carries into the pawn bit, and further ones on from there
        auto mark_if = [&](uint64_t set, int kind) {
            if (set & bit) byte = static_cast<uint8>((byte | kind) + 1);
        };
        mark_if(pawn_capture_set[c][0], piece_attack[PAWN]);
        mark_if(pawn_capture_set[c][1], piece_attack[PAWN]);
        for (int s : squares_of(make_code(c, KNIGHT))) mark_if(reach_tab.knight[s], piece_attack[KNIGHT]);
        int unused = 0;
        for (int s : squares_of(make_code(c, BISHOP)))
            mark_if(bishop_reach(square_bit_index(s), occupied, unused), piece_attack[BISHOP]);
        for (int s : squares_of(make_code(c, ROOK)))
            mark_if(rook_reach(square_bit_index(s), occupied, unused), piece_attack[ROOK]);
        for (int s : squares_of(make_code(c, QUEEN)))
            mark_if(queen_reach(square_bit_index(s), occupied), piece_attack[QUEEN]);
        mark_if(reach_tab.king[king_square(c)], piece_attack[KING]);
        map[bit_square(std::countr_zero(crowded))] = byte;
    }
}

// The piece pass of one colour (basic_eval below). Written once per colour so that the
// colour's table halves are fixed at compile time; the counts and both accumulators are kept
// in locals and stored once at the end; the attack planes go to `planes` (bit b of each attack
// byte in planes[b]) and the squares eight or more of the colour's pieces attack to crowded,
// for basic_eval to write both maps at once (the `joint` instance, attack_maps_avx2); without
// AVX2 the pass writes its colour's map itself and leaves them unset. With `popcnt` the
// counts of pieces and of the sliders' squares are population counts, which only pays where
// that is one instruction.
template <int c, bool popcnt, bool joint>
[[gnu::always_inline]] static inline void piece_pass(uint64_t (&planes)[8], uint64_t &crowded) {
    constexpr int x = c ^ 1;
    const uint64_t occupied = board.occupied[WHITE] | board.occupied[BLACK];
    const uint64_t pawn_left = pawn_capture_set[c][0], pawn_right = pawn_capture_set[c][1];
    AttackPlanes a{};
    a.count[0] = pawn_left ^ pawn_right;  // a square takes at most one pawn attack of each side
    a.count[1] = pawn_left & pawn_right;
    a.kind[KIND_PAWN] = pawn_left | pawn_right;
    int v = 0;       // terms that count alike in both phases
    int end = 0;     // endgame-only terms
    // the pieces of each kind: counted as the loops go, or with POPCNT once they are done,
    // which spares the loops four live counters (callgrind, signature at depth 6 with AVX2:
    // 910.1 -> 905.4 million instructions)
    int knights = 0, bishops = 0, rooks = 0, queens = 0;

    // the pieces of each kind in the order of their sets (every term is a sum), their squares
    // as bits, with the tables re-indexed alike (by_bit)
    for (uint64_t set = board.piece_set[make_code(c, KNIGHT)]; set; set &= set - 1) {
        const int b = std::countr_zero(set);
        v += knight_by_bit[c][b];  // material and placement
        if constexpr (!popcnt) knights++;
        if ((a.kind[KIND_PAWN] >> b) & 1) v += outposts_by_bit[c][b];  // defended by a pawn
        count_attacks<false>(a, knight_reach_by_bit[b], KIND_MINOR);
    }
    for (uint64_t set = board.piece_set[make_code(c, BISHOP)]; set; set &= set - 1) {
        const int b = std::countr_zero(set);
        v += bishop_by_bit[c][b];  // material and placement
        if constexpr (!popcnt) bishops++;
        int mobility = 0;
        const uint64_t reach = bishop_reach(b, occupied, mobility);
        if constexpr (popcnt) mobility = std::popcount(reach & ~occupied);  // the same count
        count_attacks<false>(a, reach, KIND_MINOR);
        v += bishop_mob[mobility];
    }
    for (uint64_t set = board.piece_set[make_code(c, ROOK)]; set; set &= set - 1) {
        const int b = std::countr_zero(set);
        v += rook_by_bit[c][b];  // material and placement
        if constexpr (!popcnt) rooks++;
        // pawn_rank counts from the colour's own first rank: its seventh is rank index 6 or 1
        constexpr int seventh = c == WHITE ? SEVENTH_RANK : 7 - SEVENTH_RANK;
        if ((b >> 3) == seventh)  // endgame only; more with the king cut off
            end += pawn_rank[c][king_square(x)] == LAST_RANK ? ROOK_SEVENTH_KING_END
                                                             : ROOK_SEVENTH_END;
        int f = (b & 7) + 1;
        if (pawn_file[c][f] == 0) v += pawn_file[x][f] == 0 ? ROOK_OPEN_FILE : ROOK_HALF_OPEN_FILE;
        int mobility = 0;
        const uint64_t reach = rook_reach(b, occupied, mobility);
        if constexpr (popcnt) mobility = std::popcount(reach & ~occupied);  // the same count
        count_attacks(a, reach, KIND_ROOK);
        v += rook_mob[mobility];
    }
    for (uint64_t set = board.piece_set[make_code(c, QUEEN)]; set; set &= set - 1) {
        const int b = std::countr_zero(set);
        v += queen_by_bit[c][b];  // material and placement
        if constexpr (!popcnt) queens++;
        count_attacks(a, queen_reach(b, occupied), KIND_QUEEN);
    }
    int k = king_square(c);
    count_attacks(a, reach_tab.king[k], KIND_KING);

    if constexpr (popcnt) {
        knights = std::popcount(board.piece_set[make_code(c, KNIGHT)]);
        bishops = std::popcount(board.piece_set[make_code(c, BISHOP)]);
        rooks = std::popcount(board.piece_set[make_code(c, ROOK)]);
        queens = std::popcount(board.piece_set[make_code(c, QUEEN)]);
    }
    // The minor pieces' attacks were counted without looking for an eighth attacker: two pawns
    // and five pieces bring a square to 7 at most. More minors than that (promotions) have
    // every square marked one attack at a time, which gives the same bytes where none is
    // crowded.
    // NOTE: callgrind, signature at depth 6: 847.6 -> 834.2 million instructions with AVX2,
    // 901.3 -> 891.0 without; at depth 9, medians of 9 alternating runs, 2.277 -> 2.254 s with
    // AVX2, 2.304 -> 2.294 s without.
    if (knights + bishops > 5) a.crowded = ~uint64_t{0};
    const uint64_t map_planes[8] = { a.count[0], a.count[1], a.count[2], a.kind[0],
                                     a.kind[1],  a.kind[2],  a.kind[3],  a.kind[4] };
    if constexpr (joint) {
        for (int i = 0; i < 8; i++) planes[i] = map_planes[i];
        crowded = a.crowded;
    } else {
        write_attack_map(attack_tab[c], map_planes);
        if (a.crowded) mark_crowded_squares<c>(attack_tab[c], a.crowded, occupied);
    }

    if (bishops > 1) v += BISHOP_PAIR_PER_GAP * (16 - know->pawns[WHITE] - know->pawns[BLACK]);
    valueOpen[c] += king_open_value[c][k] + v;
    valueEnd[c] += king_end_value[c][k] + end + v;
    know->knights[c] = knights;
    know->bishops[c] = bishops;
    know->rooks[c] = rooks;
    know->queens[c] = queens;
    know->pieces[c] = knights + bishops + rooks + queens;
}

// Material, placement, mobility and outposts of the pieces, rook files and the seventh
// rank, the bishop pair; counts the pieces and marks their attacks. Needs pawns_eval (the
// outposts read the pawn bits, the rook files pawn_file, the bishop pair the pawn counts).
#if defined(__x86_64__) && defined(__GNUC__)
// Where the maps are written with AVX2 the piece pass is compiled for that processor's
// instruction set, which has BMI1, BMI2 and POPCNT too (attack_maps_avx2 checks all four):
// bit scans, clearing a set's lowest bit, shifts by a register and "and not" take an
// instruction fewer each, and the sliders' mobility is one population count of the reach.
// NOTE: callgrind, signature at depth 6: 946.4 million instructions with the portable pass,
// 930.5 compiled so, 915.2 with the counts by POPCNT. The portable pass lost its test of the
// flag and its plane stores on the way, 989.3 -> 981.5 million without AVX2.
[[gnu::target("avx2,bmi,bmi2,popcnt")]] static void basic_eval_avx2() {
    uint64_t planes[2][8], crowded[2] = {};
    piece_pass<WHITE, true, true>(planes[WHITE], crowded[WHITE]);
    piece_pass<BLACK, true, true>(planes[BLACK], crowded[BLACK]);
    write_attack_maps_avx2(attack_tab[WHITE], attack_tab[BLACK], planes);
    const uint64_t occupied = board.occupied[WHITE] | board.occupied[BLACK];
    if (crowded[WHITE]) mark_crowded_squares<WHITE>(attack_tab[WHITE], crowded[WHITE], occupied);
    if (crowded[BLACK]) mark_crowded_squares<BLACK>(attack_tab[BLACK], crowded[BLACK], occupied);
}
#else
static void basic_eval_avx2() {}
#endif

// WebAssembly has a population count instruction (i64.popcnt); the portable x86-64 build may
// not assume one, and elsewhere the builtin may be a sequence of a dozen instructions.
// NOTE: the WebAssembly engine searched the benchmark positions at depth 9 1.5 % faster in
// Node.js and 2.4 % faster in Chromium with the counts than without (web speed tool, medians
// of four alternating rounds).
#if defined(__wasm__)
constexpr bool PORTABLE_POPCOUNT = true;
#else
constexpr bool PORTABLE_POPCOUNT = false;
#endif

void basic_eval() {
    if (attack_maps_avx2) return basic_eval_avx2();
    uint64_t planes[2][8], crowded[2] = {};
    piece_pass<WHITE, PORTABLE_POPCOUNT, false>(planes[WHITE], crowded[WHITE]);
    piece_pass<BLACK, PORTABLE_POPCOUNT, false>(planes[BLACK], crowded[BLACK]);
}

// The attack bytes of the three squares s, s + 1 and s + 2 of a map in the low three bytes of
// a word, the first lowest. Cells off the board read 0 (quenox.h, beside allattack_tab).
static inline uint64_t three_bytes(const uint8 *map, int s) {
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t w;
        std::memcpy(&w, map + s, sizeof w);
        return w & 0xFFFFFF;
    } else {
        return map[s] | map[s + 1] << 8 | map[s + 2] << 16;
    }
}

// Shelter and threat count of one colour's king (kings_eval below), with the direction of
// "up" and the table halves fixed per colour.
template <int c>
static int king_safety(const uint8 *enemy_map) {
    constexpr int up = c == WHITE ? 16 : -16;
    const uint8 *sq = board.square;
    const auto &shield = king_shield_value[c];
    const auto &far = king_shield_far[c];
    int k = king_square(c), f = k & 7;

    // shelter: own pawns and minor pieces on the three squares in front, half two ranks ahead
    valueOpen[c] += shield[sq[k + up - 1]] + shield[sq[k + up]] + shield[sq[k + up + 1]] +
                    far[sq[k + 2 * up - 1]] + far[sq[k + 2 * up]] + far[sq[k + 2 * up + 1]];

    // threat: the enemy's bytes on the king's eight neighbours, one per byte of a word (the
    // row below, the two beside, the row above), each attacked one costing its attackers + 1;
    // every kind bearing on them or on the three squares two ranks ahead joins the pattern.
    // Off the board a byte is 0 and adds nothing.
    constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full, HIGH = 0x8080808080808080ull;
    constexpr uint64_t BYTES = 0x0101010101010101ull;
    const uint64_t beside = three_bytes(enemy_map, k - 1);
    const uint64_t ring = three_bytes(enemy_map, k - 17) | (beside & 0xFF) << 24 |
                          (beside >> 16) << 32 | three_bytes(enemy_map, k + 15) << 40;
    const uint64_t attacked = (((ring & LOW7) + LOW7) | ring) & HIGH;  // 0x80 where not 0
    const uint64_t cost = (ring & (ATTACK_COUNT_MASK * BYTES)) + (attacked >> 7);
    int t = king_exposed[c][k] + static_cast<int>((cost * BYTES) >> 56);  // at most 8 * 8
    uint64_t kinds = ring | three_bytes(enemy_map, k + 2 * up - 1);
    kinds |= kinds >> 32;
    kinds |= kinds >> 16;
    kinds |= kinds >> 8;
    const int pattern = static_cast<int>(kinds & 0xFF);
    // pawnless files beside and under the king (beyond the edge counts as pawnless)
    t += king_pawnshield_threat[pawn_file[c][f]] + king_pawnshield_threat[pawn_file[c][f + 1]] +
         king_pawnshield_threat[pawn_file[c][f + 2]];
    return t + attack_pattern[pattern >> ATTACK_KIND_SHIFT];
}

// King shelter and king threat, opening only (material above ENDGAME_MATERIAL): the shelter
// adds, the threat count t costs t * t. Stores the counts in king_threat and know_stack[ply].
// Needs both complete attack maps and pawn_file.
void kings_eval() {
    if (know->material <= ENDGAME_MATERIAL) return;
    king_threat[WHITE] = know->king_threat[WHITE] = king_safety<WHITE>(attack_tab[BLACK]);
    king_threat[BLACK] = know->king_threat[BLACK] = king_safety<BLACK>(attack_tab[WHITE]);
    valueOpen[WHITE] -= king_threat[WHITE] * king_threat[WHITE];
    valueOpen[BLACK] -= king_threat[BLACK] * king_threat[BLACK];
}

// By colour and king square, the squares where a rook of the colour is shut in by its king:
// g and h of its first rank with the king on f or g, a and b with it on c or d.
static constexpr std::array<std::array<uint64_t, 128>, 2> shut_in_rooks = [] {
    std::array<std::array<uint64_t, 128>, 2> t{};
    t[WHITE][F1] = t[WHITE][G1] = square_bit_tab[G1] | square_bit_tab[H1];
    t[WHITE][C1] = t[WHITE][D1] = square_bit_tab[A1] | square_bit_tab[B1];
    t[BLACK][F8] = t[BLACK][G8] = square_bit_tab[G8] | square_bit_tab[H8];
    t[BLACK][C8] = t[BLACK][D8] = square_bit_tab[A8] | square_bit_tab[B8];
    return t;
}();

// The number of the four attack bytes from `map` on whose pawn bit is set.
static inline int pawn_bits_of_four(const uint8 *map) {
    uint32_t w;
    std::memcpy(&w, map, sizeof w);  // any byte order: the sum does not depend on it
    constexpr uint32_t PAWN_BITS = ATTACK_PAWN * 0x01010101u;
    static_assert(ATTACK_PAWN == 8, "the pawn bits sum into bits 27..29 of the word");
    return static_cast<int>(((w & PAWN_BITS) * 0x01010101u) >> 27);
}

// Development, centre pawn control and rooks shut in by their own king, opening only
// (material above ENDGAME_MATERIAL). Reads the piece sets, board.castle and the pawn bits of
// the maps.
void misc_eval() {
    if (know->material <= ENDGAME_MATERIAL) return;
    const int wn = make_code(WHITE, KNIGHT), wb = make_code(WHITE, BISHOP);
    const int bn = make_code(BLACK, KNIGHT), bb = make_code(BLACK, BISHOP);

    // development: minor pieces at home and castling not done, by content only; the knights'
    // home squares b and g of the first rank are bits 1 and 6 of its byte of a set, the
    // bishops' c and f bits 2 and 5
    constexpr uint64_t knight_home = 0x42, bishop_home = 0x24;
    const uint64_t white_undeveloped = (board.piece_set[wn] & knight_home) |
                                       (board.piece_set[wb] & bishop_home);
    const uint64_t black_undeveloped = (board.piece_set[bn] & knight_home << 56) |
                                       (board.piece_set[bb] & bishop_home << 56);
    int d = DEVELOPMENT_STEP * count_in_byte(white_undeveloped);
    if (board.castle & (CASTLE_WK | CASTLE_WQ)) d += DEVELOPMENT_STEP;
    valueOpen[WHITE] -= development_penalty[d];
    d = DEVELOPMENT_STEP * count_in_byte(black_undeveloped >> 56);
    if (board.castle & (CASTLE_BK | CASTLE_BQ)) d += DEVELOPMENT_STEP;
    valueOpen[BLACK] -= development_penalty[d];

    // centre: pawns bearing on the middle of the opponent's half, c5-f5 for White and c4-f4
    // for Black: the four bytes in a row of the map read as one word, their pawn bits summed
    // by one multiplication into the top byte
    valueOpen[WHITE] += CENTRE_PAWN_BONUS * pawn_bits_of_four(attack_tab[WHITE] + C5);
    valueOpen[BLACK] += CENTRE_PAWN_BONUS * pawn_bits_of_four(attack_tab[BLACK] + C4);

    // rooks shut in by their own king: one charge, however many rooks stand there
    if (board.piece_set[make_code(WHITE, ROOK)] & shut_in_rooks[WHITE][king_square(WHITE)])
        valueOpen[WHITE] -= ROOK_SHUT_IN;
    if (board.piece_set[make_code(BLACK, ROOK)] & shut_in_rooks[BLACK][king_square(BLACK)])
        valueOpen[BLACK] -= ROOK_SHUT_IN;
}
