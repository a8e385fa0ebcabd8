// SPDX-License-Identifier: GPL-3.0-or-later
// move.cpp -- making and taking back moves and null moves, and the consistency check that
// recomputes from scratch what they keep up to date step by step.
//
// Writes board, ply, know_stack[ply].undo/move, know_stack[ply + 1].material/ms, move_hist.

#include <cassert>
#include <utility>

#include "quenox.h"

// Recomputes everything make and unmake update incrementally: guard cells, square contents,
// both link directions of every list, list membership of every piece, the colours' and the
// codes' square sets, one king per side, side/xside and the key. Costs nothing unless called; the tests
// call it after every make and unmake, and the setup asserts it.
int board_is_consistent() {
    for (int i = 0; i < 64; i++)
        if (board.all_squares[i] != OFFBOARD || board.all_squares[192 + i] != OFFBOARD) return 0;
    if (board.square != &board.all_squares[64] || board.plist != &board.piece_list[64]) return 0;
    int on_squares[16] = {};
    uint64_t occupied[2] = {}, piece_set[16] = {};
    for (int s = 0; s < 128; s++) {
        int c = board.square[s];
        if (s & 0x88) {
            if (c != OFFBOARD) return 0;
            continue;
        }
        if (c == EMPTY) {
            if (board.plist[s].n != 0 || board.plist[s].p != 0) return 0;
            continue;
        }
        if (c > 14 || (c & 7) == 0 || (c & 7) == 7) return 0;
        on_squares[c]++;
        occupied[c >> 3] |= square_bit_tab[s];
        piece_set[c] |= square_bit_tab[s];
    }
    if (occupied[WHITE] != board.occupied[WHITE] || occupied[BLACK] != board.occupied[BLACK])
        return 0;
    for (int code = 0; code < 16; code++)
        if (piece_set[code] != board.piece_set[code]) return 0;
    for (int code = 1; code <= 14; code++) {
        if ((code & 7) == 0 || (code & 7) == 7) continue;
        int prev = LIST_HEAD | code, count = 0;
        for (int s = board.plist[prev].n; s < LIST_END; s = board.plist[s].n) {
            if ((s & 0x88) || board.square[s] != code || board.plist[s].p != prev) return 0;
            if (++count > 64) return 0;  // a cycle
            prev = s;
        }
        if (count != on_squares[code]) return 0;
    }
    for (int code : { 0, 7, 8, 15 })
        if (board.plist[LIST_HEAD | code].n != LIST_END) return 0;
    if (on_squares[make_code(WHITE, KING)] != 1 || on_squares[make_code(BLACK, KING)] != 1) return 0;
    if (board.side < 0 || board.side > 1 || board.xside != (board.side ^ 1)) return 0;
    if (board.castle > 15) return 0;
    return board.hash == gen_hashkey();
}

// Castle rights kept when a move leaves a square (from_keep) or arrives on it (to_keep):
// the king's start squares clear both of that colour's rights only as from-squares, the
// corners clear their right either way, whatever piece moves or is taken.
static constexpr std::array<uint8, 128> make_keep(bool from) {
    std::array<uint8, 128> k{};
    for (int s = 0; s < 128; s++) k[s] = 15;
    if (from) {
        k[E1] = static_cast<uint8>(15 & ~(CASTLE_WK | CASTLE_WQ));
        k[E8] = static_cast<uint8>(15 & ~(CASTLE_BK | CASTLE_BQ));
    }
    k[A1] = static_cast<uint8>(15 & ~CASTLE_WQ);
    k[H1] = static_cast<uint8>(15 & ~CASTLE_WK);
    k[A8] = static_cast<uint8>(15 & ~CASTLE_BQ);
    k[H8] = static_cast<uint8>(15 & ~CASTLE_BK);
    return k;
}
static constexpr std::array<uint8, 128> from_keep = make_keep(true);
static constexpr std::array<uint8, 128> to_keep = make_keep(false);
static_assert(from_keep[E1] == 12 && to_keep[E1] == 15 && to_keep[H8] == 11, "castle masks");

