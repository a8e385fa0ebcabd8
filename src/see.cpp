// SPDX-License-Identifier: GPL-3.0-or-later
// see.cpp -- static exchange evaluation: the table-driven quicksee that the move ordering
// and the hanging-material measure use, and the board-walking see.
//
// Writes quicksee_tab and recapture_gain (once, at start-up) and its own attacker lists atks
// and defs.

#include <array>
#include <cassert>

#include "quenox.h"

// The attacker lists of the latest see(): the other colour's, then the mover's own.
static AttackList atks, defs;

// Attack sets are attack bytes: count in bits 0-2, kind bits 8 pawn, 16 minor, 32 rook,
// 64 queen, 128 king. The two tables below use an attack set up cheapest attacker first.

static constexpr std::array<uint8, 256> make_smallest_attacker() {
    std::array<uint8, 256> t{};
    for (int b = 0; b < 256; b++)
        t[b] = (b & ATTACK_PAWN) ? 1 : (b & ATTACK_MINOR) ? 3 : (b & ATTACK_ROOK) ? 5
             : (b & ATTACK_QUEEN) ? 10 : (b & ATTACK_KING) ? 100 : 10;
    return t;
}

static constexpr std::array<uint8, 256> make_smallest_removed() {
    std::array<uint8, 256> t{};
    for (int b = 0; b < 256; b++) {
        int kinds = 0, low = 0;
        for (int bit = ATTACK_PAWN; bit <= ATTACK_KING; bit <<= 1)
            if (b & bit) {
                kinds++;
                if (!low) low = bit;
            }
        int count = b & ATTACK_COUNT_MASK;
        // Another attacker may share the kind of the one used while the count still covers
        // every kind; otherwise the cheapest kind is gone with it.
        t[b] = static_cast<uint8>(count - 1 >= kinds ? b - 1 : b - 1 - low);
    }
    return t;
}

constexpr std::array<uint8, 256> smallest_attacker = make_smallest_attacker();
constexpr std::array<uint8, 256> smallest_removed = make_smallest_removed();
static_assert(smallest_removed[0x1A] == 0x11 && smallest_removed[0x1B] == 0x1A &&
                  smallest_removed[0xFF] == 0xFE,
              "the cheapest attacker is used first");

// The gain of the colour with attack set `mine` that may capture a piece worth v which the
// other colour covers with `theirs`; a capture that does not pay is not made.
int quickswap(int mine, int theirs, int v) {
    if ((mine & ATTACK_COUNT_MASK) == 0) return 0;
    if ((theirs & ATTACK_COUNT_MASK) == 0) return v;
    int r = v - quickswap(theirs, smallest_removed[mine], smallest_attacker[mine]);
    return r > 0 ? r : 0;
}

// quickswap(mine, theirs, v) is 0 without an attacker, v without a defender, and otherwise
// v less what the other colour gains by recapturing the cheapest attacker, clamped at 0. That
// recapture's gain does not depend on v, so it is worked out once per pair of attack sets
// (its own recursion reaches pairs of smaller sets, which are memoised) and each row of the
// table only subtracts it from its own victim's value.
// NOTE: filling the table by calling quickswap for each of its 393,216 entries took 20
// million instructions, three quarters of the engine's start-up; this takes 4.5 million
// (callgrind), and the start-up to "uciok" fell from about 6.5 to about 2 ms with the
// table's calloc (init.cpp).
// By mine * 256 + theirs, for a mine with an attacker; -1 until known.
static int8 recapture_gain[65536];

static int recapture(int mine, int theirs) {
    int8 &known = recapture_gain[mine * 256 + theirs];
    if (known >= 0) return known;
    int gain = 0;  // the other colour's, capturing the piece worth smallest_attacker[mine]
    if (theirs & ATTACK_COUNT_MASK) {
        const int rest = smallest_removed[mine], v = smallest_attacker[mine];
        if ((rest & ATTACK_COUNT_MASK) == 0) gain = v;
        else {
            int r = v - recapture(theirs, rest);
            gain = r > 0 ? r : 0;
        }
    }
    known = static_cast<int8>(gain);
    return gain;
}

int init_quicksee() {
    for (int8 &g : recapture_gain) g = -1;
    for (int mine = 0; mine < 256; mine++)
        if (mine & ATTACK_COUNT_MASK)
            for (int theirs = 0; theirs < 256; theirs++) recapture(mine, theirs);
    for (int t = PAWN; t <= KING; t++) {
        const int v = see_value[t];
        int8 *row = quicksee_tab[t - 1];
        for (int j = 0; j < 65536; j++) {
            const int mine = j >> 8, theirs = j & 255;
            int r = (theirs & ATTACK_COUNT_MASK) ? v - recapture_gain[j] : v;
            row[j] = static_cast<int8>((mine & ATTACK_COUNT_MASK) == 0 || r < 0 ? 0 : r);
        }
    }
    return 0;
}

