// SPDX-License-Identifier: GPL-3.0-or-later
// init.cpp -- start-up: the attack geometry tables, the reset of every piece of mutable state
// to its start-up value, the initialisers of the board and of the globals, and the
// transposition table's first allocation.
//
// Writes: distance, attack_opportunity_ and attack_opportunity (once, at start-up); board
// (init_board); the globals of data.cpp (init_vars, the calling thread's own through
// init_thread_vars); tt and hash_entries (init_hash); and through the modules' own resets
// everything else reset_engine names, the search threads first.

#include <cstdlib>
#include <cstring>

#include "quenox.h"

// Start-up: first the tables computed once, which nothing changes afterwards (the geometry
// before the exchange table built on it), then the mutable state, which ends with the start
// position (its set-up tests for check with the geometry).
int init_quenox() {
    init_distance();
    init_attack_opportunity();
    init_quicksee();
    reset_engine();
    return 0;
}

// The per-ply records, the game history, the principal variation, the history counters, the
// evaluation's caches and (in builds with asserts) the stamps of the attack maps, all zero.
static void clear_engine_tables() {
    std::memset(static_cast<void *>(know_stack), 0, sizeof know_stack);
    std::memset(static_cast<void *>(move_hist), 0, sizeof move_hist);
    std::memset(pv, 0, sizeof pv);
    std::memset(pv_length, 0, sizeof pv_length);
    std::memset(history, 0, sizeof history);
    clear_pawn_table();
    clear_score_cache();
#ifndef NDEBUG
    std::memset(attack_maps_key, 0, sizeof attack_maps_key);  // no maps built for a position
#endif
}

// The one way back to the start-up state (contract in quenox.h). Left alone: the tables built
// once at start-up; what the platform layer and the line reader hold of the input, which
// belongs to the process and not to a game; the clock override of the tests, which the test
// that sets it takes back; and scratch that every reader finds written first (move_stack,
// the attack maps, the picker's bounds, the exchange evaluator's attacker lists).
// NOTE: the first call, at start-up, finds the tables of clear_engine_tables still as the
// program was loaded, all zero, and leaves them so: writing their half a megabyte would
// fault in 110 pages that no command may ever touch, which took the start-up from 5.5 to 5.9
// million instructions and some 15 % more time before the engine answers (paired runs).
int reset_engine() {
    static int started = 0;
    set_thread_count(1);  // first: no helper may search while the state changes under it
    if (started) clear_engine_tables();
    started = 1;
    init_vars();
    init_board();
    reset_hash();
    reset_search_driver();
    reset_consistency_sample();
    set_position(START_FEN);
    return 0;
}

// The scalars of data.cpp, and the few that other modules define in the header, at their
// start-up values: the calling thread's own (init_thread_vars), then console mode, no search,
// no clock values or option values from a "go" or "setoption".
int init_vars() {
    init_thread_vars();
    game_flags = 0;
    stop_search = 0;
    kept_clock = 0;
    play_options = PlayOptions{};
    chess960_mode = 0;
    input_ignored = 0;
    syzygy_options = SyzygyOptions{};
    syzygy_set_path("");  // no tables: the search stops probing
    syzygy_root_result = SYZYGY_ROOT_UNKNOWN;  // the last root's result must not reach a report
    syzygy_hits.store(0, std::memory_order_relaxed);
    return 0;
}

void init_thread_vars() {
    ply = 0;
    know_stack[0].ms = know_stack[1].ms = &move_stack[0];
    root_pv_length = 0;
    best_root_value = 0;
    maxhist = 0;
    search_stats = SearchStats{};
    nodes = 0;
    idepth = 0;
    root_moves = 0;
    null_move_evaluation = 0;
    check_set = 0;
    attack_tab[WHITE] = &allattack_tab[0][WHITE][64];
    attack_tab[BLACK] = &allattack_tab[0][BLACK][64];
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
    constexpr uint8 corners[4] = { H1, A1, H8, A8 };  // the standard layout's rooks
    for (int r = 0; r < 4; r++) board.castle_rook[r] = corners[r];
    board.castle960 = 0;
    set_castle_layout();
    return 0;
}

// The start-up table: 4 MB, exactly START_HASH_ENTRIES slots of 16 bytes, all clear.
// Allocates without releasing: reset_hash, its caller, releases an old table first.
// NOTE: taken from calloc rather than cleared by hand: a block this large comes straight from
// the system as pages that read as zero until first written, so the start-up no longer
// writes 4 MB (about a millisecond of page faults before "uciok") and the memory becomes
// resident only as the search uses it.
int init_hash() {
    tt = static_cast<HashEntry *>(std::calloc(1, START_HASH_BYTES));
    if (!tt) {
        std::printf("ERROR: Couldn't allocate memory for hash table\n");
        end_process(1);
    }
    hash_entries = START_HASH_ENTRIES;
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