// NOTE: the tables are the position's own (board.keep_from, keep_to) so that one load serves
// every layout: the standard ones are copied there, a Chess960 layout gets its own.
void set_castle_layout() {
    for (int s = 0; s < 128; s++) {
        board.keep_from[s] = from_keep[s];
        board.keep_to[s] = to_keep[s];
    }
    if (!board.castle960) return;
    for (int s = 0; s < 128; s++) board.keep_from[s] = board.keep_to[s] = 15;
    for (int colour = WHITE; colour <= BLACK; colour++) {
        const unsigned both = colour == WHITE ? CASTLE_WK | CASTLE_WQ : CASTLE_BK | CASTLE_BQ;
        if (board.castle & both)
            board.keep_from[king_square(colour)] = static_cast<uint8>(15 & ~both);
    }
    for (int r = 0; r < 4; r++) {
        if (!(board.castle & (1u << r))) continue;
        const int s = board.castle_rook[r];
        board.keep_from[s] &= static_cast<uint8>(~(1u << r));
        board.keep_to[s] &= static_cast<uint8>(~(1u << r));
    }
}

// A Chess960 castling is written from the king's square to its rook's; the side of the rook
// says the wing, and the wing the destinations: the king to the g- or c-file, the rook to the
// f- or d-file of their rank.
void castle_squares(int move, int *king_from, int *king_to, int *rook_from, int *rook_to) {
    const int f = move_from(move), t = move_to(move), rank = f & 0x70;
    *king_from = f;
    *rook_from = t;
    *king_to = rank + (t > f ? G_FILE : C_FILE);
    *rook_to = rank + (t > f ? F_FILE : D_FILE);
}

// Moves the king and the rook of a Chess960 castling (forward: made, else taken back). The
// king leaves its list and comes back on its new square, so that the rook can pass through
// the king's squares whichever order they come in; the rook keeps its place in its list.
// Returns the key with both pieces' entries moved.
[[gnu::noinline]] static HashKey castle960_pieces(int move, int forward, HashKey key) {
    uint8 *square = board.square;
    int kf, kt, rf, rt;
    castle_squares(move, &kf, &kt, &rf, &rt);
    if (!forward) {
        std::swap(kf, kt);
        std::swap(rf, rt);
    }
    const int king = square[kf], rook = square[rf];
    plist_remove(kf, king);
    square[kf] = EMPTY;
    if (rf != rt) {
        square[rf] = EMPTY;
        square[rt] = static_cast<uint8>(rook);
        plist_relocate(rf, rt, rook);
    }
    square[kt] = static_cast<uint8>(king);
    plist_insert(king, kt);
    return key ^ zobrist_board[king][kf] ^ zobrist_board[king][kt] ^ zobrist_board[rook][rf] ^
           zobrist_board[rook][rt];
}

// The rook's squares of a castling move, chosen by the king's to-square: g1, c1, g8, else c8.
static inline void castle_rook(int king_to, int *rook_from, int *rook_to, int *rook) {
    switch (king_to) {
    case G1: *rook_from = H1; *rook_to = F1; *rook = make_code(WHITE, ROOK); break;
    case C1: *rook_from = A1; *rook_to = D1; *rook = make_code(WHITE, ROOK); break;
    case G8: *rook_from = H8; *rook_to = F8; *rook = make_code(BLACK, ROOK); break;
    default: *rook_from = A8; *rook_to = D8; *rook = make_code(BLACK, ROOK); break;
    }
}

// Debug builds check the whole position after make and take-back, but only every 16th time:
// the check rebuilds the key from scratch and costs several makes (the test-side perft, which
// checks every node in full, runs 40% slower with it). The sample keeps searches in debug
// builds close to their release speed while still catching a fault within a few moves.
#ifndef NDEBUG
static constinit thread_local unsigned debug_counter{};  // per thread
static bool debug_sample() { return (++debug_counter & 15) == 0; }
#endif

void reset_consistency_sample() {
#ifndef NDEBUG
    debug_counter = 0;
#endif
}

// The end of every make_move: the castle rights, the key, the material, the turn, the history.
[[gnu::always_inline]] static inline int finish_move(int move, HashKey key, Knowledge *know,
                                                     int material) {
    if (board.castle) {
        const unsigned old = board.castle;
        board.castle &= board.keep_from[move_from(move)] & board.keep_to[move_to(move)];
        if (board.castle != old) key ^= zobrist_castle[old] ^ zobrist_castle[board.castle];
    }

    board.hash = key;
    know[1].material = material;
    board.side ^= 1;
    board.xside ^= 1;
    board.gameply++;
    move_hist[board.gameply].move = move;
    move_hist[board.gameply].hash_key = key;
#ifndef NDEBUG
    if (debug_sample()) assert(board_is_consistent());
#endif
    return 0;
}

