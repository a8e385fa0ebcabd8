// SPDX-License-Identifier: GPL-3.0-or-later
// genmoves.cpp -- the three move generators: all pseudo-legal moves, the captures and queen
// promotions of the quiescence search, and the check evasions.
//
// Writes move_stack from know_stack[ply].ms on and know_stack[ply + 1].ms. Defines reach_tab,
// the square sets the capture and evasion generators and find_checks read.

#include <cassert>

#include "quenox.h"

// ---- all moves and captures --------------------------------------------------------------
//
// The order in which moves are written is part of the engine's behaviour: the move picker
// breaks ties by list position, so the order below (king, castling, pawns, knights, bishops,
// rooks, queens for all moves; king, knights, sliders, pawns for captures; pieces in list
// order, steps in table order, nearer squares first) must not change.

// Promotion pieces in the order they are written: queen, knight, rook, bishop.
static constexpr int promo_order[4] = { PROMO_QUEEN, PROMO_KNIGHT, PROMO_ROOK, PROMO_BISHOP };

// 1 when board.enpassant is a square the side to move can really capture onto: a board
// square on the rank a double step passes (the sixth for White to move, the third for
// Black), empty, with an enemy pawn behind it. The position text takes the field
// unverified, and a capture onto any other square would remove a piece that is not the
// pawn that just moved, or reach outside the board.
int ep_square_valid() {
    const int ep = board.enpassant;
    if (!on_board(ep) || board.square[ep] != EMPTY) return 0;
    if (board.side == WHITE) return (ep >> 4) == 5 && board.square[ep - 16] == make_code(BLACK, PAWN);
    return (ep >> 4) == 2 && board.square[ep + 16] == make_code(WHITE, PAWN);
}

// The move list grows from know_stack[ply].ms; move_stack holds MAX_POSITION_MOVES for every
// ply that can generate, so a list never runs past the end (asserted in debug builds).
static inline void assert_room(const Move *start) {
    (void)start;
    assert(ply < MAX_PLY - 1);
    assert(start >= move_stack && start + MAX_POSITION_MOVES <= move_stack + MOVE_STACK_SIZE);
}

// NOTE: the walks below take the number of directions as a constant (the step lists' length
// less their closing 0) instead of running to the 0: the loops then unroll with every step an
// immediate. generate_captures took 5 % fewer instructions (callgrind, signature at depth 6).
// NOTE: the walks are inlined into the generators by force: called once per piece, with the
// calls' register saves, generate_moves and its walks took 32.0 million instructions of the
// signature at depth 6 and generate_captures with its steps 49.9 million; inlined, 28.3 and
// 46.7 million (callgrind).

// Quiet moves along each of the first n directions up to the first occupied square, which is
// written as a capture when it holds an enemy piece.
template <int n>
[[gnu::always_inline]] static inline Move *slide(Move *m, const uint8 *square, int xside, int f, const int *dirs) {
    for (int i = 0; i < n; i++) {
        const int step = dirs[i];
        int t = f + step;
        for (; square[t] == EMPTY; t += step) (m++)->move = move_word(f, t);
        if ((square[t] >> 3) == xside) (m++)->move = move_word(f, t, CAPTURE);
    }
    return m;
}

static constexpr uint64_t set_of(int s) { return on_board(s) ? square_bit_tab[s] : 0; }
static constexpr Reach build_reach() {
    Reach r{};
    for (int f = 0; f < 128; f++) {
        if (!on_board(f)) continue;
        for (int i = 0; i < 8; i++) {
            r.king[f] |= set_of(f + king_move_vec[i]);
            r.knight[f] |= set_of(f + knight_move_vec[i]);
            for (int t = f + queen_move_vec[i]; on_board(t); t += queen_move_vec[i])
                r.ray[f][i] |= set_of(t);
        }
        for (int k = 0; k < 2; k++) {
            r.pawn_capture[WHITE][f] |= set_of(f + whitepawn_move_vec[k]);
            r.pawn_capture[BLACK][f] |= set_of(f + blackpawn_move_vec[k]);
        }
    }
    return r;
}
constexpr Reach reach_tab = build_reach();
static_assert(reach_tab.knight[A1] == (square_bit_tab[B3] | square_bit_tab[C2]) &&
                  reach_tab.ray[A1][5] == 0x8040201008040200u && reach_tab.ray[A1][0] == 0,
              "a1's knight steps, its diagonal up the board, nothing to its left");
