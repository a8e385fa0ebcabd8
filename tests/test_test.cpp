// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of the engine's perft: the cumulative count of legal move sequences on the
// well-known positions, which walks the evasion generator whenever a side is in check.
#include <cstring>
#include <string>
#include <vector>

#include "fixtures.h"

namespace {

uint64_t run_perft(int depth) {
    ply = 0;
    nodes = 0;
    perft(depth);
    return nodes;
}

}  // namespace

TEST(Perft, CumulativeCountsOnTheStandardPositions) {
    for (const PerftCase &r : perft_cases) {
        SCOPED_TRACE(r.what);
        setup_position(r.fen);
        const HashKey key = board.hash;
        uint8 squares[256];
        std::memcpy(squares, board.all_squares, sizeof squares);
        uint64_t cumulative = 0;
        for (int d = 1; d <= r.depths; d++) {
            cumulative += r.leaves[d - 1];
            EXPECT_EQ(run_perft(d), cumulative) << r.fen << " depth " << d;
        }
        EXPECT_EQ(ply, 0);
        EXPECT_EQ(board.hash, key) << r.fen;
        EXPECT_EQ(std::memcmp(squares, board.all_squares, sizeof squares), 0) << r.fen;
    }
}

TEST(Perft, DepthZeroCountsNothing) {
    setup_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(run_perft(0), 0u);
}

// A mated side has no legal move even though the evasion list is not empty.
TEST(Perft, MateAndStalemateCountNothing) {
    setup_position("k7/8/8/8/8/8/5PPP/r5K1 w - - 0 1");
    EXPECT_EQ(run_perft(3), 0u);
    setup_position("k7/8/1Q6/8/8/8/8/7K b - - 0 1");
    EXPECT_EQ(run_perft(3), 0u);
}

// The benchmark's own iteration lines start with the sixth iteration. Before it only the
// root's lines go out, each naming a new best move, so no line there names the move of the
// line before it; from the sixth on, each iteration's line names the best, and the closing
// line repeats the last.
TEST(Benchmark, IterationLinesFromTheSixth) {
    game_flags = UCI_MODE;
    testing::internal::CaptureStdout();
    benchmark(6);
    const std::string out = testing::internal::GetCapturedStdout();
    auto first_move = [](const std::string &row) {
        const size_t at = row.find(" pv ") + 4;
        return row.substr(at, row.find(' ', at) - at);
    };
    auto without_time = [](const std::string &row) {
        return row.substr(0, row.find(" time ")) + row.substr(row.find(" nodes "));
    };
    std::vector<std::vector<std::string>> positions;  // the info depth lines of each
    size_t start = 0;
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
        const std::string row = out.substr(start, nl - start);
        if (row.compare(0, 11, "position   ") == 0) positions.emplace_back();
        else if (row.compare(0, 11, "info depth ") == 0 && !positions.empty())
            positions.back().push_back(row);
    }
    ASSERT_EQ(positions.size(), 10u);
    int early_rows = 0;
    for (const std::vector<std::string> &rows : positions) {
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(without_time(rows[rows.size() - 2]), without_time(rows.back()));
        EXPECT_EQ(rows.back().substr(0, 13), "info depth 6 ");
        for (size_t i = 1; i < rows.size(); i++) {
            if (rows[i].compare(0, 13, "info depth 6 ") == 0) break;
            SCOPED_TRACE(rows[i]);
            early_rows++;
            EXPECT_NE(first_move(rows[i]), first_move(rows[i - 1])) << "not the root's line";
        }
    }
    EXPECT_GT(early_rows, 0) << "some position changes its best move before the sixth";
}

// Plain "bench" (no depth: up to the depth of a search that names none) is bound by each
// position's clock. The clock here jumps a second at every reading, so each position runs
// out of its ten seconds after about a dozen polls; should the readings pass 1,000, the clock
// stops the search itself, and the test fails rather than waiting.
TEST(Benchmark, EachPositionEndsOnItsClock) {
    static ClockTime now;
    static int readings, forced;
    now = 1000000;
    readings = forced = 0;
    clock_override = [] {
        if (++readings > 1000) {
            stop_search = 1;
            forced++;
        }
        return now += 1000;
    };
    reset_engine();
    testing::internal::CaptureStdout();
    benchmark(MAX_SEARCH_DEPTH);
    const std::string out = testing::internal::GetCapturedStdout();
    clock_override = nullptr;
    EXPECT_EQ(forced, 0) << "a position searched on past its clock";
    size_t positions = 0;
    for (size_t at = 0; (at = out.find("position   ", at)) != std::string::npos; at++) positions++;
    EXPECT_EQ(positions, 10u);
}