// make_move from the castling on, for a Chess960 castling (no capture, no en-passant square).
// NOTE: apart, and reached by a tail call, so that the standard moves' make and take-back
// neither call anything nor save more registers for it (callgrind).
[[gnu::noinline]] static int make_castle960(int move, HashKey key, Knowledge *know, int material) {
    return finish_move(move, castle960_pieces(move, 1, key), know, material);
}

// The take-back of a Chess960 castling, reached by a tail call where clang can promise one
// (not for WebAssembly, whose tail calls need a feature its engines may lack).
#if defined(__clang__) && !defined(__wasm__)
#define QUENOX_TAIL_CALL [[clang::musttail]]
#else
#define QUENOX_TAIL_CALL
#endif
[[gnu::noinline]] static int unmake_castle960(int move) {
    castle960_pieces(move, 0, 0);
#ifndef NDEBUG
    if (debug_sample()) assert(board_is_consistent());
#endif
    return 0;
}

// Plays `move` (a word the generators produce for board.side): squares, lists, castle
// rights, en-passant square, fifty counter, key (by exclusive-or steps), the undo record of
// know_stack[ply], the material of know_stack[ply + 1], move_hist; ply and gameply grow by
// one. Does not test legality: the caller asks in_check(board.xside) and takes the move back
// at once if the mover's king is attacked. The caller keeps ply below 59 and gameply below
// 2047.
QUENOX_INLINE_ACROSS int make_move_inlined(int move) {
    assert(ply >= 0 && ply < MAX_PLY - 1);
    assert(board.gameply >= 0 && board.gameply < MAX_GAME_PLY - 1);
    uint8 *square = board.square;
    Knowledge *know = &know_stack[ply];
    const int f = move_from(move), t = move_to(move);
    const int side = board.side;
    const int p = square[f];
    // a move of a piece of the side to move, to another square that holds none of its own
    // but for a Chess960 castling's rook (the word 0 is no move: a1 to a1)
    assert(on_board(f) && on_board(t) && f != t && (p >> 3) == side &&
           ((square[t] >> 3) != side || ((move & CASTLE) && board.castle960)));

    know->undo.enpassant = board.enpassant;
    know->undo.castle = board.castle;
    know->undo.fifty = board.fifty;
    know->undo.capture = square[t];
    know->undo.hash = board.hash;
    know->move = move;
    int material = know->material;
    HashKey key = board.hash ^ zobrist_side[0];

    board.enpassant = NO_SQUARE;
    ply++;
    board.fifty = (move & (CAPTURE | PAWN_MOVE)) ? 0 : board.fifty + 1;

    if (move & CAPTURE) {
        if (move & EN_PASSANT) {
            const int c = side == WHITE ? t - 16 : t + 16;
            const int code = side == WHITE ? make_code(BLACK, PAWN) : make_code(WHITE, PAWN);
            know->undo.capture = code;
            plist_remove(c, code);
            square[c] = EMPTY;
            key ^= zobrist_board[code][c];
        } else {
            plist_remove(t, know->undo.capture);
            key ^= zobrist_board[know->undo.capture][t];
        }
        material -= piece_value[know->undo.capture];
    }

    if (move & PROMO_MASK) {
        const int q = side * 8 + promoted[(move >> 16) & 15];
        square[t] = static_cast<uint8>(q);
        plist_remove(f, p);
        plist_insert(q, t);  // the new piece goes to the front of its list
        key ^= zobrist_board[p][f] ^ zobrist_board[q][t];
        material += piece_value[q] - piece_value[PAWN];
        square[f] = EMPTY;
    } else if (move & CASTLE) {
        if (board.castle960) return make_castle960(move, key, know, material);
        square[t] = static_cast<uint8>(p);
        plist_relocate(f, t, p);
        key ^= zobrist_board[p][f] ^ zobrist_board[p][t];
        square[f] = EMPTY;
        int rf, rt, rook;
        castle_rook(t, &rf, &rt, &rook);
        square[rf] = EMPTY;
        square[rt] = static_cast<uint8>(rook);
        plist_relocate(rf, rt, rook);
        key ^= zobrist_board[rook][rf] ^ zobrist_board[rook][rt];
    } else {
        square[t] = static_cast<uint8>(p);
        plist_relocate(f, t, p);
        key ^= zobrist_board[p][f] ^ zobrist_board[p][t];
        square[f] = EMPTY;
    }

    // every double step sets the square, whether or not an enemy pawn could take. A pawn's
    // steps and captures (15, 16 or 17 apart) all change bit 4 or the file, so the two
    // squares differ in bit 5 alone only for a double step; the square passed is their mean.
    if ((move & PAWN_MOVE) && (f ^ t) == 32) board.enpassant = (f + t) >> 1;

    return finish_move(move, key, know, material);
}

