// SPDX-License-Identifier: GPL-3.0-or-later
// The time budget of one "go": shares by moves to go and by game ply, the pondering extra,
// the increment and the move overhead, the console printout, and clocks at the edges of the
// 32-bit range, for a search starting at a clock value the test sets.
#include <climits>
#include <string>

#include "fixtures.h"

namespace {

constexpr ClockTime NOW = 1000000;  // a clock reading during a budget

struct Budget {
    int64_t budget;  // ms
    int time_left;
    std::string printed;
};

Budget run_alloc(int left, int to_go, int gameply, int flags, int mode, ClockTime now = NOW,
                 int increment = 0) {
    time_left = left;
    moves_to_go = to_go;
    board.gameply = gameply;
    game_flags = mode;
    testing::internal::CaptureStdout();
    Budget b;
    b.budget = alloc_time(flags, increment, now);
    b.printed = testing::internal::GetCapturedStdout();
    b.time_left = time_left;
    return b;
}

class TimeBudget : public testing::Test {};

}  // namespace

TEST_F(TimeBudget, SharesByMovesToGoGamePlyAndPondering) {
    struct Case {
        const char *what;
        int left, to_go, gameply, flags, budget, left_after;
    };
    const Case cases[] = {
        { "opening", 60000, 0, 0, 0, 1500, 58500 },
        { "ply 39 still opening", 60000, 0, 39, 0, 1500, 58500 },
        { "ply 40", 60000, 0, 40, 0, 2142, 57858 },
        { "ply 59", 60000, 0, 59, 0, 2142, 57858 },
        { "ply 60", 60000, 0, 60, 0, 2608, 57392 },
        { "ply 79", 60000, 0, 79, 0, 2608, 57392 },
        { "ply 80", 60000, 0, 80, 0, 3333, 56667 },
        { "30 moves to go", 60000, 30, 0, 0, 1600, 58400 },
        { "1 move to go", 60000, 1, 0, 0, 48000, 12000 },
        { "moves to go outweighs the game ply", 60000, 30, 80, 0, 1600, 58400 },
        { "pondering adds a percent of the rest", 60000, 0, 0, SEARCH_PONDER, 2085, 57915 },
        { "exhausted clock", 0, 0, 0, 0, 0, 0 },
        { "negative moves to go", 60000, -5, 0, 0, -9600, 69600 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Budget b = run_alloc(c.left, c.to_go, c.gameply, c.flags, UCI_MODE);
        EXPECT_EQ(b.budget, c.budget);
        EXPECT_EQ(b.time_left, c.left_after);
        EXPECT_EQ(b.printed, "") << "UCI mode prints nothing";
    }
}

TEST_F(TimeBudget, ConsolePrintsTheBudget) {
    Budget b = run_alloc(60000, 0, 0, 0, 0);
    EXPECT_EQ(b.printed, "cur_time: 1000000    stop_time: 1001500 \n"
                         "Using 1.500  secs out of 58.500 time left\n");
    b = run_alloc(2050, 1, 0, 0, 0);
    EXPECT_EQ(b.printed, "cur_time: 1000000    stop_time: 1001640 \n"
                         "Using 1.640  secs out of 0.410 time left\n");
    b = run_alloc(60000, -5, 0, 0, 0);
    EXPECT_EQ(b.printed, "cur_time: 1000000    stop_time: 990400 \n"
                         "Using -9.600  secs out of 69.600 time left\n");
}

TEST_F(TimeBudget, ExtremeClocksNeitherOverflowNorWrap) {
    // the largest clock with one move to go: four fifths of it, in 64-bit arithmetic
    Budget b = run_alloc(INT_MAX, 1, 0, 0, UCI_MODE);
    const int64_t big = static_cast<int64_t>(INT_MAX) * 8 / 10;
    EXPECT_EQ(b.budget, big);
    EXPECT_EQ(b.time_left, INT_MAX - big);

    // a hugely negative clock is a spent one, not a budget wrapped into the far future
    b = run_alloc(INT_MIN, 0, 0, SEARCH_PONDER, UCI_MODE);
    EXPECT_LT(b.budget, 0);

    // minus divided by minus: a huge budget, and time_left clamped instead of overflowing
    b = run_alloc(INT_MIN, -1, 0, 0, UCI_MODE);
    EXPECT_EQ(b.budget, static_cast<int64_t>(INT_MIN) / -1 * 8 / 10);
    EXPECT_EQ(b.time_left, INT_MIN);

    b = run_alloc(INT_MIN, INT_MIN, 80, 0, UCI_MODE);
    EXPECT_EQ(b.time_left, INT_MIN);

    // a clock near the top of its 32 bits: the budget is the same, and the console shows the
    // reading at which it runs out on the wrapped clock
    const ClockTime late = UINT32_MAX - 1000;
    b = run_alloc(60000, 0, 0, 0, 0, late);
    EXPECT_EQ(b.budget, 1500);
    EXPECT_EQ(b.printed, "cur_time: 4294966295    stop_time: 499 \n"
                         "Using 1.500  secs out of 58.500 time left\n");
}

// With an increment for the side to move the budget gains all of it, but never more than
// half the clock; without one it is the share alone. The move overhead comes off every clock
// budget and never makes it negative.
TEST_F(TimeBudget, IncrementAndMoveOverhead) {
    struct Case {
        const char *what;
        int left, to_go, gameply, flags, increment, overhead, budget, left_after;
    };
    const Case cases[] = {
        { "2+1 at the start", 2000, 0, 0, 0, 1000, 0, 1000, 1000 },   // 50 + 1000, halved
        { "8+0.08 at the start", 8000, 0, 0, 0, 80, 0, 280, 7720 },
        { "a late clock", 60000, 0, 80, 0, 500, 0, 3833, 56167 },
        { "moves to go and an increment", 60000, 30, 0, 0, 500, 0, 2100, 57900 },
        { "a low clock is halved", 300, 0, 0, 0, 1000, 0, 150, 150 },
        { "a negative increment is none", 60000, 0, 0, 0, -500, 0, 1500, 58500 },
        { "an increment and pondering", 60000, 0, 0, SEARCH_PONDER, 1000, 0, 3075, 56925 },
        { "overhead", 60000, 0, 0, 0, 0, 100, 1400, 58500 },
        { "overhead and an increment", 8000, 0, 0, 0, 80, 50, 230, 7720 },
        { "overhead beyond the budget", 2000, 0, 0, 0, 0, 100, 0, 1950 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        play_options.move_overhead = c.overhead;
        Budget b = run_alloc(c.left, c.to_go, c.gameply, c.flags, UCI_MODE, NOW, c.increment);
        EXPECT_EQ(b.budget, c.budget);
        EXPECT_EQ(b.time_left, c.left_after);
    }
    // the console lines show the budget the search gets
    play_options.move_overhead = 100;
    Budget b = run_alloc(8000, 0, 0, 0, 0, NOW, 80);
    EXPECT_EQ(b.printed, "cur_time: 1000000    stop_time: 1000180 \n"
                         "Using 0.180  secs out of 7.720 time left\n");
}