static_assert(rook_move_vec[0] == queen_move_vec[0] && rook_move_vec[3] == queen_move_vec[3] &&
                  bishop_move_vec[0] == queen_move_vec[4] && bishop_move_vec[3] == queen_move_vec[7],
              "the rook's directions are the queen's first four, the bishop's its last four");

// The captures of a slider on f along the n directions of queen_move_vec from `first` on:
// the first piece of each ray when it is an enemy's. A ray without an enemy piece is passed
// over at once; on the others the set of all pieces gives the first one: its nearest bit,
// the lowest on a ray of a positive step and the highest on the others.
// NOTE: with every empty square of the rays walked one by one, generate_captures took 96
// million instructions on the signature at depth 6 (callgrind), and with the sets 53 million,
// while keeping the sets costs make and unmake 12 million.
template <int n, int first>
static inline Move *slide_captures(Move *m, int f, uint64_t enemy, uint64_t occupied) {
    for (int i = first; i < first + n; i++) {
        const uint64_t ray = reach_tab.ray[f][i];
        if (!(ray & enemy)) continue;
        const int b = nearest_on_ray(i, ray & occupied);
        if ((enemy >> b) & 1) (m++)->move = move_word(f, bit_square(b), CAPTURE);
    }
    return m;
}

// The captures among the eight single steps of a king or a knight.
[[gnu::always_inline]] static inline Move *step_captures(Move *m, const uint8 *square, int xside, int f, const int *steps) {
    for (int i = 0; i < 8; i++) {
        const int t = f + steps[i];
        if ((square[t] >> 3) == xside) (m++)->move = move_word(f, t, CAPTURE);
    }
    return m;
}

// The eight single steps of a king or a knight: a quiet move onto an empty square, a capture
// onto an enemy.
[[gnu::always_inline]] static inline Move *step(Move *m, const uint8 *square, int xside, int f, const int *steps) {
    for (int i = 0; i < 8; i++) {
        const int t = f + steps[i];
        if (square[t] == EMPTY) (m++)->move = move_word(f, t);
        else if ((square[t] >> 3) == xside) (m++)->move = move_word(f, t, CAPTURE);
    }
    return m;
}
static_assert(king_move_vec[8] == 0 && knight_move_vec[8] == 0 && queen_move_vec[8] == 0 &&
                  rook_move_vec[4] == 0 && bishop_move_vec[4] == 0,
              "the walks' direction counts are the step lists' lengths");

// The flags of an en-passant capture.
constexpr int EN_PASSANT_FLAGS = PAWN_MOVE | EN_PASSANT | CAPTURE;

// A pawn move word w as it is written: alone, or as its four promotions (queen, knight,
// rook, bishop) when `promotes` says it reaches the last rank.
static inline Move *pawn_move(Move *m, int w, int promotes) {
    if (promotes)
        for (int promo : promo_order) (m++)->move = w | promo;
    else
        (m++)->move = w;
    return m;
}

// The castling of `right` for `colour` with the rook on rook_from, the king going to king_to:
// written when the right is held, the king and that rook stand on their start squares, every
// square between them is empty and neither the king's square nor the one it crosses is
// attacked.
template <int colour, int rook_from, int king_to>
static inline Move *castling(Move *m, const uint8 *square, unsigned right) {
    constexpr int king_from = colour == WHITE ? E1 : E8;
    constexpr int dir = rook_from > king_from ? 1 : -1;
    if (!(board.castle & right) || square[king_from] != make_code(colour, KING) ||
        square[rook_from] != make_code(colour, ROOK))
        return m;
    for (int s = king_from + dir; s != rook_from; s += dir)
        if (square[s] != EMPTY) return m;
    if (color_attacks_square(colour ^ 1, king_from) ||
        color_attacks_square(colour ^ 1, king_from + dir))
        return m;
    (m++)->move = move_word(king_from, king_to, CASTLE);
    return m;
}

