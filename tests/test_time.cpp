// SPDX-License-Identifier: GPL-3.0-or-later
// The time budget of one "go": which limit binds, shares by moves to go and by game ply, the
// pondering extra, the increment and the move overhead, the console printout, clocks at the
// edges of the 32-bit range, and the budget's order over a grid of clocks, increments and
// overheads, for a search starting at a clock value the test sets.
#include <algorithm>
#include <climits>
#include <string>

#include "fixtures.h"

namespace {

constexpr ClockTime NOW = 1000000;  // a clock reading during a budget

struct Budget {
    int64_t budget;  // ms
    int time_left;   // what is left of the clock
    std::string printed;
};

// The clock request of a "go" that gives side a clock of left ms and nothing else of its
// limits.
ClockRequest own_clock(int side, int left, int increment, int to_go, int overhead) {
    ClockRequest clock;
    clock.time[side] = left;
    clock.time_given[side] = 1;
    clock.increment[side] = increment;
    clock.moves_to_go = to_go;
    clock.overhead = overhead;
    return clock;
}

// The budget of a clock of left ms for White, shown as "go" shows it.
Budget run_alloc(int left, int to_go, int gameply, int flags, int mode, ClockTime now = NOW,
                 int increment = 0, int overhead = 0) {
    const ClockRequest clock = own_clock(WHITE, left, increment, to_go, overhead);
    game_flags = mode;
    const ClockBudget result = clock_budget(clock, flags, WHITE, gameply);
    EXPECT_TRUE(result.timed && result.from_clock);
    testing::internal::CaptureStdout();
    show_budget(result, now);
    Budget b;
    b.printed = testing::internal::GetCapturedStdout();
    b.budget = result.budget;
    b.time_left = result.clock_left;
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
        // the cap bounds what the increment adds, never the share: once it cut 8 s to 5 s
        { "one move to go and an increment", 10000, 1, 0, 0, 100, 0, 8000, 2000 },
        { "two moves to go: the increment up to half", 10000, 2, 0, 0, 2000, 0, 5000, 5000 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Budget b = run_alloc(c.left, c.to_go, c.gameply, c.flags, UCI_MODE, NOW, c.increment,
                             c.overhead);
        EXPECT_EQ(b.budget, c.budget);
        EXPECT_EQ(b.time_left, c.left_after);
    }
    // the console lines show the budget the search gets
    Budget b = run_alloc(8000, 0, 0, 0, 0, NOW, 80, 100);
    EXPECT_EQ(b.printed, "cur_time: 1000000    stop_time: 1000180 \n"
                         "Using 0.180  secs out of 7.720 time left\n");
}

// Which limit binds, by what "go" gave: beside the clock of the side to move a move time and a
// node count bind too, whichever is reached first; without it a move time, a node count, a
// depth or a mate binds alone and leaves the kept clock as it was; with none of them the kept
// clock is budgeted.
TEST_F(TimeBudget, WhichLimitBinds) {
    struct Case {
        const char *what;
        int side, black_clock, movetime, nodes, depth, mate;  // -1: not given
        int timed, from_clock;
        int64_t budget;
        uint64_t node_limit;
        int left_after;
    };
    // White's clock is 7000 when the case's side is White; the kept clock is 4000.
    const Case cases[] = {
        { "a clock alone", WHITE, -1, -1, -1, -1, -1, 1, 1, 175, 0, 6825 },
        { "a clock and a shorter move time: the move time", WHITE, -1, 50, -1, -1, -1, 1, 1, 50, 0,
          6825 },
        { "a clock and a longer move time: the clock", WHITE, -1, 900, -1, -1, -1, 1, 1, 175, 0,
          6825 },
        { "a clock and nodes: both", WHITE, -1, -1, 1000, -1, -1, 1, 1, 175, 1000, 6825 },
        { "a clock and every other limit", WHITE, -1, 50, 10, 3, 2, 1, 1, 50, 10, 6825 },
        { "nothing: the kept clock", BLACK, -1, -1, -1, -1, -1, 1, 1, 100, 0, 3900 },
        { "black to move: black's clock", BLACK, 8000, -1, -1, -1, -1, 1, 1, 200, 0, 7800 },
        { "a move time", BLACK, -1, 60, -1, -1, -1, 1, 0, 60, 0, 4000 },
        { "a move time below 1 counts as 1", BLACK, -1, -7, -1, -1, -1, 1, 0, 1, 0, 4000 },
        { "a move time and nodes", BLACK, -1, 60, 9000, -1, -1, 1, 0, 60, 9000, 4000 },
        { "nodes", BLACK, -1, -1, 9000, -1, -1, 0, 0, 0, 9000, 4000 },
        { "nodes below 1 count as 1", BLACK, -1, -1, 0, -1, -1, 0, 0, 0, 1, 4000 },
        { "a depth", BLACK, -1, -1, -1, 3, -1, 0, 0, 0, 0, 4000 },
        { "a mate", BLACK, -1, -1, -1, -1, 2, 0, 0, 0, 0, 4000 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ClockRequest clock;
        clock.time[WHITE] = 7000;
        clock.time_given[WHITE] = 1;
        clock.time[BLACK] = c.black_clock;
        clock.time_given[BLACK] = c.black_clock >= 0;
        clock.movetime = c.movetime;
        clock.movetime_given = c.movetime != -1;
        clock.nodes = c.nodes;
        clock.nodes_given = c.nodes != -1;
        clock.depth_given = c.depth != -1;
        clock.mate_given = c.mate != -1;
        clock.kept = 4000;
        const ClockBudget b = clock_budget(clock, 0, c.side, 0);
        EXPECT_EQ(b.timed, c.timed);
        EXPECT_EQ(b.from_clock, c.from_clock);
        if (c.timed) {
            EXPECT_EQ(b.budget, c.budget);
        }
        EXPECT_EQ(b.node_limit, c.node_limit);
        EXPECT_EQ(b.clock_left, c.left_after);
    }
}

// The budget's order, over a grid of clocks (none to hours), increments, moves to go,
// overheads, game plies and pondering: more clock or more increment never gives less time,
// more overhead never gives more, and no budget exceeds the clock less the overhead.
TEST_F(TimeBudget, MoreTimeNeverGivesLess) {
    const int clocks[] = { 0,     1,     2,     7,      20,     39,      40,       41,
                           79,    80,    150,   399,    1000,   1999,    2000,     5000,
                           9999,  10000, 60000, 300000, 600000, 3600000, 36000000, INT_MAX };
    const int increments[] = { 0, 1, 10, 80, 100, 500, 1000, 2000, 5000, 10000, 30000 };
    const int to_go[] = { 0, 1, 2, 3, 4, 5, 7, 10, 20, 30, 39, 40, 41, 60, 100, 1000 };
    const int overheads[] = { 0, 1, 10, 50, 100, 1000, MAX_MOVE_OVERHEAD };
    const int gameplies[] = { 0, 40, 60, 80 };
    auto budget = [](int clock, int inc, int moves, int overhead, int gameply, int flags) {
        return clock_budget(own_clock(BLACK, clock, inc, moves, overhead), flags, BLACK, gameply).budget;
    };
    int faults = 0;
    for (int flags : { 0, SEARCH_PONDER })
        for (int gameply : gameplies)
            for (int moves : to_go)
                for (size_t c = 0; c < std::size(clocks); c++)
                    for (size_t i = 0; i < std::size(increments); i++)
                        for (size_t o = 0; o < std::size(overheads); o++) {
                            const int clock = clocks[c], inc = increments[i], over = overheads[o];
                            const int64_t b = budget(clock, inc, moves, over, gameply, flags);
                            std::string fault;
                            if (b < 0 || b > std::max<int64_t>(0, int64_t{clock} - over))
                                fault = "outside 0 .. the clock less the overhead";
                            else if (c + 1 < std::size(clocks) &&
                                     budget(clocks[c + 1], inc, moves, over, gameply, flags) < b)
                                fault = "less with more clock";
                            else if (i + 1 < std::size(increments) &&
                                     budget(clock, increments[i + 1], moves, over, gameply, flags) < b)
                                fault = "less with more increment";
                            else if (o + 1 < std::size(overheads) &&
                                     budget(clock, inc, moves, overheads[o + 1], gameply, flags) > b)
                                fault = "more with more overhead";
                            if (!fault.empty() && ++faults <= 10)
                                ADD_FAILURE() << fault << ": clock " << clock << " inc " << inc
                                              << " movestogo " << moves << " overhead " << over
                                              << " ply " << gameply << " flags " << flags
                                              << ": budget " << b;
                        }
    EXPECT_EQ(faults, 0);
}
