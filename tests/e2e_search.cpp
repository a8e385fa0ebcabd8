// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of searching, as a front end drives the engine: "go" with clocks and
// depths, infinite and pondering searches with "stop" and "ponderhit", lines during a
// search, the ways a search ends the process, mates, positions without a move, the "Hash"
// option, "think", "bench" (and "quenox bench" on the command line), and a whole game against
// itself. Every move the engine names
// (best move, ponder move, principal variations) is checked for legality with the engine's
// own generator and legality test, run in this process.
#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_process.h"
#include "info_line.h"
#include "legal_oracle.h"
#include "search_helpers.h"

using Lines = std::vector<std::string>;

namespace {

const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct Reply {
    std::string best, ponder;  // ponder empty when none was given
    Lines infos;               // "info depth" lines
};

// Checks the lines of one search up to its "bestmove" line: every "info" line in one of its
// two forms with a legal line, the "bestmove" line exact in form, the moves legal.
Reply check_search(const Lines &lines, const std::string &fen, const Lines &moves) {
    Reply r;
    if (lines.empty() || lines.back().compare(0, 9, "bestmove ") != 0) {
        ADD_FAILURE() << "no bestmove line";
        return r;
    }
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        const std::string &l = lines[i];
        Lines w = words_of(l);
        const InfoLine info = read_info(l);
        if (l.compare(0, 5, "info ") == 0) {
            EXPECT_NE(info.kind, InfoLine::NOT_INFO) << "an info line of no known form: " << l;
        }
        if (info.kind == InfoLine::CURRMOVE) {
            Lines legal = legal_moves(fen, moves);
            EXPECT_NE(std::find(legal.begin(), legal.end(), info.currmove), legal.end()) << l;
            EXPECT_GE(info.currmovenumber, 1) << l;
            EXPECT_LE(info.currmovenumber, static_cast<int>(legal.size())) << l;
        }
        if (info.kind != InfoLine::REPORT) continue;  // e.g. "got ... from line ..."
        r.infos.push_back(l);
        EXPECT_TRUE(is_legal_line(fen, info.pv, moves)) << "a line that does not follow: " << l;
    }
    const std::string &b = lines.back();
    Lines w = words_of(b);
    EXPECT_TRUE(w.size() == 2 || (w.size() == 4 && w[2] == "ponder")) << b;
    if (w.size() >= 2) r.best = w[1];
    if (w.size() == 4) r.ponder = w[3];
    EXPECT_EQ(b, "bestmove " + r.best + " " + (r.ponder.empty() ? "" : "ponder " + r.ponder));
    if (r.best != "0000") {
        Lines legal = legal_moves(fen, moves);
        EXPECT_NE(std::find(legal.begin(), legal.end(), r.best), legal.end())
            << "illegal best move " << r.best;
        if (!r.ponder.empty()) {
            EXPECT_TRUE(is_legal_line(fen, { r.best, r.ponder }, moves))
                << "illegal ponder move " << r.ponder;
        }
    }
    return r;
}

std::string position_command(const Lines &moves) {
    std::string cmd = "position startpos";
    if (!moves.empty()) cmd += " moves";
    for (const std::string &m : moves) cmd += " " + m;
    return cmd;
}

// Reads one search's lines up to "bestmove", failing (and stopping the search) if an "info"
// line of the given depth comes first: a search that should stop at its first clock check
// (8,192 nodes, within iteration 7 from the start position) must not get that far.
Lines read_search_below_depth(EngineProcess &e, int depth) {
    const std::string too_deep = "info depth " + std::to_string(depth) + " ";
    Lines lines;
    for (std::string line; e.read_line(line);) {
        lines.push_back(line);
        if (line.compare(0, 9, "bestmove ") == 0) return lines;
        if (line.compare(0, too_deep.size(), too_deep) == 0) {
            ADD_FAILURE() << "the search went on past its budget: " << line;
            e.send("stop");
            e.read_until_prefix("bestmove");
            return lines;
        }
    }
    ADD_FAILURE() << "no bestmove";
    return lines;
}

}  // namespace

TEST(Search, FrontEndDialogue) {
    EngineProcess e;
    start_uci(e);
    e.send("isready");
    EXPECT_EQ(e.read_until("readyok"), Lines{ "readyok" });
    EXPECT_EQ(e.command("ucinewgame"), Lines{});
    EXPECT_EQ(e.command("position startpos moves e2e4 e7e5"), Lines{});
    e.send("go wtime 2000 btime 2000 movestogo 20");
    Lines lines = e.read_until_prefix("bestmove");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "got 20 from line 20");
    Reply r = check_search(lines, START, { "e2e4", "e7e5" });
    EXPECT_FALSE(r.best.empty());
    // the position is unchanged by "go": the same search can be asked again
    e.send("go depth 3");
    check_search(e.read_until_prefix("bestmove"), START, { "e2e4", "e7e5" });
}