// The castlings of board.side in a Chess960 layout, king side first: written when the right
// is held, its rook stands on its start square, every square between the king and its
// destination and between the rook and its destination (both included) is empty but for the
// king and that rook, and no square from the king's to its destination is attacked. The
// king's destination is tested here too, with the rook still at home, and again by the
// caller's legality test once the rook has moved (it may have shielded the king's square).
// Kept apart from the standard castlings, off the path of every standard position.
[[gnu::noinline]] static Move *castling960(Move *m) {
    const uint8 *square = board.square;
    const int side = board.side, kf = king_square(side), rank = side == WHITE ? 0 : 0x70;
    for (int wing = 0; wing < 2; wing++) {
        const int r = side * 2 + wing;  // the right's bit number: CASTLE_WK 0 .. CASTLE_BQ 3
        if (!(board.castle & (1u << r))) continue;
        const int rf = board.castle_rook[r];
        if (square[rf] != make_code(side, ROOK) || (kf & 0x70) != rank) continue;
        const int kt = rank + (wing ? C_FILE : G_FILE), rt = rank + (wing ? D_FILE : F_FILE);
        const int path[2][2] = { { kf < kt ? kf : kt, kf < kt ? kt : kf },
                                 { rf < rt ? rf : rt, rf < rt ? rt : rf } };
        int free = 1;
        for (const auto &span : path)
            for (int s = span[0]; s <= span[1] && free; s++)
                if (s != kf && s != rf && square[s] != EMPTY) free = 0;
        for (int s = path[0][0]; s <= path[0][1] && free; s++)
            if (color_attacks_square(side ^ 1, s)) free = 0;
        if (free) (m++)->move = move_word(kf, rf, CASTLE);
    }
    return m;
}

// Every pseudo-legal move of board.side, including moves that leave its own king attacked
// (the callers make each move and test in_check). Writes from know_stack[ply].ms on and
// stores the end into know_stack[ply + 1].ms; the score fields are left alone.
//
// Castling is written only when the king stands on its start square and the rook of that
// right on its corner, besides the usual empty and unattacked squares: a position text may
// carry rights its pieces do not support, and castling then would move a piece that is not
// there. The rights themselves stay as set.
int generate_moves() {
    const uint8 *square = board.square;
    const int side = board.side, xside = board.xside, base = side * 8;
    Move *const start = know_stack[ply].ms;
    Move *m = start;
    assert_room(start);

    // king
    m = step(m, square, xside, king_square(side), king_move_vec);

    // castling: king side before queen side; only the side to move's rights
    if (board.castle960) {
        m = castling960(m);
    } else if (side == WHITE) {
        m = castling<WHITE, H1, G1>(m, square, CASTLE_WK);
        m = castling<WHITE, A1, C1>(m, square, CASTLE_WQ);
    } else {
        m = castling<BLACK, H8, G8>(m, square, CASTLE_BK);
        m = castling<BLACK, A8, C8>(m, square, CASTLE_BQ);
    }

    // pawns: the two capture steps first, then the push and the double push
    const int *pv_steps = piece_vec_table[base + PAWN];
    const int push = pv_steps[2];
    const int ep = ep_square_valid() ? board.enpassant : NO_SQUARE;  // NO_SQUARE: no step lands there
    const int *rank = pawn_rank[side].data();
    for (int f : squares_of(base + PAWN)) {
        for (int k = 0; k < 2; k++) {
            const int t = f + pv_steps[k];
            if ((square[t] >> 3) == xside)
                m = pawn_move(m, move_word(f, t, PAWN_MOVE | CAPTURE), rank[t] == LAST_RANK);
            else if (t == ep)
                (m++)->move = move_word(f, t, EN_PASSANT_FLAGS);
        }
        const int t = f + push;
        if (square[t] == EMPTY) {
            m = pawn_move(m, move_word(f, t, PAWN_MOVE), rank[f] == SEVENTH_RANK);
            if (rank[f] == PAWN_START_RANK && square[t + push] == EMPTY)
                (m++)->move = move_word(f, t + push, PAWN_MOVE);
        }
    }

    // knights, bishops, rooks, queens, each in list order
    for (int f : squares_of(base + KNIGHT))
        m = step(m, square, xside, f, knight_move_vec);
    for (int f : squares_of(base + BISHOP))
        m = slide<4>(m, square, xside, f, bishop_move_vec);
    for (int f : squares_of(base + ROOK))
        m = slide<4>(m, square, xside, f, rook_move_vec);
    for (int f : squares_of(base + QUEEN))
        m = slide<8>(m, square, xside, f, queen_move_vec);

    assert(m - start <= MAX_POSITION_MOVES);
    know_stack[ply + 1].ms = m;
    return 0;
}

