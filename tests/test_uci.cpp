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
    time_left = 7000;
    static char buffer[INPUT_SIZE];
    std::snprintf(buffer, sizeof buffer, "%s", line);
    testing::internal::CaptureStdout();
    const ClockTime before = gtime();
    uci_command(buffer);
    GoResult r;
    r.elapsed = clock_span(before, gtime());
    r.printed = testing::internal::GetCapturedStdout();
    r.time_left = time_left;
    r.budget = search_limits.budget;
    return r;
}

class GoCommand : public testing::Test {};

}  // namespace

TEST_F(GoCommand, LimitsWithoutAClock) {
    struct Case {
        const char *line;
        uint64_t nodes;   // the count the search stops at (1: the first iteration's), 0: not bound by nodes
        int depth;        // the last iteration, 0: not bound by depth
        int movetime;     // ms from the start, 0: not bound by time
    };
    const Case cases[] = {
        { "go nodes 20000", 20000, 0, 0 },
        { "go nodes 0", 1, 0, 0 },                       // 0 or less counts as 1
        { "go nodes -40000", 1, 0, 0 },
        { "go depth 30 nodes 10000", 10000, 0, 0 },      // the node count ends first
        { "go nodes 5000000 depth 3", 0, 3, 0 },         // the depth ends first
        { "go movetime 60", 0, 0, 60 },
        { "go movetime 0", 0, 0, 1 },
        { "go movetime -5", 0, 0, 1 },
        { "go movetime 100000 depth 2", 0, 2, 0 },       // the depth ends first
        { "go btime 100 movetime 40", 0, 0, 40 },        // black's clock is not white's
        { "go movetime 10000 nodes 20000", 20000, 0, 0 },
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
        if (c.nodes > 1) {
            EXPECT_EQ(nodes, c.nodes);
        } else if (c.nodes == 1) {
            EXPECT_EQ(idepth, 1) << "a node limit does not cut the first iteration short";
            EXPECT_NE(pv[0][0], 0);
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
