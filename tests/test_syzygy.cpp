// SPDX-License-Identifier: GPL-3.0-or-later
// The endgame tables at the root: on a few hundred positions of every 3-4-piece signature
// (both sides to move, en-passant captures, late fifty-move counts), the result the engine
// reads and the moves it keeps equal what Debian's fathom prints for the same tables
// (tests/data/syzygy_cases.txt, written by tools/syzygy_cases.py).
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "search_helpers.h"

#ifdef QUENOX_SYZYGY

namespace {

const std::string TABLES = std::string(QUENOX_SOURCE_DIR) + "/tests/data/syzygy";

std::string load(const std::string &path) {
    testing::internal::CaptureStdout();
    syzygy_set_path(path.c_str());
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(Syzygy, RootResultAndKeptMovesMatchTheProber) {
    reset_engine();
    ASSERT_EQ(load(TABLES), "info string found 35 tables of up to 4 pieces\n");
    std::ifstream in(std::string(QUENOX_SOURCE_DIR) + "/tests/data/syzygy_cases.txt");
    ASSERT_TRUE(in);
    int cases = 0, with_ep = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;  // the licence and the header
        const size_t a = line.find(';'), b = line.find(';', a + 1);
        ASSERT_NE(b, std::string::npos) << line;
        const std::string fen = line.substr(0, a);
        const int expected_result = std::stoi(line.substr(a + 1, b - a - 1));
        std::vector<std::string> expected;
        std::istringstream words(line.substr(b + 1));
        for (std::string w; words >> w;) expected.push_back(w);
        SCOPED_TRACE(fen);
        testing::internal::CaptureStdout();
        const int refused = set_position(fen.c_str());
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(refused, 0);
        static int moves[MAX_POSITION_MOVES], dtz[MAX_POSITION_MOVES];
        int result = 9;
        const int n = syzygy_root_moves(moves, dtz, &result);
        ASSERT_GT(n, 0);
        std::vector<std::string> kept;
        for (int i = 0; i < n; i++) kept.push_back(lan_move(moves[i]));
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(result, expected_result);
        EXPECT_EQ(kept, expected);
        cases++;
        with_ep += fen.find(" - - ") == std::string::npos;
    }
    EXPECT_GE(cases, 280);
    EXPECT_GE(with_ep, 10);
    // castling rights, and more pieces than the tables hold: not the tables' position
    set_position("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    int result;
    static int moves[MAX_POSITION_MOVES], dtz[MAX_POSITION_MOVES];
    EXPECT_EQ(syzygy_root_moves(moves, dtz, &result), -1);
    set_position("4k3/8/8/8/8/8/PP6/RN2K3 w - - 0 1");
    EXPECT_EQ(syzygy_root_moves(moves, dtz, &result), -1);
    reset_engine();
    EXPECT_EQ(syzygy_probe_pieces, 0);
}

// In a win the root keeps the winning moves within a margin of the fastest to the next
// zeroing move (a quarter of what the fifty-move count leaves beyond the fastest) and none
// that goes back to a position of the game; in a loss, the moves that resist longest.
TEST(Syzygy, AWinKeepsToTheFiftyMoveRule) {
    reset_engine();
    load(TABLES);
    int narrowed = 0;
    for (const char *fen : { "8/8/8/8/8/2k5/8/KQ6 w - - 0 1", "8/8/8/8/8/2k5/8/KQ6 w - - 80 1",
                             "5K2/8/8/8/8/6BN/8/7k w - - 0 1", "5K2/8/8/8/8/6BN/8/7k w - - 30 1" }) {
        SCOPED_TRACE(fen);
        set_position(fen);
        static int moves[MAX_POSITION_MOVES], dtz[MAX_POSITION_MOVES];
        int result;
        const int n = syzygy_root_moves(moves, dtz, &result);
        ASSERT_GT(n, 0);
        ASSERT_EQ(result, 1);
        const int fastest = *std::min_element(dtz, dtz + n);
        const int margin = std::max(0, FIFTY_MOVE_PLIES - board.fifty - fastest) / 4;
        static SearchLimits limits;
        limits = SearchLimits{};
        syzygy_filter_root(limits);
        int expected = 0;
        for (int i = 0; i < n; i++) expected += dtz[i] <= fastest + margin;
        EXPECT_EQ(limits.search_move_count, expected);
        narrowed += expected < n;
        for (int i = 0; i < limits.search_move_count; i++) {
            const int *at = std::find(moves, moves + n, limits.search_moves[i]);
            ASSERT_NE(at, moves + n);
            EXPECT_LE(dtz[at - moves], fastest + margin);
        }
    }
    EXPECT_GE(narrowed, 2) << "a margin that keeps every winning move proves nothing";
    // a winning move back to a position of the game is dropped
    static char line[] = "position fen 8/8/8/8/8/2k5/8/KQ6 w - - 0 1 moves b1b2 c3c4 b2b1 c4c3";
    testing::internal::CaptureStdout();
    uci_command(line);
    testing::internal::GetCapturedStdout();
    static SearchLimits limits;
    limits = SearchLimits{};
    syzygy_filter_root(limits);
    ASSERT_GT(limits.search_move_count, 0);
    for (int i = 0; i < limits.search_move_count; i++)
        EXPECT_STRNE(lan_move(limits.search_moves[i]), "b1b2");
    // in a loss, the moves that resist longest: Kc4 and Kd4 (14 plies), not Kd2 (10)
    set_position("8/8/8/8/8/2k5/8/KQ6 b - - 0 1");
    limits = SearchLimits{};
    syzygy_filter_root(limits);
    std::vector<std::string> longest;
    for (int i = 0; i < limits.search_move_count; i++) longest.push_back(lan_move(limits.search_moves[i]));
    std::sort(longest.begin(), longest.end());
    EXPECT_EQ(longest, (std::vector<std::string>{ "c3c4", "c3d4" }));
    reset_engine();
}

// The search's probes, and the limits on them: the probing bound is the smaller of the
// tables' largest and SyzygyProbeLimit, and a table's win scores in its band.
TEST(Syzygy, ProbeLimitAndScoreBand) {
    reset_engine();
    load(TABLES);
    EXPECT_EQ(syzygy_probe_pieces, 4);
    syzygy_options.probe_limit = 3;
    syzygy_update_limits();
    EXPECT_EQ(syzygy_probe_pieces, 3);
    syzygy_options.probe_limit = 7;
    syzygy_update_limits();
    set_position("8/8/8/8/8/2k5/8/KQ6 w - - 0 1");
    int score = 0;
    EXPECT_EQ(syzygy_probe_wdl(&score), HASH_LOWER);
    EXPECT_EQ(score, TB_WIN_SCORE - ply);
    set_position("8/8/8/8/8/2k5/8/KQ6 b - - 0 1");
    EXPECT_EQ(syzygy_probe_wdl(&score), HASH_UPPER);
    EXPECT_EQ(score, ply - TB_WIN_SCORE);
    set_position("8/8/8/4k3/8/8/4P3/4K3 b - - 0 1");  // the defender holds: a draw
    EXPECT_EQ(syzygy_probe_wdl(&score), HASH_EXACT);
    EXPECT_EQ(score, 0);
    reset_engine();
}

#endif
