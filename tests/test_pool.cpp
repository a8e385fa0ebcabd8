// SPDX-License-Identifier: GPL-3.0-or-later
// The helper threads: every helper is parked soon after the main thread's search has ended,
// however it ended, and the root a helper enters is the main thread's position with its game
// history.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "search_helpers.h"

namespace {

class ThreadPool : public testing::Test {};

// Polls helpers_searching until it is 0 or ms milliseconds have passed; its last answer.
int helpers_searching_after(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int n;
    while ((n = helpers_searching()) > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return n;
}

}  // namespace

// The main thread can end its search without any limit having raised the stop flag: a
// single reply in check on a clock, a mate that "go mate" asked for, the depth of the
// limits. The helpers, which look at nothing but the stop flag, must stop with it. Each
// case would keep helpers searching for many seconds: the positions are rich, and a helper's
// limits go to depth 50.
TEST_F(ThreadPool, HelpersStopWithTheMainThread) {
    struct Case {
        const char *what, *fen;
        int lines, mate, timed;
    };
    const Case cases[] = {
        { "a single reply in check, on a clock",
          "1r3k1r/pbp1p2p/1p1p4/1N4NB/QP6/4Pn1P/PP2PP2/1R2BKqR w - - 2 23", 1, 0, 1 },
        { "go mate, one line", "6k1/5ppp/8/8/8/8/1Q3PPP/1R4K1 w - - 0 1", 1, 1, 0 },
        { "go mate, three lines", "6k1/5ppp/8/8/8/8/1Q3PPP/1R4K1 w - - 0 1", 3, 1, 0 },
    };
    hold_input();
    set_thread_count(3);
    ASSERT_EQ(thread_count, 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setup_position(c.fen);
        SearchLimits limits;
        limits.lines = c.lines;
        limits.mate = c.mate;
        limits.timed = c.timed;
        limits.budget = 60000;
        settle_helpers();
        set_search_limits(limits, gtime());
        testing::internal::CaptureStdout();
        think();
        testing::internal::GetCapturedStdout();
        EXPECT_LT(idepth, 10) << "the main thread ended early, as the case means it to";
        EXPECT_EQ(helpers_searching_after(1000), 0) << "a helper searches on after the answer";
    }
    set_thread_count(1);
}

// What a helper starts from is what the main thread searches: the same position and the same
// game history up to it, which the repetition test reads (a helper that took a stale history
// would score a repeated position as new, or a new one as a draw).
TEST_F(ThreadPool, EnteredRootIsThePositionWithItsGameHistory) {
    setup_position(START_FEN);
    play({ "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1" });
    const Board game = board;
    MoveHist hist[16];
    std::memcpy(hist, move_hist, sizeof hist);
    const int repeated = repetition();
    capture_root();

    setup_position("8/8/8/4k3/8/8/3K4/7R w - - 0 1");  // the thread's own position before
    std::memset(move_hist, 0, sizeof hist);
    enter_root();
    EXPECT_EQ(board.hash, game.hash);
    EXPECT_EQ(board.gameply, game.gameply);
    EXPECT_EQ(std::memcmp(board.all_squares, game.all_squares, sizeof game.all_squares), 0);
    EXPECT_EQ(board.square, &board.all_squares[64]) << "the copy points into its own squares";
    EXPECT_TRUE(board_is_consistent());
    for (int i = 0; i <= game.gameply; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(move_hist[i].move, hist[i].move);
        EXPECT_EQ(move_hist[i].hash_key, hist[i].hash_key);
    }
    EXPECT_EQ(repetition(), repeated);
    EXPECT_EQ(repeated, 1) << "the fixture's position occurred before";
}