// Takes back `move`, the move last made: the scalar fields come back from the undo record of
// the ply below, the pieces are put back by hand. A taken piece, and a pawn whose promotion
// is taken back, return at the front of their lists, so the list order (and with it the
// generation order) can differ from before the move; moves that neither capture nor promote
// keep it.
QUENOX_INLINE_ACROSS int unmake_move_inlined(int move) {
    uint8 *square = board.square;
    board.side ^= 1;
    board.xside ^= 1;
    ply--;
    board.gameply--;
    assert(ply >= 0 && board.gameply >= 0);
    const Knowledge *know = &know_stack[ply];
    assert(know->move == move);
    const int f = move_from(move), t = move_to(move);
    const int side = board.side;

    board.enpassant = know->undo.enpassant;
    board.castle = know->undo.castle;
    board.fifty = know->undo.fifty;
    board.hash = know->undo.hash;

    const int c = square[t];
    if (move & PROMO_MASK) {
        square[t] = EMPTY;
        plist_remove(t, c);
        plist_insert(side * 8 + PAWN, f);
        square[f] = static_cast<uint8>(side * 8 + PAWN);
    } else if (move & CASTLE) {
        // a castling captures nothing: both pieces go back and nothing else is to be done
        if (board.castle960) QUENOX_TAIL_CALL return unmake_castle960(move);
        square[t] = EMPTY;
        plist_relocate(t, f, c);
        square[f] = static_cast<uint8>(c);
        int rf, rt, rook;
        castle_rook(t, &rf, &rt, &rook);
        square[rt] = EMPTY;
        square[rf] = static_cast<uint8>(rook);
        plist_relocate(rt, rf, rook);
#ifndef NDEBUG
        if (debug_sample()) assert(board_is_consistent());
#endif
        return 0;
    } else {
        square[t] = EMPTY;
        plist_relocate(t, f, c);
        square[f] = static_cast<uint8>(c);
    }

    if (move & CAPTURE) {
        if (move & EN_PASSANT) {
            if ((t >> 4) == 5) {  // white took on the sixth rank
                plist_insert(make_code(BLACK, PAWN), t - 16);
                square[t - 16] = make_code(BLACK, PAWN);
            } else {
                plist_insert(make_code(WHITE, PAWN), t + 16);
                square[t + 16] = make_code(WHITE, PAWN);
            }
        } else {
            square[t] = static_cast<uint8>(know->undo.capture);
            plist_insert(know->undo.capture, t);
        }
    }
#ifndef NDEBUG
    if (debug_sample()) assert(board_is_consistent());
#endif
    return 0;
}

int make_move(int move) { return make_move_inlined(move); }
int unmake_move(int move) { return unmake_move_inlined(move); }

// Passes the turn (the null move of the search). The next ply's move list starts where this
// ply's starts: the pass is tried before this ply generates, and its own list, written after
// the pass returns, overwrites what the subtree left there.
int make_null_move() {
    assert(ply >= 0 && ply < MAX_PLY - 1);
    assert(board.gameply >= 0 && board.gameply < MAX_GAME_PLY - 1);
    Knowledge *know = &know_stack[ply];
    know->undo.enpassant = board.enpassant;
    know->undo.castle = board.castle;
    know->undo.fifty = board.fifty;
    know->undo.capture = 0;
    know->undo.hash = board.hash;
    know[1].ms = know->ms;
    know[1].material = know->material;

    board.hash ^= zobrist_side[0];
    board.fifty++;
    board.enpassant = NO_SQUARE;
    ply++;
    board.side ^= 1;
    board.xside ^= 1;
    board.gameply++;
    move_hist[board.gameply].move = 0;
    move_hist[board.gameply].hash_key = board.hash;
    return 0;
}

int unmake_null_move() {
    board.gameply--;
    board.side ^= 1;
    board.xside ^= 1;
    ply--;
    assert(ply >= 0 && board.gameply >= 0);
    const Undo &u = know_stack[ply].undo;
    board.enpassant = u.enpassant;
    board.castle = u.castle;
    board.fifty = u.fifty;
    board.hash = u.hash;
    return 0;
}
