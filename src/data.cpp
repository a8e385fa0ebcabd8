// SPDX-License-Identifier: GPL-3.0-or-later
// data.cpp -- the global state and the initialised tables of the engine.
//
// Owns every global declared in quenox.h except the few that a module keeps beside its
// routines (the evaluation accumulators, the transposition table pointer, best_root_value).
// Tables known at compile time are constexpr here and checked where they are defined.

#include <array>
#include <atomic>

#include "quenox.h"

// ---- global state ------------------------------------------------------------------
// The kinds (per thread, shared, main thread) are those of the declarations in quenox.h.

// Per thread.
constinit thread_local Board board{};
constinit thread_local Knowledge know_stack[MAX_PLY]{};
// NOTE: the move stack, 808 KB, is the one large per-thread table reached only through its
// start (know_stack[ply].ms), so it is kept out of the thread's own block and reached through
// a per-thread pointer: glibc fills a thread's block with zeros when the thread starts, the
// main thread's at start-up, and this table in it took the start-up from 202 to 523 page
// faults and 2.0 to 3.5 MB resident, most of it pages no search ever touches (320 and 2.6 MB
// without it: the rest of the block is 0.45 MB, the history, the caches and the maps, which
// the first search writes anyway). The main thread's is main_move_stack, whose pages stay
// unmapped until used; a helper's is allocated when it is started (pool.cpp).
static Move main_move_stack[MOVE_STACK_SIZE];
constinit thread_local Move *move_stack = main_move_stack;
constinit thread_local MoveHist move_hist[MAX_GAME_PLY]{};
constinit thread_local int pv[MAX_PLY][MAX_PLY]{};
constinit thread_local int pv_length[MAX_PLY]{};
constinit thread_local int ply{};
constinit thread_local uint64_t nodes{};
constinit thread_local int sel_depth{};
constinit thread_local int idepth{};
constinit thread_local int root_moves{};
constinit thread_local unsigned maxhist{};
constinit thread_local SearchStats search_stats{};
constinit thread_local int history[2][128][128]{};
constinit thread_local uint64_t check_set{};
constinit thread_local uint8 allattack_tab[MAX_PLY][2][256]{};
constinit thread_local uint8 *attack_tab[2]{};  // init_thread_vars points them at ply 0's maps
#ifndef NDEBUG
constinit thread_local HashKey attack_maps_key[MAX_PLY]{};
#endif

// Shared.
std::atomic<int> stop_search;
uint8 distance[128];
Attack attack_opportunity_[256];
Attack *attack_opportunity = &attack_opportunity_[128];
int8 quicksee_tab[6][65536];

// Main thread.
int game_flags;
int search_flags;
int kept_clock;
char inputline[INPUT_SIZE];
char move_str[32];

// ---- tables by piece code ------------------------------------------------------------

constexpr char piece_symbol[16] = { 0, 'P', 'N', 'B', 'R', 'Q', 'K', 0,
                                    0, 'p', 'n', 'b', 'r', 'q', 'k', 0 };

constexpr int piece_value[18] = {
    0, PAWN_VALUE, KNIGHT_VALUE, BISHOP_VALUE, ROOK_VALUE, QUEEN_VALUE, KING_VALUE, 0,
    0, PAWN_VALUE, KNIGHT_VALUE, BISHOP_VALUE, ROOK_VALUE, QUEEN_VALUE, KING_VALUE, 0,
    0, 0 };
static_assert(piece_value[make_code(WHITE, PAWN)] == 100 &&
                  piece_value[make_code(BLACK, QUEEN)] == 1050,
              "the piece values");
static_assert(16 * PAWN_VALUE + 4 * (KNIGHT_VALUE + BISHOP_VALUE + ROOK_VALUE) + 2 * QUEEN_VALUE ==
                  START_MATERIAL,
              "the start position's material");
static_assert(piece_value[EMPTY] == 0 && piece_value[make_code(BLACK, KING)] == 10000,
              "an empty square is worth nothing");

