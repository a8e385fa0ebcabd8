// SPDX-License-Identifier: GPL-3.0-or-later
// attack.cpp -- attack and check detection on the current board, and the hanging-material
// measure of the evaluation.
//
// Writes check_set (find_checks); everything else only reads.

#include <cassert>

#include "quenox.h"

// ---- attack and check detection ----------------------------------------------------------

// 1 when a piece of `color` attacks board square sq. Only the attacker's own lists are
// visited; one attack_opportunity look-up rejects a piece that cannot reach sq, and then
// only the one ray between them is walked. The walk stops at the first non-empty square,
// so a piece of the wanted kind found there attacks sq even if it is not the piece that
// started the test. Assumes `color` has exactly one king.
int color_attacks_square(int color, int sq) {
    const uint8 *square = board.square;
    const int base = color * 8;

    // knights: the difference of a knight step carries the knight's reach bit alone
    for (int from : squares_of(base + KNIGHT))
        if (attack_opportunity[from - sq].type == REACH_KNIGHT) return 1;

    // sliders, by their reach bits; the vector leads from sq to the piece
    for (int type = BISHOP; type <= QUEEN; type++) {
        const int code = base + type;
        const int bit = threattype[code];
        for (int from : squares_of(code)) {
            const Attack a = attack_opportunity[sq - from];
            if (!(a.type & bit)) continue;
            int i = sq + a.vector;
            while (square[i] == EMPTY) i += a.vector;
            if (square[i] == code) return 1;
        }
    }

    // pawns: a black pawn attacks downwards, a white one upwards
    if (color == BLACK) {
        if (square[sq + 15] == make_code(BLACK, PAWN) || square[sq + 17] == make_code(BLACK, PAWN))
            return 1;
    } else {
        if (square[sq - 15] == make_code(WHITE, PAWN) || square[sq - 17] == make_code(WHITE, PAWN))
            return 1;
    }

    // king
    const int k = king_square(color);
    return distance[k > sq ? k - sq : sq - k] <= 1;
}

// 1 when the king of `side` is attacked: the legality test the callers run after each move.
int in_check(int side) {
    return color_attacks_square(side ^ 1, king_square(side));
}

// The answer of in_check(board.xside) right after make_move(move), for a mover whose king was
// not attacked before the move; found with at most one ray walk instead of visiting every
// enemy piece. A move that does not move the king and takes no pawn en passant empties only
// its from-square, so it can only open a line from the king through that square to an
// enemy bishop, rook or queen; castling (whose Chess960 word names the rook's square, not
// the king's) and en passant get the full test, and so do king moves unless their_map is
// given: the other colour's attack map of the position before the move, which the caller
// knows to show every attacked square nonzero. A king's step is then attacked where that map
// says: the vacated square opens no line onto the king's new one, as any piece attacking
// through it attacked the king. The same answer holds for an evasion of generate_evasions
// other than a king move or an en-passant capture: it takes or blocks the single checker,
// so only the line through its from-square is left.
// NOTE: the precondition is the caller's to know exactly; a wrong "not in check" would let
// an illegal move through.
int exposes_own_king(int move, const uint8 *their_map) {
    const int us = board.xside;
    const int k = king_square(us);
    if (k == move_to(move) || (move & (EN_PASSANT | CASTLE)))
        return their_map && !(move & (EN_PASSANT | CASTLE)) ? their_map[k] != 0 : in_check(us);
    const Attack a = attack_opportunity[k - move_from(move)];  // vector leads from k to f
    if (!(a.type & REACH_LINE)) return 0;                         // f is on no line with k
    const uint8 *square = board.square;
    int i = k + a.vector;
    while (square[i] == EMPTY) i += a.vector;
    // the line's slider bits (bishop and queen on a diagonal, rook and queen on a rank or
    // file) say which enemy piece found there attacks along it
    const int c = square[i];
    return (c >> 3) == board.side && (threattype[c] & a.type & REACH_SLIDER) != 0;
}

// exposes_own_king(move) as it would answer after make_move(move), asked before the move by
// board.side, whose king is not attacked; for moves that neither move the king nor take en
// passant. The board after such a move differs only on the from-square, emptied, and the
// to-square, now holding the mover, so the walk treats the one as empty and stops at the
// other. Lets the search reject a move without making it.
int would_expose_own_king(int move) {
    const int k = king_square(board.side);
    const int f = move_from(move), t = move_to(move);
    assert(k != f && !(move & EN_PASSANT));
    const Attack a = attack_opportunity[k - f];  // vector leads from k to f
    if (!(a.type & REACH_LINE)) return 0;
    const uint8 *square = board.square;
    int i = k + a.vector;
    while (i != t && (square[i] == EMPTY || i == f)) i += a.vector;
    if (i == t) return 0;  // the mover still stands on the line
    const int c = square[i];
    return (c >> 3) == board.xside && (threattype[c] & a.type & REACH_SLIDER) != 0;
}