// The moves the quiescence search looks at: every capture (en passant included) and the
// promotions to a queen, with or without capture; no quiet move, no castling, no minor
// promotion. Same list bookkeeping as generate_moves.
// NOTE: inlined into the quiescence search, which calls it at most of its nodes (callgrind,
// signature at depth 6: 938.5 -> 935.5 million instructions).
QUENOX_INLINE_ACROSS int generate_captures() {
    const uint8 *square = board.square;
    const int side = board.side, xside = board.xside, base = side * 8;
    const uint64_t enemy = board.occupied[xside], occupied = enemy | board.occupied[side];
    Move *const start = know_stack[ply].ms;
    Move *m = start;
    assert_room(start);

    // a king or a knight with no enemy piece a step away has nothing to read
    const int king = king_square(side);
    if (reach_tab.king[king] & enemy) m = step_captures(m, square, xside, king, king_move_vec);
    for (int f : squares_of(base + KNIGHT))
        if (reach_tab.knight[f] & enemy) m = step_captures(m, square, xside, f, knight_move_vec);
    for (int f : squares_of(base + BISHOP))
        m = slide_captures<4, 4>(m, f, enemy, occupied);
    for (int f : squares_of(base + ROOK))
        m = slide_captures<4, 0>(m, f, enemy, occupied);
    for (int f : squares_of(base + QUEEN))
        m = slide_captures<8, 0>(m, f, enemy, occupied);

    const int *pv_steps = piece_vec_table[base + PAWN];
    const int push = pv_steps[2];
    const int ep = ep_square_valid() ? board.enpassant : NO_SQUARE;
    const int *rank = pawn_rank[side].data();
    const uint64_t *pawn_capture = reach_tab.pawn_capture[side];
    // the pawns are visited only when one of them can take or promote
    // NOTE: most lists of the quiescence search have no pawn move at all; the test by sets
    // spares the walk of the pawn list (callgrind, signature at depth 6: 1,083.5 -> 1,080.8
    // million instructions).
    const uint64_t pawns = board.piece_set[base + PAWN];
    if (ep != NO_SQUARE || ((pawn_reach_left(side, pawns) | pawn_reach_right(side, pawns)) & enemy) ||
        (pawns & promotion_rank_squares(side)))
        for (int f : squares_of(base + PAWN)) {
            const int promo = rank[f] == SEVENTH_RANK ? PROMO_QUEEN : 0;
            if ((pawn_capture[f] & enemy) || ep != NO_SQUARE)
                for (int k = 0; k < 2; k++) {
                    const int t = f + pv_steps[k];
                    if ((square[t] >> 3) == xside)
                        (m++)->move = move_word(f, t, PAWN_MOVE | CAPTURE | promo);
                    else if (t == ep)
                        (m++)->move = move_word(f, t, EN_PASSANT_FLAGS);
                }
            if (promo && square[f + push] == EMPTY)
                (m++)->move = move_word(f, f + push, PAWN_MOVE | PROMO_QUEEN);
        }

    assert(m - start <= MAX_POSITION_MOVES);
    know_stack[ply + 1].ms = m;
    return 0;
}

// ---- check evasions ----------------------------------------------------------------------

// A square answers the check when find_checks marked it; off-board numbers never are.
static int answers_check(int t) { return on_board(t) && (check_set & square_bit_tab[t]); }