constexpr int promoted[9] = { 0, KNIGHT, BISHOP, 0, ROOK, 0, 0, 0, QUEEN };
static_assert(promoted[PROMO_QUEEN >> 16] == QUEEN && promoted[PROMO_KNIGHT >> 16] == KNIGHT,
              "promotion nibble to piece type");

constexpr int threattype[18] = {
    0, REACH_WHITE_PAWN, REACH_KNIGHT, REACH_BISHOP, REACH_ROOK, REACH_QUEEN, REACH_KING, 0,
    0, REACH_BLACK_PAWN, REACH_KNIGHT, REACH_BISHOP, REACH_ROOK, REACH_QUEEN, REACH_KING, 0,
    0, 0 };
static_assert(threattype[make_code(WHITE, PAWN)] == 2 && threattype[make_code(BLACK, PAWN)] == 1 &&
                  threattype[make_code(BLACK, KING)] == 64,
              "the reach bits by code");

constexpr int see_value[18] = { 0, 1, 3, 3, 5, 10, 100, 0, 0, 1, 3, 3, 5, 10, 100, 0, 0, 0 };

// ---- step tables -------------------------------------------------------------------------
// The step lists themselves are in quenox.h (every module's loops unroll over them).

static_assert(knight_move_vec[8] == 0 && king_move_vec[8] == 0 && rook_move_vec[4] == 0,
              "piece step lists end with 0");

constexpr const int *piece_vec_table[16] = {
    nullptr, whitepawn_move_vec, knight_move_vec, bishop_move_vec,
    rook_move_vec, queen_move_vec, king_move_vec, nullptr,
    nullptr, blackpawn_move_vec, knight_move_vec, bishop_move_vec,
    rook_move_vec, queen_move_vec, king_move_vec, nullptr
};

static constexpr std::array<std::array<int, 128>, 2> make_pawn_rank() {
    std::array<std::array<int, 128>, 2> t{};
    for (int s = 0; s < 128; s++) {
        if (s & 0x88) continue;
        t[WHITE][s] = s >> 4;
        t[BLACK][s] = 7 - (s >> 4);
    }
    return t;
}
constexpr std::array<std::array<int, 128>, 2> pawn_rank = make_pawn_rank();
static_assert(pawn_rank[WHITE][E2] == 1 && pawn_rank[BLACK][E7] == 1 && pawn_rank[BLACK][A1] == 7,
              "ranks counted from each colour's own first rank");

// ---- Zobrist keys --------------------------------------------------------------------------
// splitmix64 from a fixed seed, drawn code-major for zobrist_board, then zobrist_castle, then
// zobrist_side: the keys (and so the "hash key" line of "board") are the same on every build.

constexpr int ZOBRIST_COUNT = 15 * 128 + 16 + 2;

static constexpr std::array<HashKey, ZOBRIST_COUNT> make_zobrist() {
    std::array<HashKey, ZOBRIST_COUNT> keys{};
    HashKey state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < ZOBRIST_COUNT; i++) {
        state += 0x9E3779B97F4A7C15ull;
        HashKey z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        keys[i] = z ^ (z >> 31);
    }
    return keys;
}
static constexpr auto zobrist_data = make_zobrist();

static constexpr std::array<std::array<HashKey, 128>, 15> make_zobrist_board() {
    std::array<std::array<HashKey, 128>, 15> t{};
    for (int c = 0; c < 15; c++)
        for (int s = 0; s < 128; s++) t[c][s] = zobrist_data[c * 128 + s];
    return t;
}

static constexpr std::array<HashKey, 16> make_zobrist_castle() {
    std::array<HashKey, 16> t{};
    for (int i = 0; i < 16; i++) t[i] = zobrist_data[15 * 128 + i];
    return t;
}

constexpr std::array<std::array<HashKey, 128>, 15> zobrist_board = make_zobrist_board();
constexpr std::array<HashKey, 16> zobrist_castle = make_zobrist_castle();
constexpr std::array<HashKey, 2> zobrist_side = { zobrist_data[15 * 128 + 16],
                                                  zobrist_data[15 * 128 + 17] };