// The table-driven exchange estimate of a capture, in exchange units, for the owner of the
// piece on the from-square. Reads only the two attack bytes of the target square, so the
// maps of the current ply must describe the current position (evaluate first, move nothing).
int quicksee(int move) {
    int f = move_from(move), t = move_to(move);
    int p = board.square[f];
    int c = p >> 3, type = p & 7;
    assert(type >= PAWN && type <= KING);
    assert(attack_maps_are_current());
    int own = attack_tab[c][t];
    int other = attack_tab[c ^ 1][t];
    int value = see_value[board.square[t]];
    if (other == 0) return value;
    // Take the mover out of its own set: one attacker fewer and its kind gone (a second
    // piece of that kind then only shows in the count). NOTE: when the mover's byte is 0
    // (a push promotion, say, marks nothing on its target) the mover is its colour's only
    // attacker, so nothing remains; decrementing the zero byte would invent seven.
    int a = own ? ((own - 1) & ~piece_attack[type]) & 0xFF : 0;
    return value - quicksee_tab[type - 1][other * 256 + a];
}

// Appends to al, most valuable first, every piece of side that attacks `to` directly. A ray
// stops at the first occupied square, `from` included, and `from` itself is never listed,
// so the capturing piece neither appears nor lets a piece behind it through.
int attack_list(int side, int from, int to, AttackList *al) {
    const uint8 *sq = board.square;
    const int king = make_code(side, KING), queen = make_code(side, QUEEN);
    const int rook = make_code(side, ROOK), bishop = make_code(side, BISHOP);
    const int knight = make_code(side, KNIGHT), pawn = make_code(side, PAWN);
    al->count = 0;
    auto add = [al, from](int q) {
        if (q != from) al->square[al->count++] = q;
    };
    auto first_piece = [sq, to](int d) {
        int q = to + d;
        while (sq[q] == EMPTY) q += d;
        return q;
    };
    for (int i = 0; king_move_vec[i]; i++)
        if (sq[to + king_move_vec[i]] == king) add(to + king_move_vec[i]);
    for (int i = 0; queen_move_vec[i]; i++) {
        int q = first_piece(queen_move_vec[i]);
        if (sq[q] == queen) add(q);
    }
    for (int i = 0; rook_move_vec[i]; i++) {
        int q = first_piece(rook_move_vec[i]);
        if (sq[q] == rook) add(q);
    }
    for (int i = 0; bishop_move_vec[i]; i++) {
        int q = first_piece(bishop_move_vec[i]);
        if (sq[q] == bishop) add(q);
    }
    for (int i = 0; knight_move_vec[i]; i++)
        if (sq[to + knight_move_vec[i]] == knight) add(to + knight_move_vec[i]);
    if (side == BLACK) {
        if (sq[to + 15] == pawn) add(to + 15);
        if (sq[to + 17] == pawn) add(to + 17);
    } else {
        if (sq[to - 15] == pawn) add(to - 15);
        if (sq[to - 17] == pawn) add(to - 17);
    }
    assert(al->count <= 16);
    return 0;
}

// The gain of the owner of `takers` from capturing a piece worth sv on the square, `guards`
// being the other colour's attackers; both lists are used up from their end, cheapest first.
// The capture is made only when it pays, that is when what it wins exceeds what the
// recaptures that pay for the other colour take back (the minimax of the swap list). The
// capture decision weighs the victim, not just the two cheapest attackers: comparing those
// alone lets a queen take a pawn that a pawn defends whenever a pawn of its own backs it.
// s, the square of the exchange, is carried along for the callers and not read.
// NOTE: a deliberate departure from the classic rule, which makes the capture when the
// taker is cheaper than the cheapest guard, or as dear with more attackers left: that rule
// ignores the victim, and the minimax here is what the exchange is worth.
int swap_off(AttackList *takers, AttackList *guards, int s, int sv) {
    if (takers->count == 0) return 0;
    if (guards->count == 0) return sv;
    int av = piece_value[board.square[takers->square[takers->count - 1]]];
    takers->count--;
    int r = sv - swap_off(guards, takers, s, av);
    return r > 0 ? r : 0;
}

// The exchange value of a capture in centipawns, found from the board alone: the victim's
// value less what the other colour wins by recapturing the mover. Rewrites atks and defs.
int see(int move) {
    int f = move_from(move), t = move_to(move);
    int c = board.square[f] >> 3;
    attack_list(c ^ 1, NO_SQUARE, t, &atks);  // no square: nothing left out
    attack_list(c, f, t, &defs);
    return piece_value[board.square[t]] - swap_off(&atks, &defs, f, piece_value[board.square[f]]);
}