TEST(Search, DepthWithoutClockIsBoundByTheDepthAlone) {
    EngineProcess e;
    start_uci(e);
    // the kept clock is 0 at start-up: a budget from it would stop at the first clock check
    e.send("go depth 8");
    Reply r = check_search(e.read_until_prefix("bestmove"), START, {});
    ASSERT_FALSE(r.infos.empty());
    EXPECT_EQ(r.infos.back().substr(0, 13), "info depth 8 ");
}

// The limits client libraries send without a clock: a move time runs its full span from
// the start of the search (the fault was a budget from the kept clock, 0 at start-up, that
// stopped at the first clock check), a node count stops at the first check past it, and a
// depth given as well ends whichever comes first.
TEST(Search, MoveTimeAndNodesWithoutAClock) {
    EngineProcess e;
    start_uci(e);
    e.send("go movetime 300");
    Reply r = check_search(e.read_until_prefix("bestmove"), START, {});
    ASSERT_FALSE(r.infos.empty());
    EXPECT_GE(read_info(r.infos.back()).time, 299) << r.infos.back();  // the clocks may differ by 1 ms

    e.send("go nodes 20000");
    r = check_search(e.read_until_prefix("bestmove"), START, {});
    ASSERT_FALSE(r.infos.empty());
    EXPECT_EQ(read_info(r.infos.back()).nodes, 20000) << r.infos.back();

    e.send("go movetime 600000 depth 4");
    r = check_search(e.read_until_prefix("bestmove"), START, {});
    ASSERT_FALSE(r.infos.empty());
    EXPECT_EQ(r.infos.back().substr(0, 13), "info depth 4 ");
}

// The progress line of a long iteration goes out at the first periodic check after start-up
// (the clock starts far enough ahead of the pacing's start-up reading) and then no sooner
// than a second after the last one: a search of 24,576 nodes prints it once, at the
// check after the first 8,192.
TEST(Search, FirstCheckAfterStartUpPrintsTheProgressLine) {
    EngineProcess e;
    start_uci(e);
    e.send("go nodes 20000");
    Lines progress;
    for (const std::string &l : e.read_until_prefix("bestmove"))
        if (l.compare(0, 11, "info nodes ") == 0) progress.push_back(l);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_TRUE(std::regex_match(progress[0],
                                 std::regex("info nodes 8192 nps [0-9]*000 hashfull [0-9]+ time [0-9]+")))
        << progress[0];
}

TEST(Search, InfiniteUntilStopRefusingOtherLines) {
    EngineProcess e;
    start_uci(e);
    e.send("go infinite");
    e.read_until_prefix("info depth 3");
    e.send("position startpos moves e2e4");
    Lines lines = e.read_until_prefix("Unexpected command");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Unexpected command: position startpos moves e2e4");
    e.send("stop");
    check_search(e.read_until_prefix("bestmove"), START, {});
    e.send("isready");
    EXPECT_EQ(e.read_until("readyok").back(), "readyok") << "back at the command loop";
}

TEST(Search, FinishedInfiniteSearchWaitsForStop) {
    EngineProcess e;
    start_uci(e);
    e.send("go depth 2 infinite");
    e.send("isready");  // answered by the waiting loop, which still waits
    const Lines lines = e.read_until("readyok");
    for (const std::string &l : lines) EXPECT_NE(l.compare(0, 8, "bestmove"), 0) << l;
    EXPECT_EQ(e.read_for(200).find("bestmove"), std::string::npos) << "no reply before stop";
    e.send("stop");
    check_search(e.read_until_prefix("bestmove"), START, {});
}

TEST(Search, PonderhitThenStop) {
    EngineProcess e;
    start_uci(e);
    e.send("position startpos moves d2d4");
    e.send("go ponder wtime 600000 btime 600000");
    e.read_until_prefix("info depth 3");
    e.send("ponderhit");
    e.send("isready");  // answered during the search, which goes on
    const Lines lines = e.read_until("readyok");
    for (const std::string &l : lines) EXPECT_NE(l.compare(0, 8, "bestmove"), 0) << l;
    e.send("stop");
    check_search(e.read_until_prefix("bestmove"), START, { "d2d4" });
}

