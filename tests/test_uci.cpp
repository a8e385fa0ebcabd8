// SPDX-License-Identifier: GPL-3.0-or-later
// The interpreter's "go": which limit binds a search without a clock for the side to move
// (depth, move time, node count, whichever ends first), that such a search spends nothing
// of the kept clock and prints no budget, and that a clock overrides the move time and the
// node count.
#include <cstring>
#include <string>

#include "search_helpers.h"

namespace {

struct GoResult {
    std::string printed;
    int time_left;
    int64_t budget;             // ms, for a search bound by the clock
    int64_t elapsed;            // ms the whole command took, by the engine's clock
};

// Runs one "go" line in console mode on the start position with 7 seconds kept on the clock.
GoResult run_go(const char *line) {
    set_position(START_FEN);
    kept_clock = 7000;
    static char buffer[INPUT_SIZE];
    std::snprintf(buffer, sizeof buffer, "%s", line);
    testing::internal::CaptureStdout();
    const ClockTime before = gtime();
    uci_command(buffer);
    GoResult r;
    r.elapsed = clock_span(before, gtime());
    r.printed = testing::internal::GetCapturedStdout();
    r.time_left = kept_clock;
    r.budget = search_limits.budget;
    return r;
}

class GoCommand : public testing::Test {};

}  // namespace

TEST_F(GoCommand, LimitsWithoutAClock) {
    struct Case {
        const char *line;
        uint64_t nodes;   // the count the search stops at, 0: not bound by nodes
        int depth;        // the last iteration, 0: not bound by depth
        int movetime;     // ms from the start, 0: not bound by time
    };
    const Case cases[] = {
        { "go nodes 20000", 24576, 0, 0 },
        { "go nodes 0", 8192, 0, 0 },                    // 0 or less counts as 1
        { "go nodes -40000", 8192, 0, 0 },
        { "go depth 30 nodes 10000", 16384, 0, 0 },      // the node count ends first
        { "go nodes 5000000 depth 3", 0, 3, 0 },         // the depth ends first
        { "go movetime 60", 0, 0, 60 },
        { "go movetime 0", 0, 0, 1 },
        { "go movetime -5", 0, 0, 1 },
        { "go movetime 100000 depth 2", 0, 2, 0 },       // the depth ends first
        { "go btime 100 movetime 40", 0, 0, 40 },        // black's clock is not white's
        { "go movetime 10000 nodes 20000", 24576, 0, 0 },
        { "go movetime", 0, 0, 0 },                      // no number: budgeted from 7000
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        reset_engine();
        GoResult r = run_go(c.line);
        EXPECT_NE(r.printed.find("bestmove "), std::string::npos);
        if (std::strcmp(c.line, "go movetime") == 0) {
            EXPECT_EQ(r.time_left, 7000 - 7000 / 40);  // the keyword without a number is absent
            continue;
        }
        EXPECT_EQ(r.time_left, 7000) << "a search without a clock spends none of it";
        EXPECT_EQ(r.printed.find("cur_time:"), std::string::npos) << "and prints no budget";
        if (c.nodes) {
            EXPECT_EQ(nodes, c.nodes);
        }
        if (c.depth) {
            EXPECT_EQ(idepth, c.depth);
        }
        if (c.movetime) {
            EXPECT_EQ(r.budget, c.movetime);
            EXPECT_GE(r.elapsed, c.movetime) << "a move time is not cut short";
            EXPECT_LT(idepth, 50);
        }
    }
}

TEST_F(GoCommand, AClockOverridesMoveTimeAndNodes) {
    GoResult r = run_go("go wtime 7000 movetime 1 nodes 1");
    EXPECT_EQ(r.time_left, 7000 - 175);
    EXPECT_NE(r.printed.find("Using 0.175  secs out of 6.825 time left\n"), std::string::npos);
    EXPECT_GT(nodes, 8192u) << "neither the node count nor the move time ended it";
    EXPECT_GE(r.elapsed, 175);
}

// Nothing of one "go" but what it leaves of the clock reaches the next: after "movestogo 1"
// (four fifths of the clock) a plain clock is budgeted a fortieth again, and a "go" without
// a clock budgets from what the first left.
TEST_F(GoCommand, MovesToGoBindsOneGoOnly) {
    TestClock clock(1000000, 10000);  // every reading 10 s on: each search ends at its first check
    GoResult r = run_go("go movestogo 1 wtime 10000");
    EXPECT_EQ(r.budget, 8000);
    EXPECT_EQ(r.time_left, 2000);
    r = run_go("go wtime 10000");
    EXPECT_EQ(r.budget, 250);
    EXPECT_EQ(r.time_left, 9750);
    EXPECT_NE(r.printed.find("Using 0.250  secs out of 9.750 time left\n"), std::string::npos);
    run_go("go movestogo 1 wtime 10000");
    static char plain[] = "go";
    testing::internal::CaptureStdout();
    uci_command(plain);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(search_limits.budget, 50) << "a fortieth of the 2000 ms left";
    EXPECT_EQ(kept_clock, 1950);
}
