// The time budget of one "go": shares by moves to go and by game ply, the pondering extra,
// the console printout, and clocks at the edges of the 32-bit range.
#include <climits>
#include <string>

#include "fixtures.h"

namespace {

struct Budget {
    int64_t budget_min, budget_max;  // stop_time - clock, bounded by the clock before and after
    int time_left;
    std::string printed;
};

Budget run_alloc(int left, int to_go, int gameply, int flags, int mode) {
    time_left = left;
    moves_to_go = to_go;
    board.gameply = gameply;
    search_flags = flags;
    game_flags = mode;
    testing::internal::CaptureStdout();
    int64_t before = static_cast<uint32>(gtime());
    alloc_time();
    int64_t after = static_cast<uint32>(gtime());
    Budget b;
    b.printed = testing::internal::GetCapturedStdout();
    b.budget_min = static_cast<int64_t>(stop_time) - after;
    b.budget_max = static_cast<int64_t>(stop_time) - before;
    b.time_left = time_left;
    return b;
}

class TimeBudget : public testing::Test {
protected:
    void TearDown() override {
        time_left = moves_to_go = search_flags = game_flags = 0;
        board.gameply = 0;
    }
};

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
        { "ply 60", 60000, 0, 60, 0, 2608, 57392 },
        { "ply 80", 60000, 0, 80, 0, 3333, 56667 },
        { "30 moves to go", 60000, 30, 0, 0, 1600, 58400 },
        { "1 move to go", 60000, 1, 0, 0, 48000, 12000 },
        { "pondering adds a percent of the rest", 60000, 0, 0, SEARCH_PONDER, 2085, 57915 },
        { "exhausted clock", 0, 0, 0, 0, 0, 0 },
        { "negative moves to go", 60000, -5, 0, 0, -9600, 69600 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Budget b = run_alloc(c.left, c.to_go, c.gameply, c.flags, UCI_MODE);
        if (c.budget >= 0) {
            EXPECT_LE(b.budget_min, c.budget);
            EXPECT_GE(b.budget_max, c.budget);
        } else {
            EXPECT_LE(b.budget_max, 0) << "a spent budget stops at the first clock check";
        }
        EXPECT_EQ(b.time_left, c.left_after);
        EXPECT_EQ(b.printed, "") << "UCI mode prints nothing";
    }
}

TEST_F(TimeBudget, ConsolePrintsTheBudget) {
    Budget b = run_alloc(60000, 0, 0, 0, 0);
    size_t nl = b.printed.find('\n');
    ASSERT_NE(nl, std::string::npos);
    EXPECT_EQ(b.printed.substr(0, 10), "cur_time: ");
    EXPECT_NE(b.printed.find("    stop_time: "), std::string::npos);
    EXPECT_EQ(b.printed.substr(nl - 1, 2), " \n");
    EXPECT_EQ(b.printed.substr(nl + 1), "Using 1.500  secs out of 58.500 time left\n");

    b = run_alloc(2050, 1, 0, 0, 0);
    EXPECT_EQ(b.printed.substr(b.printed.find('\n') + 1),
              "Using 1.640  secs out of 0.410 time left\n");
}

TEST_F(TimeBudget, ExtremeClocksNeitherOverflowNorWrap) {
    // the largest clock with one move to go: four fifths of it, in 64-bit arithmetic
    Budget b = run_alloc(INT_MAX, 1, 0, 0, UCI_MODE);
    const int64_t big = static_cast<int64_t>(INT_MAX) * 8 / 10;
    EXPECT_LE(b.budget_min, big);
    EXPECT_GE(b.budget_max, big);
    EXPECT_EQ(b.time_left, INT_MAX - big);

    // a hugely negative clock must not wrap the stop time into the far future
    b = run_alloc(INT_MIN, 0, 0, SEARCH_PONDER, UCI_MODE);
    EXPECT_LE(b.budget_max, 0);

    // minus divided by minus: a huge budget, and time_left clamped instead of overflowing
    b = run_alloc(INT_MIN, -1, 0, 0, UCI_MODE);
    EXPECT_GT(b.budget_min, 0);
    EXPECT_EQ(b.time_left, INT_MIN);

    b = run_alloc(INT_MIN, INT_MIN, 80, 0, UCI_MODE);
    EXPECT_EQ(b.time_left, INT_MIN);
}