TEST(Search, PonderhitHandsTheSearchToTheClock) {
    EngineProcess e;
    start_uci(e);
    // a budget of 25 ms, long past when ponderhit comes: the search then ends by itself
    e.send("go ponder wtime 1000 btime 1000");
    e.read_until_prefix("info depth 3");
    e.send("ponderhit");
    check_search(e.read_until_prefix("bestmove"), START, {});
}

TEST(Search, PonderThenStopAnswersAtOnce) {
    EngineProcess e;
    start_uci(e);
    e.send("go ponder");
    e.read_until_prefix("info depth 3");
    e.send("stop");
    check_search(e.read_until_prefix("bestmove"), START, {});
}

TEST(Search, QuitDuringASearchEndsWithStatusZero) {
    EngineProcess e;
    start_uci(e);
    e.send("go infinite");
    e.read_until_prefix("info depth 3");
    e.send("quit");
    EXPECT_EQ(e.read_until_prefix("Quitting").back(), "Quitting during think, bye");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(Search, ClosedInputDuringASearchEndsWithStatusOne) {
    EngineProcess e;
    start_uci(e);
    e.send("go infinite");
    e.read_until_prefix("info depth 3");
    e.close_input();
    EXPECT_EQ(e.wait_exit(), 1);
}

TEST(Search, MatesAreReportedInMoves) {
    struct Case {
        const char *fen, *score, *best;
    };
    const Case cases[] = {
        { "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "mate 1", "bestmove a1a8 " },
        { "7k/8/6K1/8/8/8/8/R7 b - - 0 1", "mate -1", "bestmove h8g8 ponder a1a8" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        EngineProcess e;
        start_uci(e);
        e.send(std::string("position fen ") + c.fen);
        e.send("go depth 3");
        Lines lines = e.read_until_prefix("bestmove");
        Reply r = check_search(lines, c.fen, {});
        ASSERT_FALSE(r.infos.empty());
        EXPECT_NE(r.infos.back().find(std::string(" score ") + c.score + " "), std::string::npos)
            << r.infos.back();
        EXPECT_EQ(lines.back(), c.best);
    }
}

// UCI's null move "0000" answers a position without a legal move (the fault was "a1a1",
// which is no move); a stalemate is a draw and is reported "cp 0", a mate "mate 0".
TEST(Search, NoLegalMoveAnswersTheNullMove) {
    struct Case {
        const char *setup, *score;
    };
    const Case cases[] = {
        { "position startpos moves f2f3 e7e5 g2g4 d8h4", "score mate 0 " },
        { "position fen k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", "score cp 0 " },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setup);
        EngineProcess e;
        start_uci(e);
        e.send(c.setup);
        e.send("go depth 3");
        const Lines lines = e.read_until_prefix("bestmove");
        EXPECT_EQ(lines.back(), "bestmove 0000 ");
        ASSERT_GE(lines.size(), 2u);
        for (size_t i = 0; i + 1 < lines.size(); i++)
            EXPECT_NE(lines[i].find(c.score), std::string::npos) << lines[i];
    }
}

TEST(Search, NumbersOutOfRangeAndKeywordsWithoutNumbers) {
    // Each in a fresh engine (a warm table would let a search get deep within its budget).
    // A clock below the 32-bit range is clamped, and the spent budget must not wrap into a
    // stop time in the far future; keywords that end the line are ignored, so "go" then
    // budgets the kept clock, 0 at start-up. Either way the first clock check stops it.
    for (const char *go : { "go wtime -99999999999999 btime 5", "go btime 100 depth", "go wtime" }) {
        SCOPED_TRACE(go);
        EngineProcess e;
        start_uci(e);
        e.send(go);
        check_search(read_search_below_depth(e, 8), START, {});
    }
    EngineProcess e;
    start_uci(e);
    e.send("go depth 0");  // counts as 1
    Reply r = check_search(e.read_until_prefix("bestmove"), START, {});
    EXPECT_NE(r.best, "0000");
}

TEST(Search, HashOption) {
    EngineProcess e;
    struct Case {
        const char *line;
        Lines reply;
    };
    const Case cases[] = {
        { "setoption name Hash value 1", { "setting hash size to 16" } },
        { "setoption name Hash value 0", { "setting hash size to 4" } },
        { "setoption name hash value 3", { "setting hash size to 4" } },
        { "setoption name Hash value -7", { "setting hash size to 4" } },
        { "setoption name HASH VALUE 300", { "setting hash size to 300" } },
        { "setoption name Hash value 64", { "setting hash size to 64" } },
        { "setoption name Ponder value false", {} },
        { "setoption name Contempt value 2", { "unsupported option: Contempt value 2" } },
        { "setoption name Hash", {} },
        { "setoption name Hash value", {} },
        { "setoption value Hash", {} },
        { "setoption", {} },
    };
    for (const Case &c : cases) EXPECT_EQ(e.command(c.line), c.reply) << c.line;
    e.send("go depth 3");
    check_search(e.read_until_prefix("bestmove"), START, {});
}

TEST(Search, ConsoleThinkAndBench) {
    EngineProcess e;
    // console mode: a depth-bound "go" prints no budget lines
    e.send("go depth 2");
    Lines lines = e.read_until_prefix("bestmove");
    for (const std::string &l : lines) EXPECT_NE(l.compare(0, 9, "cur_time:"), 0) << l;
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[lines.size() - 4].substr(0, 6), "Time: ");

    // "think" without a number: a search of 0 seconds, reports but no best move
    e.send("think");
    lines = e.read_until_prefix("max hist: ");
    for (const std::string &l : lines) EXPECT_NE(l.compare(0, 8, "bestmove"), 0) << l;

    // "bench 2": two iterations per position, at a depth of its own (no earlier "go depth"
    // bounds it)
    e.send("bench 2");
    lines = e.read_until_prefix("  nps: ");
    Lines positions;
    for (const std::string &l : lines)
        if (l.compare(0, 11, "position   ") == 0) positions.push_back(l.substr(11));
    ASSERT_EQ(positions.size(), 10u);
    EXPECT_EQ(positions[0], START);
    EXPECT_EQ(positions[9], "8/8/8/3K1P2/2p4p/k2p3P/3Br3/1R6 w - - 0 67");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "Averages: ");
    EXPECT_EQ(lines[lines.size() - 2], "  depth: 3.00 ");
}

