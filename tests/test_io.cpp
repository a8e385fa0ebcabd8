// SPDX-License-Identifier: GPL-3.0-or-later
// Search reports: the "info" lines and console rows of show_pv (scores, mates, the root
// line and nothing beyond it), the progress line and the statistics block.
#include <cstring>
#include <string>
#include <vector>

#include "fixtures.h"

namespace {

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

std::string capture_pv(int score, ReportBound bound = BOUND_EXACT) {
    testing::internal::CaptureStdout();
    show_pv(score, bound);
    return testing::internal::GetCapturedStdout();
}

// The clock stands 4 ms into the search: the lines read "time 4" and 184302 nodes run at
// 46075000 a second (the division first). The table is empty: "hashfull 0".
class Reports : public testing::Test {
protected:
    void SetUp() override {
        set_position(START_FEN);
        clear_hash();
        search_limits.start_time = 1000000;
        nodes = 184302;
        idepth = 7;
        sel_depth = 9;
        game_flags = UCI_MODE;
        play_options.show_wdl = 0;
        know_stack[0].material = board_material();
        forget_last_report();
    }
    void TearDown() override { play_options.show_wdl = 0; }
    TestClock clock{ 1000004 };
};

const std::vector<int> LINE = { mv(E2, E4, PAWN_MOVE), mv(E7, E5, PAWN_MOVE), mv(G1, F3) };
const char *const FIELDS = " time 4 nodes 184302 nps 46075000 hashfull 0 pv ";

}  // namespace

