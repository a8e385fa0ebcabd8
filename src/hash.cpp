// SPDX-License-Identifier: GPL-3.0-or-later
// hash.cpp -- the transposition table: one slot per index, full keys, 6-bit generations.
//
// Owns tt, hash_entries and the private generation counter hash_gen. The start-up
// allocation is init_hash (init.cpp); "setoption name Hash" replaces the table here.

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "quenox.h"

HashEntry *tt;
int hash_entries;

static int hash_gen;  // generation of the running search, 0..63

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

// Replaces the table by a cleared one of mb megabytes. The old table is released first, so a
// failed allocation ends the process: there is nothing left to fall back to.
int set_hash_size(int mb) {
    std::free(tt);
    size_t bytes = static_cast<size_t>(mb) * 1048576u;
    tt = static_cast<HashEntry *>(std::malloc(bytes));
    if (!tt) {
        std::printf("ERROR: Couldn't allocate memory for hash table\n");
        end_process(1);
    }
    hash_entries = static_cast<int>(bytes / sizeof(HashEntry)) - 2;
    clear_hash();
    return 0;
}

int reset_hash() {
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
    std::memset(static_cast<void *>(tt), 0, sizeof(HashEntry) * static_cast<size_t>(hash_entries));
    return 0;
}

int age_hash() {
    hash_gen = (hash_gen + 1) & 63;
    return 0;
}

// Looks the current position up. Result HASH_MISS (another position), HASH_UPPER/HASH_LOWER/
// HASH_EXACT (the slot decides the node: *alpha or *beta holds the stored score), or
// HASH_NO_CUT. *move gets the stored move (0 on a miss); an upper bound below beta withdraws
// the null-move permission whatever its depth.
int probe_hash(int depth, int *alpha, int *beta, int *move, int *do_null) {
    assert(depth > 0 && depth <= INT16_MAX);
    assert(-INF_SCORE <= *alpha && *alpha < *beta && *beta <= INF_SCORE);
    assert(ply >= 0 && ply < MAX_PLY);
    const HashEntry *e = slot();
    if (e->hkey != board.hash) {
        *move = 0;
        return HASH_MISS;
    }
    // what store_hash writes: a bound (only a cleared slot, key 0, has none), a score within
    // the window's bounds, a move word
    assert(((e->move >> 24) & 3) != 0 || e->hkey == 0);
    assert(e->score >= -INF_SCORE && e->depth >= 0);
    int stored = e->score;
    int v = stored;
    if (v >= MATE_TABLE_BOUND) v -= ply;
    else if (v <= -MATE_TABLE_BOUND) v += ply;
    int bound = static_cast<int>((e->move >> 24) & 3);
    if (bound == HASH_UPPER && stored < *beta) *do_null = 0;
    *move = static_cast<int>(e->move & 0xFFFFFF);
    if (e->depth >= depth) {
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

// Records the current node. A slot of this search survives a shallower result; a slot of an
// earlier search is always replaced.
int store_hash(int depth, int score, int flags, int move) {
    assert(depth > 0 && depth <= INT16_MAX);
    assert(score >= -INF_SCORE && score <= INF_SCORE);
    assert(flags == HASH_UPPER || flags == HASH_LOWER || flags == HASH_EXACT);
    assert((static_cast<uint32>(move) >> 24) == 0);  // a move word leaves bits 24-31 clear
    assert(ply >= 0 && ply < MAX_PLY);
    HashEntry *e = slot();
    if (static_cast<int>(e->move >> 26) == hash_gen && e->depth > depth) return 0;
    if (score >= MATE_TABLE_BOUND) score += ply;
    else if (score <= -MATE_TABLE_BOUND) score -= ply;
    if (score > INF_SCORE) score = INF_SCORE;
    if (score < -INF_SCORE) score = -INF_SCORE;
    e->hkey = board.hash;
    e->score = static_cast<int16>(score);
    e->depth = static_cast<int16>(depth);
    e->move = (static_cast<uint32>(move) & 0xFFFFFFu) | (static_cast<uint32>(flags & 3) << 24) |
              (static_cast<uint32>(hash_gen) << 26);
    return 0;
}
