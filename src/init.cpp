// SPDX-License-Identifier: GPL-3.0-or-later
// init.cpp -- start-up: the initialisers of the board and the per-ply records, the attack
// geometry tables, and the transposition table's first allocation.
//
// Writes: board (init_board), ply, game_flags, know_stack[0..1].ms
// (init_vars), distance, attack_opportunity_ and attack_opportunity, tt and hash_entries.

#include <cstdlib>

#include "quenox.h"

// Start-up in the order every later initialiser relies on: the board before the table,
// the geometry before the exchange table, and the start position last.
int init_quenox() {
    init_vars();
    init_board();
    init_hash();
    init_distance();
    init_attack_opportunity();
    init_quicksee();
    set_position(START_FEN);
    return 0;
}

int init_vars() {
    ply = 0;
    game_flags = 0;
    know_stack[0].ms = know_stack[1].ms = &move_stack[0];
    return 0;
}

// An empty board: every cell OFFBOARD, the 64 board squares EMPTY, all lists and sets empty.
// Leaves ply, the per-ply records, move_hist and the search state alone.
int init_board() {
    for (int i = 0; i < 256; i++) board.all_squares[i] = OFFBOARD;
    board.square = &board.all_squares[64];
    board.plist = &board.piece_list[64];
    for (int i = 0; i < 256; i++) board.piece_list[i] = PieceList{0, 0};
    for (int s = 0; s < 128; s++)
        if (!(s & 0x88)) board.square[s] = EMPTY;
    for (int h = LIST_HEAD; h <= (LIST_HEAD | 15); h++) board.plist[h].n = LIST_END;
    board.occupied[WHITE] = board.occupied[BLACK] = 0;
    for (uint64_t &set : board.piece_set) set = 0;
    board.castle = 0;
    board.side = WHITE;
    board.xside = BLACK;
    board.enpassant = NO_SQUARE;
    board.fifty = 0;
    board.gameply = 0;
    board.hash = 0;
    return 0;
}

// The start-up table: 4 MB, exactly 0x40000 slots of 16 bytes, all clear.
// NOTE: taken from calloc rather than cleared by hand: a block this large comes straight from
// the system as pages that read as zero until first written, so the start-up no longer
// writes 4 MB (about a millisecond of page faults before "uciok") and the memory becomes
// resident only as the search uses it.
int init_hash() {
    constexpr size_t bytes = 0x400000;
    tt = static_cast<HashEntry *>(std::calloc(1, bytes));
    if (!tt) {
        std::printf("ERROR: Couldn't allocate memory for hash table\n");
        end_process(1);
    }
    hash_entries = static_cast<int>(bytes / sizeof(HashEntry));
    return 0;
}

int max_dist(int i, int j) {
    int dr = (i >> 4) - (j >> 4), df = (i & 15) - (j & 15);
    dr = dr < 0 ? -dr : dr;
    df = df < 0 ? -df : df;
    return dr > df ? dr : df;
}

int min_dist(int i, int j) {
    int dr = (i >> 4) - (j >> 4), df = (i & 15) - (j & 15);
    dr = dr < 0 ? -dr : dr;
    df = df < 0 ? -df : df;
    return dr < df ? dr : df;
}

int diag_dist(int i, int j) {
    int dr = (i >> 4) - (j >> 4), df = (i & 15) - (j & 15);
    dr = dr < 0 ? -dr : dr;
    df = df < 0 ? -df : df;
    return dr > df ? dr - df : df - dr;
}

// Every pair of board squares with the same |i - j| has the same king distance, so the
// table is indexed by the absolute difference alone.
int init_distance() {
    for (int i = 0; i <= 127; i = (i + 9) & ~8)
        for (int j = 0; j <= 127; j = (j + 9) & ~8) {
            int d = i > j ? i - j : j - i;
            distance[d] = static_cast<uint8>(max_dist(i, j));
        }
    return 0;
}

// For target t and attacker f the entry at t - f holds the kinds that attack t from f on an
// empty board and the unit step from t toward f. Off-board start numbers only add the
// differences +8 and -8, which no two board squares have.
int init_attack_opportunity() {
    for (int i = 0; i < 256; i++) attack_opportunity_[i] = Attack{0, 0};
    attack_opportunity = &attack_opportunity_[128];
    for (const int *v = knight_move_vec; *v; v++) attack_opportunity[*v].type |= REACH_KNIGHT;
    for (const int *v = king_move_vec; *v; v++) attack_opportunity[*v].type |= REACH_KING;
    for (int i = 0; i < 2; i++) {  // the two capture steps; the push is no attack
        attack_opportunity[whitepawn_move_vec[i]].type |= REACH_WHITE_PAWN;
        attack_opportunity[blackpawn_move_vec[i]].type |= REACH_BLACK_PAWN;
    }
    for (int i = 0; i <= 119; i++) {
        for (const int *v = bishop_move_vec; *v; v++)
            for (int s = i + *v; !(s & 0x88); s += *v) {
                attack_opportunity[i - s].type |= REACH_BISHOP | REACH_QUEEN;
                attack_opportunity[i - s].vector = static_cast<int16>(*v);
            }
        for (const int *v = rook_move_vec; *v; v++)
            for (int s = i + *v; !(s & 0x88); s += *v) {
                attack_opportunity[i - s].type |= REACH_ROOK | REACH_QUEEN;
                attack_opportunity[i - s].vector = static_cast<int16>(*v);
            }
    }
    return 0;
}