// The evasions of a slider on f along the n directions of queen_move_vec from `first` on:
// every answer square of each ray, nearest first, up to its first piece, which is taken when
// it is an enemy's and answers. A ray through no answer square is passed over at once.
template <int n, int first>
static inline Move *slide_evasions(Move *m, const uint8 *sq, int xside, int f) {
    for (int i = first; i < first + n; i++) {
        if (!(reach_tab.ray[f][i] & check_set)) continue;
        const int step = queen_move_vec[i];
        int t = f + step;
        for (; sq[t] == EMPTY; t += step)
            if (answers_check(t)) (m++)->move = move_word(f, t);
        if ((sq[t] >> 3) == xside && answers_check(t)) (m++)->move = move_word(f, t, CAPTURE);
    }
    return m;
}

// Appends the answers to a check of board.side, in the order the searches rely on (they
// count the entries): king steps to squares the other colour's attack map leaves free,
// then, against a single checker only, captures of it and interpositions by knights,
// bishops, rooks, queens and pawns, each kind in list order. Pseudo-legal: a pinned piece
// may answer and the king may step back along a slider's line; the caller's in_check test
// after the move rejects those. Needs the attack maps of this position at this ply
// (evaluate first) and know_stack[ply].ms; sets know_stack[ply + 1].ms.
int generate_evasions() {
    assert(attack_maps_are_current());
    const int side = board.side, xside = board.xside;
    const uint8 *sq = board.square;
    const uint8 *enemy_map = attack_tab[xside];
    const int checks = find_checks();
    const int k = king_square(side);
    Move *m = know_stack[ply].ms;
    assert_room(m);

    // king steps; an own piece or a guard cell stops the step before the map is read
    for (int i = 0; king_move_vec[i]; i++) {
        const int t = k + king_move_vec[i];
        const int enemy = (sq[t] >> 3) == xside;
        if (sq[t] != EMPTY && !enemy) continue;
        if (enemy_map[t]) continue;
        (m++)->move = move_word(k, t, enemy ? CAPTURE : 0);
    }

    if (checks <= 1) {
        // knights: capture the checker or step onto its line
        for (int f : squares_of(make_code(side, KNIGHT)))
            if (reach_tab.knight[f] & check_set)
                for (int i = 0; knight_move_vec[i]; i++) {
                    const int t = f + knight_move_vec[i];
                    if (!answers_check(t)) continue;
                    if (sq[t] == EMPTY) (m++)->move = move_word(f, t);
                    else if ((sq[t] >> 3) == xside) (m++)->move = move_word(f, t, CAPTURE);
                }

        // bishops, rooks, queens: every marked square along each ray, nearest first
        for (int f : squares_of(make_code(side, BISHOP)))
            m = slide_evasions<4, 4>(m, sq, xside, f);
        for (int f : squares_of(make_code(side, ROOK)))
            m = slide_evasions<4, 0>(m, sq, xside, f);
        for (int f : squares_of(make_code(side, QUEEN)))
            m = slide_evasions<8, 0>(m, sq, xside, f);

        // pawns: captures (promoting from the 7th rank), en passant, pushes, double pushes
        const int *steps = piece_vec_table[make_code(side, PAWN)];
        const int push = steps[2];
        const int ep = ep_square_valid() ? board.enpassant : NO_SQUARE;
        for (int f : squares_of(make_code(side, PAWN))) {
            const int promotes = pawn_rank[side][f] == SEVENTH_RANK;
            for (int i = 0; i < 2; i++) {
                const int t = f + steps[i];
                if (answers_check(t)) {
                    if ((sq[t] >> 3) != xside) continue;
                    m = pawn_move(m, move_word(f, t, CAPTURE | PAWN_MOVE), promotes);
                } else if (t == ep) {
                    // NOTE: an en-passant square on the checking line is marked, so taking
                    // en passant never counts as an interposition; only a position text can
                    // set up such a check, play cannot.
                    (m++)->move = move_word(f, t, EN_PASSANT_FLAGS);
                }
            }
            const int t = f + push;
            if (sq[t] != EMPTY) continue;
            if (answers_check(t)) m = pawn_move(m, move_word(f, t, PAWN_MOVE), promotes);
            // the double step may block where the single one cannot
            const int t2 = t + push;
            if (pawn_rank[side][f] == PAWN_START_RANK && answers_check(t2) && sq[t2] == EMPTY)
                (m++)->move = move_word(f, t2, PAWN_MOVE);
        }
    }

    know_stack[ply + 1].ms = m;
    return 0;
}