// Predicts, before the move is made, whether `move` by board.side checks the king of
// board.xside: a direct check by the moving (or promoted) piece, with its vacated from-square
// counted as empty, and a check discovered through the from-square by a bishop, rook or queen
// of the mover. A check by the rook of a castling move and one discovered by removing a pawn
// taken en passant are reported as 0. A prediction for move ordering, never a legality test.
QUENOX_INLINE_ACROSS int isa_check(int move) {
    const uint8 *square = board.square;
    const int ks = king_square(board.xside);
    const int t = move_to(move), f = move_from(move);
    const int nibble = (move >> 16) & 15;
    const int p = nibble ? promoted[nibble] : square[f];

    // direct check
    if (threattype[p] & attack_opportunity[ks - t].type) {
        switch (p & 7) {
        case PAWN:
        case KNIGHT:
        case KING:
            return 1;
        default: {
            const int v = attack_opportunity[t - ks].vector;
            int i = t + v;
            while (square[i] == EMPTY || i == f) i += v;
            if (square[i] == board.xside * 8 + KING) return 1;
        }
        }
    }

    // discovered check: the piece must leave the line it stands on from the king
    const Attack af = attack_opportunity[ks - f];
    if (af.vector == attack_opportunity[ks - t].vector) return 0;
    if (af.type & REACH_LINE) {
        int i = ks + af.vector;
        while (square[i] == EMPTY || i == f) i += af.vector;
        const int c = square[i];
        if ((c >> 3) == board.side) {
            const int type = c & 7;
            if (type == QUEEN) return 1;
            if ((af.type & REACH_BISHOP) && type == BISHOP) return 1;
            if ((af.type & REACH_ROOK) && type == ROOK) return 1;
        }
    }
    return 0;
}

// Counts the pieces of board.xside that check the king of board.side and puts into check_set
// the squares where a move can answer them: each checker's square and, for a slider, the
// empty squares between it and the king. A king never gives check, so none is looked for.
int find_checks() {
    const uint8 *square = board.square;
    const int s = king_square(board.side);
    const int xbase = board.xside * 8;
    const uint64_t enemy = board.occupied[board.xside], occupied = enemy | board.occupied[board.side];
    int checkers = 0;
    uint64_t answers = 0;

    if (reach_tab.knight[s] & enemy)
        for (const int *v = knight_move_vec; *v; v++)
            if (square[s + *v] == xbase + KNIGHT) {
                answers |= square_bit_tab[s + *v];
                checkers++;
            }

    // lines: the nearest piece of each ray from the king checks when it is an enemy queen, or
    // an enemy rook on a rank or file (queen_move_vec's first four) or bishop on a diagonal
    for (int i = 0; i < 8; i++) {
        const uint64_t ray = reach_tab.ray[s][i];
        if (!(ray & enemy)) continue;
        const int f = bit_square(nearest_on_ray(i, ray & occupied));
        if (square[f] == (i < 4 ? xbase + ROOK : xbase + BISHOP) || square[f] == xbase + QUEEN) {
            checkers++;
            answers |= ray & ~reach_tab.ray[f][i];  // the checker and the squares up to the king
        }
    }

    // an enemy pawn checks from where a pawn of this side on the king's square would capture
    const int *pawn_steps = piece_vec_table[board.side * 8 + PAWN];
    for (int k = 0; k < 2; k++)
        if (square[s + pawn_steps[k]] == xbase + PAWN) {
            answers |= square_bit_tab[s + pawn_steps[k]];
            checkers++;
        }
    check_set = answers;
    return checkers;
}

// ---- hanging material --------------------------------------------------------------------

// What side has en prise, in centipawns: for each of its pieces but the king, the most the
// other colour wins by starting an exchange on that piece's square, as quicksee_tab gives
// it from the two attack bytes there. Each piece is judged alone, so threats that cannot all
// be carried out in one move are all counted. Reads the attack maps of the latest
// evaluation, which must describe the current position.
int hung_value(int side) {
    assert(attack_maps_are_current());
    const int x = side ^ 1;
    int sum = 0;
    for (int type = QUEEN; type >= PAWN; type--) {
        for (int s : squares_of(make_code(side, type)))
            sum += quicksee_tab[type - 1][attack_tab[x][s] * 256 + attack_tab[side][s]];
    }
    return sum * 100;
}
