// SPDX-License-Identifier: GPL-3.0-or-later
// fixtures.h -- small helpers shared by the unit tests.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "quenox.h"
#include "tree_walk.h"

// Sets up a position text the engine must accept, with ply 0 and the move list at the
// bottom of the stack, as a console command sees them.
inline void setup_position(const char *fen) {
    ASSERT_EQ(set_position(fen), 0) << fen;
    ply = 0;
    know_stack[0].ms = &move_stack[0];
}

// The word of a move from its squares and flags, as the generators write it.
constexpr int mv(int from, int to, int flags = 0) { return move_word(from, to, flags); }

// A clock the test sets and advances, installed for the life of the object: gtime answers
// `now` and then moves it on by `step`, and each reading records the node count it was
// taken at, so a test can see when the search looked at the clock. The real clock returns
// when the object goes, also when the test fails.
struct TestClock {
    static inline ClockTime now = 0, step = 0;
    static inline std::vector<uint64_t> read_at;  // nodes at each reading
    static ClockTime read() {
        read_at.push_back(nodes);
        const ClockTime t = now;
        now += step;
        return t;
    }
    TestClock(ClockTime start, uint32 advance = 0) {
        now = start;
        step = advance;
        read_at.clear();
        clock_override = read;
    }
    ~TestClock() { clock_override = nullptr; }
    TestClock(const TestClock &) = delete;
    TestClock &operator=(const TestClock &) = delete;
};
