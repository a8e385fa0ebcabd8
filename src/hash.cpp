// SPDX-License-Identifier: GPL-3.0-or-later
// hash.cpp -- the transposition table: one slot per index, full keys, 6-bit generations,
// shared by every search thread without a lock.
//
// Owns tt, hash_entries and the private generation counter hash_gen, all shared: the pointer,
// the size and the generation change only between searches (the generation when the main
// thread starts one), the slots under the rule of HashEntry. The start-up allocation is
// init_hash (init.cpp); "setoption name Hash" replaces the table here.

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "quenox.h"

HashEntry *tt;
int64_t hash_entries;

static int hash_gen;  // generation of the running search, 0 .. GENERATIONS - 1

// The slot's packed move field (HashEntry): the move word in bits 0-23 (its flags all lie
// below bit 24), the bound type in bits 24-25, the generation in bits 26-31.
constexpr uint32 SLOT_MOVE_MASK = 0xFFFFFF;
constexpr int SLOT_BOUND_SHIFT = 24;
constexpr uint32 SLOT_BOUND_MASK = 3;
constexpr int SLOT_GEN_SHIFT = 26;
constexpr int GENERATIONS = 64;  // what the six bits hold; the count wraps from 63 to 0
static_assert(static_cast<uint32>(CASTLE | MOVE_KEY_MASK | EN_PASSANT | PAWN_MOVE | CAPTURE) <=
                  SLOT_MOVE_MASK,
              "every move word fits its bits");
static_assert(HASH_EXACT <= static_cast<int>(SLOT_BOUND_MASK) &&
                  SLOT_BOUND_SHIFT + 2 == SLOT_GEN_SHIFT,
              "the bound types fit their two bits");
static_assert((static_cast<uint64_t>(GENERATIONS) << SLOT_GEN_SHIFT) == (uint64_t{1} << 32) &&
                  (GENERATIONS & (GENERATIONS - 1)) == 0,
              "the generations fill the top six bits");
// The data word of a slot: the depth in bits 0-15, the score in bits 16-31 (both as 16-bit
// two's complement), the packed move field in bits 32-63.
constexpr int DATA_SCORE_SHIFT = 16, DATA_MOVE_SHIFT = 32;
static inline uint64_t slot_data(int depth, int score, uint32 move_field) {
    return static_cast<uint64_t>(static_cast<uint16>(depth)) |
           static_cast<uint64_t>(static_cast<uint16>(score)) << DATA_SCORE_SHIFT |
           static_cast<uint64_t>(move_field) << DATA_MOVE_SHIFT;
}

// A table set by the "Hash" option holds two slots fewer than fit its megabytes.
constexpr size_t MEGABYTE = 1048576;
constexpr int RESIZED_SPARE_SLOTS = 2;

// A mate score (|score| at or beyond MATE_TABLE_BOUND) is stored relative to the node (root
// distance + ply) and read back relative to the root of the probing search, so a stored mate
// means the same at every ply.

// NOTE: the start-up table has a power-of-two size, and there the remainder is a mask; a
// 64-bit division costs tens of cycles at every probe and store. Both give the same slot.
// Measured: about 1 % more nodes per second on the benchmark at depth 9 (median of seven
// alternating runs), within the noise of a shared machine.
static HashEntry *slot() {
    assert(tt && hash_entries > 0);
    const uint64_t n = static_cast<uint64_t>(hash_entries);
    return &tt[(n & (n - 1)) == 0 ? board.hash & (n - 1) : board.hash % n];
}

// A new table is allocated before the old one goes, so that a size the machine cannot give
// leaves the engine with the table it had. calloc hands over zero pages that the system
// maps on first use: a large table costs its memory only as the search fills it, and the
// clearing does not touch it all at once.
int set_hash_size(int mb) {
    assert(!helpers_searching());  // they probe and store into the table
    if (mb < 1 || static_cast<size_t>(mb) > SIZE_MAX / MEGABYTE) return -1;  // a 32-bit address space
    const size_t bytes = static_cast<size_t>(mb) * MEGABYTE;
    auto *fresh = static_cast<HashEntry *>(std::calloc(1, bytes));
    if (!fresh) return -1;
    std::free(tt);
    tt = fresh;
    hash_entries = static_cast<int64_t>(bytes / sizeof(HashEntry)) - RESIZED_SPARE_SLOTS;
    return 0;
}

int table_megabytes() {
    if (hash_entries == START_HASH_ENTRIES) return static_cast<int>(START_HASH_BYTES / MEGABYTE);
    return static_cast<int>((static_cast<size_t>(hash_entries) + RESIZED_SPARE_SLOTS) *
                            sizeof(HashEntry) / MEGABYTE);
}

int reset_hash() {
    assert(!helpers_searching());  // they probe and store into the table
    if (tt && hash_entries == START_HASH_ENTRIES) {
        clear_hash();
    } else {
        std::free(tt);
        tt = nullptr;
        init_hash();
    }
    hash_gen = 0;
    return 0;
}

int clear_hash() {
    assert(!helpers_searching());  // they probe and store into the table
    std::memset(static_cast<void *>(tt), 0, sizeof(HashEntry) * static_cast<size_t>(hash_entries));
    return 0;
}

