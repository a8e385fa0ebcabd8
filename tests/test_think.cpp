// Iterative deepening: the aspiration window and its re-search, the early stop in check with
// a single reply, the closing printout, determinism, and the pinned search signature.
#include <string>
#include <vector>

#include "search_helpers.h"

namespace {

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

// Runs think on fen (console mode, no clock) to max_depth plies; returns its printout.
std::string run_think(const char *fen, int max_depth, int flags = 0) {
    setup_position(fen);
    max_search_depth = max_depth;
    search_flags = flags;
    testing::internal::CaptureStdout();
    think();
    return testing::internal::GetCapturedStdout();
}

// The console row without its time column.
std::string row_without_time(const std::string &row) {
    return row.size() < 21 ? row : row.substr(0, 15) + row.substr(21);
}

class Thinking : public testing::Test {
protected:
    void SetUp() override { fresh_search_state(); }
    void TearDown() override {
        max_search_depth = 50;
        search_flags = 0;
        depth_bound = 0;
        set_position(START_FEN);
    }
};

}  // namespace

TEST_F(Thinking, AspirationFailureIsPrintedAndSearchedAgain) {
    // A bound in the table makes 1.e4 worth a thousand as soon as the root's children are
    // searched to one ply (iteration 2), far outside the window around iteration 1's score.
    setup_position(START_FEN);
    ply = 0;
    know_stack[0].ms = &move_stack[0];
    int e4 = parse_move("e2e4");
    make_move(e4);
    store_hash(4, -1000, HASH_EXACT, 0);
    unmake_move(e4);

    std::vector<std::string> rows = lines_of(run_think(START_FEN, 2));
    ASSERT_EQ(rows.size(), 5u);
    // iterations 1 and 2 print nothing of their own: the first row is the failure at depth 2
    EXPECT_EQ(rows[0].substr(0, 11), "  2    1000");
    EXPECT_EQ(rows[1].substr(0, 11), "  2    1000") << "the re-search's result, at the end";
    EXPECT_EQ(rows[0].substr(rows[0].size() - 5), "e2e4 ");
    EXPECT_EQ(rows[2].substr(0, 6), "Time: ");
    EXPECT_EQ(lan_move(pv[0][0]), std::string("e2e4"));
}

TEST_F(Thinking, LastIterationIsPrintedTwiceThenTheStatistics) {
    std::vector<std::string> rows = lines_of(run_think(START_FEN, 3));
    ASSERT_GE(rows.size(), 5u);
    size_t n = rows.size();
    EXPECT_EQ(row_without_time(rows[n - 5]), row_without_time(rows[n - 4]));
    EXPECT_EQ(rows[n - 4].substr(0, 3), "  3");
    EXPECT_EQ(rows[n - 3].substr(0, 6), "Time: ");
    EXPECT_EQ(rows[n - 2].substr(0, 6), "check ");
    EXPECT_EQ(rows[n - 1].substr(0, 10), "max hist: ");
    EXPECT_EQ(idepth, 3);
}

TEST_F(Thinking, SingleReplyInCheckStopsAfterTheFourthIteration) {
    // white's only legal move is Qxa1
    const char *fen = "Q7/8/8/4k3/8/8/6PP/r6K w - - 0 1";
    run_think(fen, 8);
    EXPECT_EQ(idepth, 4);
    EXPECT_EQ(lan_move(pv[0][0]), std::string("a8a1"));
    EXPECT_EQ(root_moves, 1);

    fresh_search_state();
    run_think(fen, 6, SEARCH_INFINITE);
    EXPECT_EQ(idepth, 6) << "an infinite search goes on";
}

TEST_F(Thinking, NoLegalMoveRunsEveryIterationAndKeepsNoMove) {
    run_think("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 5);
    EXPECT_EQ(idepth, 5);
    EXPECT_EQ(root_moves, 0);
    EXPECT_EQ(pv[0][0], 0);
    EXPECT_EQ(best_root_value, -INF_SCORE);
}

TEST_F(Thinking, SameSearchSameTree) {
    const char *fen = "r1b1kb1r/1pqppppp/p4n2/1Bp5/3nP3/2N2N2/PPPP1PPP/R1BQR1K1 w kq - 0 7";
    uint64_t first_nodes = 0;
    int first_value = 0;
    std::vector<int> first_line;
    for (int run = 0; run < 2; run++) {
        fresh_search_state();
        run_think(fen, 5);
        std::vector<int> line(pv[0], pv[0] + root_pv_length);
        if (run == 0) {
            first_nodes = nodes;
            first_value = best_root_value;
            first_line = line;
        } else {
            EXPECT_EQ(nodes, first_nodes);
            EXPECT_EQ(best_root_value, first_value);
            EXPECT_EQ(line, first_line);
        }
    }
    EXPECT_GT(first_line.size(), 0u);
}

TEST_F(Thinking, SignatureAtASmallDepth) {
    testing::internal::CaptureStdout();
    uint64_t total = signature_nodes(3);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(total, 15567u) << "the search tree changed: state the new signature";
}