// "quenox bench" as match-running frameworks start it, with its input closed at once: the
// signature at the default depth, the same total as this process computes, the last two
// lines in the frameworks' form, and status 0.
TEST(Search, BenchOnTheCommandLine) {
    ChildOptions options;
    options.argv = { QUENOX_BINARY, "bench" };
    EngineProcess e(options);
    e.set_exchange_timeout(600000);  // under the sanitizers: several times the release's 13 s
    e.close_input();
    ensure_engine();
    reset_engine();
    hold_input();
    testing::internal::CaptureStdout();
    uint64_t expected = signature_nodes(SIGNATURE_DEPTH);
    testing::internal::GetCapturedStdout();

    Lines out = e.read_until_prefix("Nodes/second: ", 120000);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[out.size() - 2], "Nodes searched: " + std::to_string(expected));
    EXPECT_TRUE(std::regex_match(out.back(), std::regex("Nodes/second: [0-9]+"))) << out.back();
    uint64_t sum = 0;
    int positions = 0;
    static const std::regex row("nodes ([0-9]+) time [0-9]+");
    for (const std::string &line : out) {
        std::smatch match;
        if (std::regex_match(line, match, row)) {
            sum += std::stoull(match[1].str());
            positions++;
        }
    }
    EXPECT_EQ(positions, SIGNATURE_POSITIONS);
    EXPECT_EQ(sum, expected);
    EXPECT_EQ(e.wait_exit(), 0);
}

// Any other command line starts the engine as if it had none: it answers its input and ends
// with status 1 when the input ends.
TEST(Search, OtherArgumentsAreIgnored) {
    for (const Lines &args : { Lines{ "bench", "6" }, Lines{ "BENCH" }, Lines{ "--help" },
                               Lines{ "" } }) {
        SCOPED_TRACE(args[0] + " (" + std::to_string(args.size()) + " arguments)");
        ChildOptions options;
        options.argv = { QUENOX_BINARY };
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        EngineProcess e(options);
        EXPECT_EQ(e.command("perft 1").size(), 2u);
        e.close_input();
        EXPECT_EQ(e.wait_exit(), 1);
    }
}

TEST(Search, SelfPlayGame) {
    EngineProcess e;
    start_uci(e);
    EXPECT_EQ(e.command("ucinewgame"), Lines{});
    Lines moves;
    const int max_plies = 80;
    int clock = 1000;
    for (int p = 0; p < max_plies; p++) {
        e.send(position_command(moves));
        e.send("go wtime " + std::to_string(clock) + " btime " + std::to_string(clock));
        Reply r = check_search(e.read_until_prefix("bestmove"), START, moves);
        if (testing::Test::HasFailure()) return;
        if (r.best == "0000") {
            EXPECT_TRUE(legal_moves(START, moves).empty()) << "0000 with legal moves";
            break;
        }
        moves.push_back(r.best);
    }
    EXPECT_GE(moves.size(), 1u);
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}
