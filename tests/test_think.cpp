// SPDX-License-Identifier: GPL-3.0-or-later
// Iterative deepening: the aspiration window and its re-search, the early stop in check with
// a single reply, the closing printout, determinism, the pinned search and driver
// signatures, the periodic check of the clock and the console, and the search on several
// threads.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "search_helpers.h"
#include "support.h"

namespace {

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

// Runs think on fen (console mode, no clock) to max_depth plies; returns its printout.
std::string run_think(const char *fen, int max_depth, int flags = 0, uint64_t node_limit = 0) {
    setup_position(fen);
    limit_search(max_depth, flags, node_limit);
    testing::internal::CaptureStdout();
    think();
    return testing::internal::GetCapturedStdout();
}

// The console row without its time column.
std::string row_without_time(const std::string &row) {
    return row.size() < 21 ? row : row.substr(0, 15) + row.substr(21);
}

class Thinking : public testing::Test {};

}  // namespace

TEST_F(Thinking, AspirationWindowIsThePreviousScorePlusMinus100) {
    // White's only legal move is g6g7, so the root's score is that move's. Iteration 1 scores
    // it by the quiescence search; in iteration 2 the reply is searched to one ply and an
    // exact entry in the table decides it, so iteration 2 scores whatever the test stores.
    const char *fen = "1r1k4/8/6P1/8/8/p7/P7/K7 w - - 0 1";
    run_think(fen, 1);
    ASSERT_EQ(root_moves, 1);
    const int first = best_root_value;
    struct Case {
        int second;  // iteration 2's score
        bool fails;
    };
    const Case cases[] = {
        { first + 100, true }, { first + 99, false }, { first - 99, false }, { first - 100, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.second - first);
        reset_engine();
        setup_position(fen);
        int move = parse_move("g6g7");
        make_move(move);
        store_hash(ONE_PLY, -c.second, HASH_EXACT, 0);
        unmake_move(move);
        std::vector<std::string> rows = lines_of(run_think(fen, 2));
        // iterations 1 and 2 print nothing of their own: a depth-2 row before the final one
        // is the failure, printed with the failing score before the full-window re-search
        ASSERT_EQ(rows.size(), c.fails ? 5u : 4u);
        char score[16];
        std::snprintf(score, sizeof score, "%6d", c.second);
        for (size_t i = 0; i + 3 < rows.size(); i++) {
            EXPECT_EQ(rows[i].substr(0, 3), "  2");
            EXPECT_EQ(rows[i].substr(5, 6), score);
            EXPECT_EQ(rows[i].substr(rows[i].size() - 5), "g6g7 ");
        }
        EXPECT_EQ(rows[rows.size() - 3].substr(0, 6), "Time: ");
    }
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

// From the third iteration on the root reports each new best move as it finds it, and only
// a new one: it searches the previous iteration's best first, and a line names each later
// move that beats it. Here the best move changes three times in the third iteration (the
// second iteration's best fails low first), and the fourth keeps the third's best (which
// raises alpha at once, without a line); each iteration's own line names the best. The
// closing line would repeat the last, and is dropped: UCI mode prints no line twice.
TEST_F(Thinking, RootReportsEachNewBestMoveFromTheThirdIteration) {
    const char *fen = "r1b1kb1r/1pqppppp/p4n2/1Bp5/3nP3/2N2N2/PPPP1PPP/R1BQR1K1 w kq - 0 7";
    game_flags = UCI_MODE;
    run_think(fen, 2);
    std::string best = lan_move(pv[0][0]);  // the second iteration's
    reset_engine();
    game_flags = UCI_MODE;
    std::vector<std::string> rows = lines_of(run_think(fen, 4));
    auto without_time = [](const std::string &row) {
        const size_t at = row.find(" time "), end = row.find(" nodes ");
        return row.substr(0, at) + row.substr(end);
    };
    auto first_move = [](const std::string &row) {
        const size_t at = row.find(" pv ") + 4;
        return row.substr(at, row.find(' ', at) - at);
    };
    ASSERT_GE(rows.size(), 3u);
    for (size_t r = 1; r < rows.size(); r++) EXPECT_NE(without_time(rows[r - 1]), without_time(rows[r]));
    size_t i = 0;
    for (int depth = 3; depth <= 4; depth++) {
        SCOPED_TRACE(depth);
        const std::string head = "info depth " + std::to_string(depth) + " ";
        size_t end = i;
        while (end < rows.size() && rows[end].compare(0, head.size(), head) == 0) end++;
        ASSERT_GT(end, i) << "no line of this iteration";
        if (depth == 3) {
            EXPECT_GE(end - i, 2u) << "the best move changes in the third iteration";
        }
        for (; i + 1 < end; i++) {  // the root's lines, then the iteration's
            EXPECT_NE(first_move(rows[i]), best) << "a line for a move that was best already";
            best = first_move(rows[i]);
        }
        EXPECT_EQ(first_move(rows[i]), best) << rows[i];
        i++;
    }
    EXPECT_EQ(i, rows.size()) << "only the third and later iterations report";
}

// A search stopped before it finished a root move keeps the score of the last iteration that
// finished (its own is the dropped value of the interrupted move). With a single legal move
// and no check, so that the search goes on, every stop comes in the first root move.
TEST_F(Thinking, StopInTheOnlyRootMoveKeepsTheLastFinishedScore) {
    game_flags = UCI_MODE;
    std::vector<std::string> rows;
    for (const std::string &row :
         lines_of(run_think("6rk/8/8/8/P7/1p5p/1P5P/7K w - - 0 1", MAX_SEARCH_DEPTH, 0, 30000)))
        if (row.compare(0, 11, "info depth ") == 0) rows.push_back(row);
    ASSERT_EQ(stop_search, 1) << "the node limit stopped it";
    ASSERT_EQ(root_moves, 1);
    ASSERT_GE(rows.size(), 2u);
    auto score = [](const std::string &row) {
        const size_t at = row.find(" score ");
        return row.substr(at, row.find(" time ") - at);
    };
    EXPECT_EQ(score(rows.back()), score(rows[rows.size() - 2])) << rows.back();
}

TEST_F(Thinking, SingleReplyInCheckStopsAfterTheFourthIteration) {
    // white's only legal move is Qxa1
    const char *fen = "Q7/8/8/4k3/8/8/6PP/r6K w - - 0 1";
    run_think(fen, 8);
    EXPECT_EQ(idepth, 4);
    EXPECT_EQ(lan_move(pv[0][0]), std::string("a8a1"));
    EXPECT_EQ(root_moves, 1);

    reset_engine();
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
        reset_engine();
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

// The benchmark's fingerprint six plies deep, where the futility margins of both depth
// bands, the pawn-to-the-seventh extension and internal deepening all shape the tree (three
// plies deep they barely do); the benchmark itself runs deeper.
TEST_F(Thinking, SignatureSixPliesDeep) {
    testing::internal::CaptureStdout();
    uint64_t total = signature_nodes(6);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(total, 427564u) << "the search tree changed: state the new signature";
}

// The driver's fingerprint: the same figure again after a session that leaves options, a
// game and the table behind (it resets the engine first), and the options at their defaults
// afterwards. The figure moves with the driver (the lines of MultiPV, searchmoves, "go mate",
// the strength levels, the node limit), where the search signature cannot.
TEST_F(Thinking, DriverSignatureAgainAfterASession) {
    testing::internal::CaptureStdout();
    const uint64_t first = driver_nodes();
    for (const char *command : { "setoption name MultiPV value 2", "setoption name Strength Seed value 9",
                                 "position startpos moves e2e4", "go depth 4" }) {
        char line[64];
        std::snprintf(line, sizeof line, "%s", command);
        uci_command(line);
    }
    const uint64_t second = driver_nodes();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, 5185378u) << "the driver's searches changed: state the new driver figure";
    EXPECT_EQ(play_options.multipv, PlayOptions{}.multipv);
    EXPECT_EQ(play_options.limit_strength, PlayOptions{}.limit_strength);
    EXPECT_EQ(play_options.elo, PlayOptions{}.elo);
    EXPECT_EQ(play_options.seed, PlayOptions{}.seed);
    EXPECT_EQ(thread_count, 1);
    EXPECT_EQ(input_ignored, 0);
}

// ---- the periodic check, on a clock the test sets -----------------------------------------

namespace {

class Checking : public testing::Test {};

// Runs checkup at clock t and returns what it printed.
std::string check_at(ClockTime t) {
    TestClock clock(t);
    testing::internal::CaptureStdout();
    checkup();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

// The progress line goes out once a second: front ends show the speed and the time from it.
TEST_F(Checking, ProgressLineAtMostEverySecond) {
    // The walk starts from the start-up state, at the clock's start-up reading.
    const int base = 1000000;
    game_flags = UCI_MODE;
    clear_hash();  // "hashfull 0"
    SearchLimits infinite;
    infinite.flags = SEARCH_INFINITE;
    set_search_limits(infinite, base - 2000);
    nodes = 50000;
    struct Step {
        int at;  // ms after base
        bool prints;
    };
    const Step steps[] = {
        { 0, true },          // the first check after start-up
        { 0, false },         // not again at once
        { 999, false },
        { 1000, true },       // a second after the last
        { 1500, false },      // counted from the last line, not from the first
        { 1999, false },
        { 2000, true },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.at);
        std::string out = check_at(base + s.at);
        if (s.prints) {
            char line[96];
            std::snprintf(line, sizeof line, "info nodes 50000 nps %d hashfull 0 time %d\n",
                          50000 / (2000 + s.at) * 1000, 2000 + s.at);
            EXPECT_EQ(out, line);
        } else {
            EXPECT_EQ(out, "");
        }
        init_search();  // the pacing runs across searches
        nodes = 50000;
    }
}

// The root's current move is reported from a second into a search, in UCI mode only.
TEST_F(Checking, CurrentMoveReportsFromTheFirstSecond) {
    SearchLimits infinite;
    infinite.flags = SEARCH_INFINITE;
    for (int uci : { 1, 0 }) {
        game_flags = uci ? UCI_MODE : 0;
        set_search_limits(infinite, 5000000);
        init_search();
        check_at(5000999);
        EXPECT_EQ(current_move_reports, 0);
        check_at(5001000);
        EXPECT_EQ(current_move_reports, uci);
        init_search();
        EXPECT_EQ(current_move_reports, 0) << "a new search starts without";
    }
}

TEST_F(Checking, TimedSearchStopsOnceItHasRunItsBudget) {
    struct Case {
        const char *what;
        uint32 start;          // the clock when the search started
        int64_t budget;
        uint32 ran;            // ms since then at the check
        int flags, untimed;
        bool stops;
    };
    constexpr uint32 NOW = 3000000, TOP = 0xFFFFFFFFu;
    const Case cases[] = {
        { "a millisecond before", NOW, 1000, 999, 0, 0, false },
        { "with the budget run", NOW, 1000, 1000, 0, 0, true },
        { "long after", NOW, 1000, 100000, 0, 0, true },
        { "a spent clock", NOW, -500, 0, 0, 0, true },
        { "across the wrap, before", TOP - 100, 1000, 999, 0, 0, false },
        { "across the wrap, run", TOP - 100, 1000, 1000, 0, 0, true },
        { "infinite", NOW, 1000, 100000, SEARCH_INFINITE, 0, false },
        { "pondering", NOW, 1000, 100000, SEARCH_PONDER, 0, false },
        { "bound by depth", NOW, 1000, 100000, 0, 1, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        stop_search = 0;
        SearchLimits limits;
        limits.flags = c.flags;
        limits.timed = !c.untimed;
        limits.budget = c.budget;
        set_search_limits(limits, c.start);
        check_at(c.start + c.ran);  // wraps as the clock does
        EXPECT_EQ(stop_search, c.stops ? 1 : 0);
    }
}

TEST_F(Checking, SearchReadsTheClockEvery8192NodesAndStopsAtTheFirstLateReading) {
    // every reading of a running search comes from the periodic check, at each multiple of
    // 8,192 nodes, the first node (at 0) included
    {
        TestClock clock(1000000);
        prepare_node("r1b1kb1r/1pqppppp/p4n2/1Bp5/3nP3/2N2N2/PPPP1PPP/R1BQR1K1 w kq - 0 7");
        TestClock::read_at.clear();
        search(6 * ONE_PLY, -INF_SCORE, INF_SCORE, 1);
        ASSERT_GT(nodes, 3u * 8192) << "a search long enough to show the pace";
        std::vector<uint64_t> expected, seen;
        for (uint64_t n = 0; n < nodes; n += 8192) expected.push_back(n);
        for (uint64_t n : TestClock::read_at)
            if (seen.empty() || seen.back() != n) seen.push_back(n);
        EXPECT_EQ(seen, expected);
    }
    // a timed search whose clock moves on 100 ms at each reading stops at the first check
    // that finds the stop time reached, and counts no node after it
    reset_engine();
    TestClock clock(1000000, 100);
    setup_position(START_FEN);
    SearchLimits timed;
    timed.timed = 1;
    timed.budget = 1000;
    set_search_limits(timed, gtime());  // reading 0: the search starts at 1000000
    testing::internal::CaptureStdout();
    think();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(stop_search, 1);
    // reading i showed 1000000 + 100 i; the periodic check's readings are those at a
    // multiple of 8,192 nodes (the others are the start and the printed lines)
    size_t stopping = 0;
    for (size_t i = 0; i < TestClock::read_at.size() && !stopping; i++) {
        uint64_t n = TestClock::read_at[i];
        if (n != 0 && n % 8192 == 0 && budget_spent(search_limits, 1000000 + 100 * i))
            stopping = i;
    }
    ASSERT_NE(stopping, 0u) << "no reading found the budget run";
    EXPECT_EQ(nodes, TestClock::read_at[stopping]) << "the search went on after that check";
}

TEST_F(Thinking, NodeLimitEndsTheSearchExactlyOnceTheFirstIterationIsOver) {
    // the limit is tested at every node, and a stopped search counts no more nodes on its way
    // out, so one thread ends on the limit itself; a limit the first iteration passes ends
    // the search at that iteration's end
    run_think(START_FEN, 1);
    const uint64_t first = nodes;
    ASSERT_GT(first, 2u);
    struct Case {
        uint64_t limit;
        int flags;
        uint64_t stopped_at;
    };
    const Case cases[] = {
        { 1, 0, first },
        { first - 1, 0, first },
        { first + 1, 0, first + 1 },
        { 8192, 0, 8192 },
        { 8193, 0, 8193 },
        { 20000, 0, 20000 },
        { 20000, SEARCH_INFINITE, 20000 },  // a node count binds an infinite search too
        { 20000, SEARCH_PONDER, 20000 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        reset_engine();
        run_think(START_FEN, 50, c.flags, c.limit);
        EXPECT_EQ(nodes, c.stopped_at);
        EXPECT_LT(idepth, 50);
        EXPECT_NE(pv[0][0], 0) << "the finished iterations leave a line";
    }
}

TEST_F(Thinking, MultiPvStoppedMidIterationKeepsDistinctLines) {
    // A node limit stops the search anywhere in an iteration, in any line: the lines kept
    // are those the iteration finished, then the earlier iteration's whose first moves they
    // lack, and line 1 is the answer.
    for (uint64_t limit = 8192; limit <= 20 * 8192; limit += 8192) {
        SCOPED_TRACE(limit);
        reset_engine();
        setup_position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        SearchLimits limits;
        limits.lines = 3;
        limits.node_limit = limit;
        set_search_limits(limits, gtime());
        testing::internal::CaptureStdout();
        think();
        testing::internal::GetCapturedStdout();
        ASSERT_GE(root_state.line_count, 1);
        ASSERT_LE(root_state.line_count, 3);
        for (int r = 0; r < root_state.line_count; r++) {
            ASSERT_GE(root_state.line[r].length, 1);
            for (int q = 0; q < r; q++)
                EXPECT_NE(root_state.line[r].moves[0], root_state.line[q].moves[0]) << r << " " << q;
        }
        EXPECT_EQ(pv[0][0], root_state.line[0].moves[0]);
        EXPECT_EQ(root_state.excluded_count, 0) << "no exclusion outlives the search";
        EXPECT_EQ(root_state.silent, 0);
    }
}

TEST(StrengthLevels, WeakerLevelsSearchLessAndSpreadMore) {
    // The calibration table must keep the levels in order: a lower UCI_Elo never searches more
    // nodes or deeper, nor picks within a narrower spread; the top is the full strength.
    for (int elo = MIN_STRENGTH_ELO + 10; elo <= FULL_STRENGTH_ELO; elo += 10) {
        SCOPED_TRACE(elo);
        EXPECT_LE(strength_nodes(elo - 10), strength_nodes(elo));
        EXPECT_LE(strength_depth(elo - 10), strength_depth(elo));
        EXPECT_GE(strength_spread(elo - 10), strength_spread(elo));
        EXPECT_GE(strength_nodes(elo - 10), 1u);
    }
    EXPECT_EQ(strength_spread(FULL_STRENGTH_ELO), 0);
    EXPECT_GT(strength_spread(MIN_STRENGTH_ELO), 100) << "the weakest level plays clearly weaker moves";
}

namespace {

// A search at limited strength elo with the seed given, without a clock, from a fresh engine
// (as "go depth 50" would run it); returns the move it plays.
int play_at_strength(const char *fen, int elo, int seed) {
    reset_engine();
    setup_position(fen);
    SearchLimits limits;
    limits.max_search_depth = MAX_SEARCH_DEPTH;
    limits.strength_elo = elo;
    limits.strength_seed = seed;
    set_search_limits(limits, gtime());
    testing::internal::CaptureStdout();
    think();
    testing::internal::GetCapturedStdout();
    return pv[0][0];
}

const char *const OPEN_GAME = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";

}  // namespace

// A level searches no more than its node count, up to the poll interval past it. At 1,800
// the depth it is allowed would take ten times as many: the count ends the search.
TEST(StrengthLevels, ALevelSearchesWithinItsNodeCount) {
    play_at_strength(OPEN_GAME, 1800, 0);
    EXPECT_EQ(stop_search, 1) << "the depth, not the count, ended the search";
    EXPECT_LE(searched_nodes(), strength_nodes(1800) + 8192);
}

// Each line gets a draw of its own, so over a few seeds the weakest level plays more than one
// of its lines (with one draw shared by all, it would always play its best).
TEST(StrengthLevels, TheSeedChangesTheLinePlayed) {
    std::vector<int> played;
    for (int seed = 0; seed < 8; seed++) played.push_back(play_at_strength(OPEN_GAME, MIN_STRENGTH_ELO, seed));
    std::sort(played.begin(), played.end());
    EXPECT_NE(played.front(), played.back()) << "every seed plays the same line";
}

// ---- the parallel search ---------------------------------------------------------------------

namespace {

class ParallelSearch : public testing::Test {};

// 1 when move is a legal move of the position on the board.
bool is_legal_here(int move) {
    const std::vector<int> legal = root_legal_moves();
    return std::find(legal.begin(), legal.end(), move) != legal.end();
}

// The node count of an "info depth" line.
uint64_t nodes_of(const std::string &row) {
    const size_t at = row.find(" nodes ");
    return at == std::string::npos ? 0 : std::stoull(row.substr(at + 7));
}

}  // namespace

// Four threads on one root: the main thread's line is the answer and the reports count the
// helpers' nodes too; the position the commands see is the one the search started from.
TEST_F(ParallelSearch, MainThreadAnswersAndTheReportsCountEveryThread) {
    const char *fen = "r3k2r/2q1bppp/p1b1pn2/1p2P3/8/P1N2B2/1PP3PP/R1BQ1R1K b kq - 0 14";
    set_thread_count(4);
    ASSERT_EQ(thread_count, 4);
    game_flags = UCI_MODE;
    std::vector<std::string> rows = lines_of(run_think(fen, 8));
    setup_position(fen);
    const HashKey root = board.hash;
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().compare(0, 13, "info depth 8 "), 0) << rows.back();
    // the main thread answers while the helpers unwind: their last nodes come after
    const uint64_t reported = nodes_of(rows.back());
    settle_helpers();
    EXPECT_LE(reported, searched_nodes());
    EXPECT_GT(reported, nodes) << "the helpers' nodes are counted";
    for (size_t i = 1; i < rows.size(); i++) EXPECT_GE(nodes_of(rows[i]), nodes_of(rows[i - 1]));
    EXPECT_EQ(board.hash, root);
    EXPECT_TRUE(board_is_consistent());
    EXPECT_TRUE(is_legal_here(pv[0][0])) << lan_move(pv[0][0]);
}

// A node limit counts the nodes of every thread, so a search on three threads stops once
// they have searched the limit together, each at most one share of 8,192 nodes past it.
TEST_F(ParallelSearch, NodeLimitCountsEveryThread) {
    set_thread_count(3);
    run_think(START_FEN, MAX_SEARCH_DEPTH, 0, 300000);
    EXPECT_EQ(stop_search, 1);
    settle_helpers();
    EXPECT_GE(searched_nodes(), 300000u);
    EXPECT_LT(searched_nodes(), 300000u + 3 * NODE_SHARE_MAX);
    EXPECT_LT(idepth, MAX_SEARCH_DEPTH);
    EXPECT_TRUE(is_legal_here(pv[0][0]));
}

// The helpers pick their iterations from what the threads of the running search have done:
// what an earlier, deeper search left of that must not hold back a shallower one that follows
// (its helpers would take every iteration for finished and search nothing).
TEST_F(ParallelSearch, HelpersSearchWhateverTheLastSearchReached) {
    set_thread_count(3);
    ASSERT_EQ(thread_count, 3);
    const struct {
        const char *fen;
        int depth;
    } searches[] = {
        { "r3k2r/2q1bppp/p1b1pn2/1p2P3/8/P1N2B2/1PP3PP/R1BQ1R1K b kq - 0 14", 9 },
        { "3rr1k1/pp2bppp/1qp1n1b1/3n4/2BP4/P4NNP/1P1B1PP1/2RQR1K1 w - - 0 19", 7 },
        { "r3k2r/2q1bppp/p1b1pn2/1p2P3/8/P1N2B2/1PP3PP/R1BQ1R1K b kq - 0 14", 7 },
    };
    for (const auto &s : searches) {
        SCOPED_TRACE(s.fen);
        clear_search_memory();  // the last search's table would answer this one at once
        run_think(s.fen, s.depth);
        settle_helpers();
        EXPECT_EQ(idepth, s.depth) << "the main thread searched every iteration";
        EXPECT_GT(searched_nodes(), nodes + nodes / 4) << "the helpers searched beside it";
    }
    set_thread_count(1);
}

// The number of threads is clamped into 1 .. MAX_THREADS, each change replaces the helpers
// (between searches, also after "Clear Hash" has cleared theirs), and one thread searches
// exactly as before: the same tree as a fresh start.
TEST_F(ParallelSearch, ThreadCountIsClampedAndOneThreadIsTheSingleSearch) {
    const char *fen = "r1b1kb1r/1pqppppp/p4n2/1Bp5/3nP3/2N2N2/PPPP1PPP/R1BQR1K1 w kq - 0 7";
    run_think(fen, 6);
    const uint64_t single = nodes;
    for (int asked : { 0, -5, 3, 2, 1 }) {
        SCOPED_TRACE(asked);
        set_thread_count(asked);
        EXPECT_EQ(thread_count, asked < 1 ? 1 : asked);
        run_think(fen, 5);
        settle_helpers();
        clear_search_memory();
    }
    reset_engine();
    run_think(fen, 6);
    EXPECT_EQ(nodes, single);
}
