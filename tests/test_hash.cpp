// SPDX-License-Identifier: GPL-3.0-or-later
// Transposition table: probe results and window updates, the replacement rule across
// generations, the unsigned index, mate scores by ply, and the resized table.
#include "fixtures.h"

namespace {

constexpr HashKey KEY = 0x9E3779B97F4A7C15ull;  // high bit set: the index must be unsigned
constexpr int MOVE = mv(E2, E4, PAWN_MOVE);

struct Probe {
    int result, alpha, beta, move, do_null;
};

// Probes the slot of key at the given ply with the window (alpha, beta) and do_null 1.
Probe probe(HashKey key, int depth, int alpha, int beta, int at_ply = 0) {
    board.hash = key;
    ply = at_ply;
    Probe p{ 0, alpha, beta, -1, 1 };
    p.result = probe_hash(depth, &p.alpha, &p.beta, &p.move, &p.do_null);
    return p;
}

void store(HashKey key, int depth, int score, int flags, int move, int at_ply = 0) {
    board.hash = key;
    ply = at_ply;
    store_hash(depth, score, flags, move);
}

// The table of the first search: empty, generation 1.
class HashTable : public testing::Test {
protected:
    void SetUp() override { age_hash(); }
};

}  // namespace

TEST_F(HashTable, ProbeResultsAndWindows) {
    struct Case {
        const char *what;
        int flags, score, stored_depth, depth, alpha, beta;
        Probe expect;
    };
    const Case cases[] = {
        { "upper bound too shallow: no cut, null move withdrawn", HASH_UPPER, 10, 4, 8, -20, 50,
          { HASH_NO_CUT, -20, 50, MOVE, 0 } },
        { "upper bound deep enough, below alpha: alpha replaced", HASH_UPPER, 10, 4, 4, 20, 50,
          { HASH_UPPER, 10, 50, MOVE, 0 } },
        { "upper bound not below beta keeps the null move", HASH_UPPER, 60, 4, 8, 0, 50,
          { HASH_NO_CUT, 0, 50, MOVE, 1 } },
        { "lower bound at beta or above: beta replaced", HASH_LOWER, 60, 8, 8, 0, 50,
          { HASH_LOWER, 0, 60, MOVE, 1 } },
        { "lower bound below beta decides nothing", HASH_LOWER, 40, 8, 8, 0, 50,
          { HASH_NO_CUT, 0, 50, MOVE, 1 } },
        { "exact score decides whatever the window", HASH_EXACT, 500, 8, 4, -20, 50,
          { HASH_EXACT, 500, 50, MOVE, 1 } },
        { "exact score too shallow only gives the move", HASH_EXACT, 500, 4, 8, -20, 50,
          { HASH_NO_CUT, -20, 50, MOVE, 1 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear_hash();
        store(KEY, c.stored_depth, c.score, c.flags, MOVE);
        Probe p = probe(KEY, c.depth, c.alpha, c.beta);
        EXPECT_EQ(p.result, c.expect.result);
        EXPECT_EQ(p.alpha, c.expect.alpha);
        EXPECT_EQ(p.beta, c.expect.beta);
        EXPECT_EQ(p.move, c.expect.move);
        EXPECT_EQ(p.do_null, c.expect.do_null);
    }
}

TEST_F(HashTable, MissOnAnotherPositionOfTheSameSlot) {
    HashKey other = KEY + static_cast<HashKey>(hash_entries);  // same index, other key
    store(KEY, 8, 30, HASH_EXACT, MOVE);
    Probe p = probe(other, 4, -100, 100);
    EXPECT_EQ(p.result, HASH_MISS);
    EXPECT_EQ(p.move, 0);
    EXPECT_EQ(p.alpha, -100);
    EXPECT_EQ(p.do_null, 1);
    // the other position takes the slot only with equal or greater depth in this search
    store(other, 4, 0, HASH_UPPER, 0);
    EXPECT_EQ(probe(KEY, 4, -100, 100).result, HASH_EXACT);
    store(other, 8, 0, HASH_UPPER, 0);
    EXPECT_EQ(probe(KEY, 4, -100, 100).result, HASH_MISS);
}

TEST_F(HashTable, ReplacementByDepthWithinASearchAndAlwaysAcrossSearches) {
    store(KEY, 8, 100, HASH_EXACT, MOVE);
    store(KEY, 4, 200, HASH_EXACT, 0);
    EXPECT_EQ(probe(KEY, 8, -500, 500).alpha, 100) << "a shallower result of this search";

    store(KEY, 8, 300, HASH_EXACT, 0);
    EXPECT_EQ(probe(KEY, 8, -500, 500).alpha, 300) << "an equal depth replaces";

    age_hash();
    store(KEY, 4, 400, HASH_LOWER, MOVE);
    Probe p = probe(KEY, 4, -500, 350);
    EXPECT_EQ(p.result, HASH_LOWER) << "a slot of the previous search is always replaced";
    EXPECT_EQ(p.beta, 400);
}

TEST_F(HashTable, GenerationAndBoundLiveInTheMoveField) {
    store(KEY, 12, -7, HASH_LOWER, MOVE | CASTLE);
    const HashEntry &e = tt[KEY % static_cast<HashKey>(hash_entries)];
    EXPECT_EQ(e.hkey, KEY);
    EXPECT_EQ(e.depth, 12);
    EXPECT_EQ(e.score, -7);
    EXPECT_EQ(e.move & 0xFFFFFFu, static_cast<uint32>(MOVE | CASTLE));
    EXPECT_EQ((e.move >> 24) & 3u, static_cast<uint32>(HASH_LOWER));
    // 64 generations later the slot counts as current again and resists a shallower store
    for (int i = 0; i < 64; i++) age_hash();
    store(KEY, 4, 0, HASH_EXACT, 0);
    EXPECT_EQ(probe(KEY, 4, -500, 500).result, HASH_NO_CUT);
    age_hash();
    store(KEY, 4, 0, HASH_EXACT, 0);
    EXPECT_EQ(probe(KEY, 4, -500, 500).result, HASH_EXACT);
}

TEST_F(HashTable, MateScoresMeanTheSameAtEveryPly) {
    struct Case {
        const char *what;
        int score, store_ply, probe_ply, expect;
    };
    const Case cases[] = {
        // mate found at ply 7, stored at ply 5: two plies from the node, wherever it is met
        { "mating score", 32767 - 7, 5, 3, 32767 - 5 },
        { "mated score", 7 - 32767, 5, 3, 5 - 32767 },
        { "same ply reads back unchanged", 32767 - 7, 5, 5, 32767 - 7 },
        { "ordinary score untouched", 32467, 5, 1, 32467 },
        { "first converted score", 32468, 2, 0, 32470 },
        // an all-pruned node returns -32767: clamped into 16 bits instead of wrapping
        { "-32767 at ply 10 fits", -32767, 10, 10, -32767 + 10 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear_hash();
        store(KEY, 8, c.score, HASH_EXACT, 0, c.store_ply);
        Probe p = probe(KEY, 8, -INF_SCORE, INF_SCORE, c.probe_ply);
        EXPECT_EQ(p.result, HASH_EXACT);
        EXPECT_EQ(p.alpha, c.expect);
    }
    store(KEY, 8, -INF_SCORE, HASH_UPPER, 0, 10);
    EXPECT_EQ(tt[KEY % static_cast<HashKey>(hash_entries)].score, -INF_SCORE);
}

TEST_F(HashTable, ClearedSlotAnswersOnlyKeyZero) {
    Probe p = probe(0, 4, -100, 100);
    EXPECT_EQ(p.result, HASH_NO_CUT);
    EXPECT_EQ(p.move, 0);
    EXPECT_EQ(probe(KEY, 4, -100, 100).result, HASH_MISS);
}

TEST(HashSize, ResizeKeepsTwoSlotsSpareAndClears) {
    EXPECT_EQ(hash_entries, 0x40000) << "the start-up table";
    set_hash_size(4);
    EXPECT_EQ(hash_entries, 262142);
    board.hash = KEY;
    ply = 0;
    int alpha = -10, beta = 10, move = 0, do_null = 1;
    EXPECT_EQ(probe_hash(4, &alpha, &beta, &move, &do_null), HASH_MISS);
    set_hash_size(1);
    EXPECT_EQ(hash_entries, 65534);
    // the reset brings the start-up table back, empty
    store(KEY, 8, 10, HASH_EXACT, MOVE);
    reset_engine();
    EXPECT_EQ(hash_entries, START_HASH_ENTRIES);
    EXPECT_EQ(probe(KEY, 4, -100, 100).result, HASH_MISS);
}