TEST_F(Reports, UciScoresAndMates) {
    set_root_line(LINE, 3);
    struct Case {
        int score;
        const char *shown;
    };
    const Case cases[] = {
        { 25, "score cp 25" },         { -300, "score cp -300" },
        { 32567, "score cp 32567" },   { -32567, "score cp -32567" },
        { 32568, "score mate 100" },   { 32766, "score mate 1" },
        { 32765, "score mate 1" },     { 32764, "score mate 2" },
        { -32765, "score mate -1" },   { -32763, "score mate -2" },
        { -32766, "score mate -1" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(capture_pv(c.score),
                  std::string("info depth 7 seldepth 9 ") + c.shown + FIELDS + "e2e4 e7e5 g1f3 \n")
            << c.score;
}

TEST_F(Reports, OnlyTheRootLineAsLastSetIsPrinted) {
    // the moves after the root line are left over from another line
    set_root_line({ LINE[0], LINE[1], LINE[2], mv(B8, C6) }, 2);
    EXPECT_EQ(capture_pv(10), std::string("info depth 7 seldepth 9 score cp 10") + FIELDS + "e2e4 e7e5 \n");

    set_root_line(LINE, 3);
    idepth = 2;
    EXPECT_EQ(capture_pv(11), std::string("info depth 2 seldepth 9 score cp 11") + FIELDS + "e2e4 e7e5 \n")
        << "at most idepth moves";

    set_root_line({ LINE[0], 0, LINE[2] }, 3);
    EXPECT_EQ(capture_pv(12), std::string("info depth 2 seldepth 9 score cp 12") + FIELDS + "e2e4 \n")
        << "up to the first 0";

    set_root_line({}, 0);
    EXPECT_EQ(capture_pv(0), std::string("info depth 2 seldepth 9 score cp 0") + FIELDS + "\n");
}

// The fields beside the score: the selective depth never below the depth (a line the table
// cut short), a failed window's bound, a line equal to the one just printed dropped (but not
// once a new search has begun), and a line cut where the fifty-move rule has ended the game.
TEST_F(Reports, SelectiveDepthBoundsRepeatsAndTheFiftyMoveRule) {
    set_root_line(LINE, 3);
    sel_depth = 3;
    EXPECT_EQ(capture_pv(20), std::string("info depth 7 seldepth 7 score cp 20") + FIELDS + "e2e4 e7e5 g1f3 \n");
    EXPECT_EQ(capture_pv(20), "") << "the same line again";
    forget_last_report();
    EXPECT_NE(capture_pv(20), "") << "the first line of a new search";
    EXPECT_EQ(capture_pv(20, BOUND_LOWER),
              std::string("info depth 7 seldepth 7 score cp 20 lowerbound") + FIELDS + "e2e4 e7e5 g1f3 \n");
    EXPECT_EQ(capture_pv(-40, BOUND_UPPER),
              std::string("info depth 7 seldepth 7 score cp -40 upperbound") + FIELDS + "e2e4 e7e5 g1f3 \n");
    nodes++;
    EXPECT_NE(capture_pv(-40, BOUND_UPPER), "") << "the search went on";

    // 98 plies without a capture or a pawn move: two quiet moves reach 100, and the line ends
    // there; a capture or a pawn move sets the count back (each line legal: a report plays its
    // line to carry it on from the table)
    const int knights[] = { mv(G1, F3), mv(G8, F6), mv(F3, G1), mv(F6, G8) };
    struct Case {
        int fifty;
        std::vector<int> line;
        const char *shown;
    };
    const Case cases[] = {
        { 98, { knights[0], knights[1], knights[2], knights[3] }, "g1f3 g8f6 " },
        { 98, { knights[0], mv(E7, E5, PAWN_MOVE), knights[2], mv(B8, C6) }, "g1f3 e7e5 f3g1 b8c6 " },
        { 100, { knights[0], knights[1] }, "g1f3 " },  // the first move stays: a draw is claimed
        { 0, { knights[0], knights[1], knights[2], knights[3] }, "g1f3 g8f6 f3g1 f6g8 " },
    };
    for (const Case &c : cases) {
        board.fifty = c.fifty;
        set_root_line(c.line, static_cast<int>(c.line.size()));
        const std::string l = capture_pv(c.fifty + 1000);
        EXPECT_EQ(l.substr(l.find(" pv ") + 4), std::string(c.shown) + "\n") << c.fifty;
    }
}

// With UCI_ShowWDL the chances follow the score, per mille and summing to 1,000: even at 0,
// the side ahead more likely to win, a mate a certain result either way.
TEST_F(Reports, WinDrawLossChances) {
    set_root_line(LINE, 3);
    EXPECT_EQ(capture_pv(30).find("wdl"), std::string::npos) << "off by default";
    play_options.show_wdl = 1;
    const std::string l = capture_pv(31);
    EXPECT_EQ(l.find("info depth 7 seldepth 9 score cp 31 wdl "), 0u) << l;
    EXPECT_NE(l.find(std::string(FIELDS) + "e2e4"), std::string::npos) << l;

    struct Case {
        int score, material;
    };
    const Case cases[] = {
        { 0, START_MATERIAL }, { 0, 1000 }, { 50, START_MATERIAL }, { -50, START_MATERIAL },
        { 300, 3000 }, { -300, 3000 }, { 900, 0 }, { 32567, 0 }, { -32567, 30000 },
    };
    for (const Case &c : cases) {
        int w[3];
        wdl_of(c.score, c.material, w);
        SCOPED_TRACE(std::to_string(c.score) + " " + std::to_string(c.material));
        EXPECT_EQ(w[0] + w[1] + w[2], 1000);
        for (int x : w) EXPECT_TRUE(x >= 0 && x <= 1000);
        int m[3];
        wdl_of(-c.score, c.material, m);
        EXPECT_EQ(w[0], m[2]) << "the other side's view mirrors it";
        if (c.score > 0) {
            EXPECT_GT(w[0], w[2]);
        }
    }
    int even[3], ahead[3], further[3];
    wdl_of(0, START_MATERIAL, even);
    wdl_of(100, START_MATERIAL, ahead);
    wdl_of(400, START_MATERIAL, further);
    EXPECT_EQ(even[0], even[2]);
    EXPECT_LT(even[0], ahead[0]);
    EXPECT_LT(ahead[0], further[0]);

    for (int mate : { 32568, 32766 }) {
        int w[3];
        wdl_of(mate, START_MATERIAL, w);
        EXPECT_EQ(std::vector<int>(w, w + 3), (std::vector<int>{ 1000, 0, 0 }));
        wdl_of(-mate, START_MATERIAL, w);
        EXPECT_EQ(std::vector<int>(w, w + 3), (std::vector<int>{ 0, 0, 1000 }));
    }
    EXPECT_NE(capture_pv(32766).find(" score mate 1 wdl 1000 0 0 time "), std::string::npos);
}

TEST_F(Reports, NodeCountsBeyondThirtyTwoBits) {
    set_root_line(LINE, 1);
    nodes = 5000000000ull;
    EXPECT_EQ(capture_pv(5),
              "info depth 7 seldepth 9 score cp 5 time 4 nodes 5000000000 nps 1250000000000 hashfull 0 pv e2e4 \n");
    TestClock at_start(3000000);
    search_limits.start_time = 3000000;
    testing::internal::CaptureStdout();
    show_update();  // elapsed 0 counts as 1 ms, so the speed is nodes * 1000
    at_start.now = 3000004;
    show_update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "info nodes 5000000000 nps 5000000000000 hashfull 0 time 0\n"
              "info nodes 5000000000 nps 1250000000000 hashfull 0 time 4\n");
}

// The current root move, in UCI mode only: its depth, the move and its number.
TEST_F(Reports, CurrentMove) {
    testing::internal::CaptureStdout();
    show_current_move(mv(G1, F3), 5);
    game_flags = 0;
    show_current_move(mv(G1, F3), 6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info depth 7 currmove g1f3 currmovenumber 5\n");
}

// The table's use: per mille of the sampled slots that hold an entry of this search.
TEST_F(Reports, HashFullCountsTheCurrentSearchsEntries) {
    EXPECT_EQ(hash_full(), 0);
    age_hash();
    for (int i = 0; i < 250; i++) {
        board.hash = static_cast<HashKey>(i);  // the first slots, one each
        store_hash(ONE_PLY, 10, HASH_EXACT, 0);
    }
    EXPECT_EQ(hash_full(), 250);
    age_hash();
    EXPECT_EQ(hash_full(), 0) << "the entries of the search before do not count";
    set_position(START_FEN);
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
    search_stats = SearchStats{ 0, 2, 3, 4, 5, 0, 1, 6, 7 };
    maxhist = 99;
    testing::internal::CaptureStdout();
    show_search_stats();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "UCI mode: no statistics";

    game_flags = 0;
    nodes = 250000;
    TestClock later(3000000);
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