// The sample is the first slots of the table: the keys spread evenly over it, so they fill as
// the rest does.
constexpr int64_t FULL_SAMPLE = 1000;
int hash_full() {
    const int64_t n = hash_entries < FULL_SAMPLE ? hash_entries : FULL_SAMPLE;
    int64_t used = 0;
    for (int64_t i = 0; i < n; i++) {
        const uint64_t data = tt[i].data.load(std::memory_order_relaxed);
        // a cleared slot reads as generation 0 too: it holds no entry at any generation
        used += data != 0 && static_cast<int>(data >> (DATA_MOVE_SHIFT + SLOT_GEN_SHIFT)) == hash_gen;
    }
    return static_cast<int>(used * 1000 / n);
}

int age_hash() {
    assert(!helpers_searching());  // they store with the generation
    hash_gen = (hash_gen + 1) & (GENERATIONS - 1);
    return 0;
}

// Both words of a slot are read and written with relaxed atomics: each is one whole load or
// store (a plain move on x86-64), and nothing orders the two, which the check word makes
// harmless. A slot whose words come from two writes unpacks to a key that is neither
// writer's position (their keys XOR the two data words), so it matches no probe but by a
// 64-bit coincidence; a move read from a matching slot is still only an ordering hint, which
// the search plays only as the generated move equal to it, tested for legality like any.
HashSlot read_slot(const HashEntry &e) {
    const uint64_t data = e.data.load(std::memory_order_relaxed);
    const uint64_t check = e.check.load(std::memory_order_relaxed);
    HashSlot slot;
    slot.hkey = check ^ data;
    slot.depth = static_cast<int16>(data & 0xFFFF);
    slot.score = static_cast<int16>((data >> DATA_SCORE_SHIFT) & 0xFFFF);
    slot.move = static_cast<uint32>(data >> DATA_MOVE_SHIFT);
    return slot;
}

// Looks the current position up. Result HASH_MISS (another position), HASH_UPPER/HASH_LOWER/
// HASH_EXACT (the slot decides the node: *alpha or *beta holds the stored score), or
// HASH_NO_CUT. *move gets the stored move (0 on a miss); an upper bound below beta withdraws
// the null-move permission whatever its depth.
int probe_hash(int depth, int *alpha, int *beta, int *move, int *do_null) {
    assert(depth > 0 && depth <= INT16_MAX);
    assert(-INF_SCORE <= *alpha && *alpha < *beta && *beta <= INF_SCORE);
    assert(ply >= 0 && ply < MAX_PLY);
    const HashSlot e = read_slot(*slot());
    if (e.hkey != board.hash) {
        *move = 0;
        return HASH_MISS;
    }
    // what store_hash writes: a bound (only a cleared slot, key 0, has none), a score within
    // the window's bounds, a move word
    assert(((e.move >> SLOT_BOUND_SHIFT) & SLOT_BOUND_MASK) != 0 || e.hkey == 0);
    assert(e.score >= -INF_SCORE && e.depth >= 0);
    int stored = e.score;
    int v = stored;
    if (v >= MATE_TABLE_BOUND) v -= ply;
    else if (v <= -MATE_TABLE_BOUND) v += ply;
    int bound = static_cast<int>((e.move >> SLOT_BOUND_SHIFT) & SLOT_BOUND_MASK);
    if (bound == HASH_UPPER && stored < *beta) *do_null = 0;
    *move = static_cast<int>(e.move & SLOT_MOVE_MASK);
    if (e.depth >= depth) {
        if (bound == HASH_LOWER && v >= *beta) {
            *beta = v;
            return HASH_LOWER;
        }
        if (bound == HASH_UPPER && v <= *alpha) {
            *alpha = v;
            return HASH_UPPER;
        }
        if (bound == HASH_EXACT) {
            *alpha = v;
            return HASH_EXACT;
        }
    }
    return HASH_NO_CUT;
}

int hash_move_here() {
    const HashSlot e = read_slot(*slot());
    return e.hkey == board.hash ? static_cast<int>(e.move & SLOT_MOVE_MASK) : 0;
}

// Records the current node. A slot of this search survives a shallower result; a slot of an
// earlier search is always replaced.
int store_hash(int depth, int score, int flags, int move) {
    assert(depth > 0 && depth <= INT16_MAX);
    assert(score >= -INF_SCORE && score <= INF_SCORE);
    assert(flags == HASH_UPPER || flags == HASH_LOWER || flags == HASH_EXACT);
    assert((static_cast<uint32>(move) & ~SLOT_MOVE_MASK) == 0);  // what the slot holds of it
    assert(ply >= 0 && ply < MAX_PLY);
    HashEntry *e = slot();
    const HashSlot old = read_slot(*e);
    if (static_cast<int>(old.move >> SLOT_GEN_SHIFT) == hash_gen && old.depth > depth) return 0;
    if (score >= MATE_TABLE_BOUND) score += ply;
    else if (score <= -MATE_TABLE_BOUND) score -= ply;
    if (score > INF_SCORE) score = INF_SCORE;
    if (score < -INF_SCORE) score = -INF_SCORE;
    const uint32 field = (static_cast<uint32>(move) & SLOT_MOVE_MASK) |
                         ((static_cast<uint32>(flags) & SLOT_BOUND_MASK) << SLOT_BOUND_SHIFT) |
                         (static_cast<uint32>(hash_gen) << SLOT_GEN_SHIFT);
    const uint64_t data = slot_data(depth, score, field);
    e->data.store(data, std::memory_order_relaxed);
    e->check.store(board.hash ^ data, std::memory_order_relaxed);
    return 0;
}
