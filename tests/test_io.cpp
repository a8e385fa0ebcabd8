// SPDX-License-Identifier: GPL-3.0-or-later
// Search reports: the "info" lines and console rows of show_pv (scores, mates, the root
// line and nothing beyond it), the progress line and the statistics block.
#include <cstring>
#include <string>
#include <vector>

#include "fixtures.h"

namespace {

// Replaces the number after "time " (the only field that depends on the clock) by T.
std::string mask_time(std::string s) {
    // Text without "time " comes back unchanged. Otherwise a blank must follow the number, because
    // substr throws when find returns npos.
    size_t p = s.find("time ");
    if (p == std::string::npos) return s;
    p += 5;
    size_t e = s.find(' ', p);
    return s.substr(0, p) + "T" + s.substr(e);
}

// Console rows carry the time in the third column: "%3d  %6d    %6u  ...".
std::string mask_console_time(std::string s) {
    // The columns before the time take 3 + 2 + 6 + 4 = 15 characters and the time six more, so the
    // rest starts at 21. The row must have at least that length.
    return s.substr(0, 15) + "TTTTTT" + s.substr(21);
}

// The length is passed apart from the moves, so a test can leave moves standing beyond the end of
// the root line. Clearing pv first makes every entry not given here 0.
void set_root_line(const std::vector<int> &moves, int length) {
    std::memset(pv, 0, sizeof pv);
    for (size_t i = 0; i < moves.size(); i++) pv[0][i] = moves[i];
    root_pv_length = length;
}

// Whether the result is an info line or a console row depends on game_flags at the time of the
// call.
std::string capture_pv(int score) {
    testing::internal::CaptureStdout();
    show_pv(score);
    return testing::internal::GetCapturedStdout();
}

class Reports : public testing::Test {
protected:
    // Every test starts from these values in UCI mode; those that need console mode clear
    // game_flags themselves.
    void SetUp() override {
        search_limits.start_time = gtime();
        nodes = 184302;
        idepth = 7;
        game_flags = UCI_MODE;
    }
};

const std::vector<int> LINE = { mv(E2, E4, PAWN_MOVE), mv(E7, E5, PAWN_MOVE), mv(G1, F3) };

}  // namespace

TEST_F(Reports, UciScoresAndMates) {
    set_root_line(LINE, 3);
    struct Case {
        int score;
        const char *shown;
    };
    // Mate scores count plies down from 32767 and are shown in moves, rounded up: 32764 is three
    // plies away, so mate 2, and 32568 is 199 plies away, so mate 100. At 200 plies, 32567, the
    // score is still shown as centipawns.
    const Case cases[] = {
        { 25, "score cp 25" },         { -300, "score cp -300" },
        { 32567, "score cp 32567" },   { -32567, "score cp -32567" },
        { 32568, "score mate 100" },   { 32766, "score mate 1" },
        { 32765, "score mate 1" },     { 32764, "score mate 2" },
        { -32765, "score mate -1" },   { -32763, "score mate -2" },
        { -32766, "score mate -1" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(mask_time(capture_pv(c.score)),
                  std::string("info depth 7 ") + c.shown + " time T nodes 184302 pv e2e4 e7e5 g1f3 \n")
            << c.score;
}

TEST_F(Reports, OnlyTheRootLineAsLastSetIsPrinted) {
    // the moves after the root line are left over from another line
    set_root_line({ LINE[0], LINE[1], LINE[2], mv(B8, C6) }, 2);
    EXPECT_EQ(mask_time(capture_pv(10)), "info depth 7 score cp 10 time T nodes 184302 pv e2e4 e7e5 \n");

    // The root line has three moves here, so only idepth can cut it to two. The value 2 stays set
    // for the remaining cases.
    set_root_line(LINE, 3);
    idepth = 2;
    EXPECT_EQ(mask_time(capture_pv(10)), "info depth 2 score cp 10 time T nodes 184302 pv e2e4 e7e5 \n")
        << "at most idepth moves";

    set_root_line({ LINE[0], 0, LINE[2] }, 3);
    EXPECT_EQ(mask_time(capture_pv(10)), "info depth 2 score cp 10 time T nodes 184302 pv e2e4 \n")
        << "up to the first 0";

    // An empty line still prints "pv" and its trailing blank.
    set_root_line({}, 0);
    EXPECT_EQ(mask_time(capture_pv(0)), "info depth 2 score cp 0 time T nodes 184302 pv \n");
}

TEST_F(Reports, NodeCountsBeyondThirtyTwoBits) {
    set_root_line(LINE, 1);
    nodes = 5000000000ull;
    EXPECT_EQ(mask_time(capture_pv(5)), "info depth 7 score cp 5 time T nodes 5000000000 pv e2e4 \n");
    // SetUp took start_time from gtime before this clock existed, so it is set again to match the
    // fixed time.
    TestClock clock(3000000);
    search_limits.start_time = 3000000;
    testing::internal::CaptureStdout();
    show_update();  // elapsed 0 counts as 1 ms, so the speed is nodes * 1000
    // Four milliseconds after the start the speed is 5000000000 * 1000 / 4 = 1250000000000, which
    // needs 64 bits as well.
    clock.now = 3000004;
    show_update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "info nodes 5000000000 nps 5000000000000\n"
              "info nodes 5000000000 nps 1250000000000\n");
}

TEST_F(Reports, ConsoleRowShowsAtMostTenMoves) {
    game_flags = 0;
    std::vector<int> moves;
    const int shuffle[2][2] = { { mv(G1, F3), mv(G8, F6) }, { mv(F3, G1), mv(F6, G8) } };
    // Both knights go out and back: i / 2 picks the direction and i % 2 the side, so the line
    // repeats every four moves. With length and idepth both 14, only the limit of the console row
    // can stop it at ten.
    for (int i = 0; i < 14; i++) moves.push_back(shuffle[(i / 2) % 2][i % 2]);
    set_root_line(moves, 14);
    idepth = 14;
    EXPECT_EQ(mask_console_time(capture_pv(-42)),
              " 14     -42    TTTTTT    184302    "
              "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 \n");
}

TEST_F(Reports, StatisticsInConsoleModeOnly) {
    // The members are not in printing order: the seventh value, 1, appears first, as "check 1".
    search_stats = SearchStats{ 0, 2, 3, 4, 5, 0, 1, 6, 7 };
    maxhist = 99;
    testing::internal::CaptureStdout();
    show_search_stats();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "UCI mode: no statistics";

    game_flags = 0;
    nodes = 250000;
    TestClock clock(3000000);
    // The elapsed time is 1005 ms. 250000 / 1005 gives 248 in whole numbers, times 1000 is 248000;
    // multiplying first would give 248756.
    search_limits.start_time = 3000000 - 1005;
    testing::internal::CaptureStdout();
    show_search_stats();
    show_update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Time: 1.005  Nodes: 250000  Nps: 248000 \n"
              "check 1  prom 2  p7 3  single 4  mt 5  kt 0 simple 6 \n"
              "max hist: 99  iid_cnt: 7\n")
        << "the speed divides first; show_update prints nothing in console mode";
}
