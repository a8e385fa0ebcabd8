// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of what a client reads off each search: lines that run on from the table
// when a position is searched again, node limits kept to the node, no answer before the first
// iteration is over, the moves of "searchmoves" kept however early the stop, and the
// fifty-move rule. Every line and move is judged with the engine's own generator, run in this
// process.
#include <algorithm>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine_process.h"
#include "info_line.h"
#include "legal_oracle.h"

using Lines = std::vector<std::string>;

namespace {

const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Sixty-two queens: a first iteration of a few hundred milliseconds with every root move, of
// many seconds with h2h3 alone.
const char *const QUEENS = "qqqqqqqk/qqqqqqqq/8/8/8/8/QQQQQQQQ/KQQQQQQQ w - - 0 1";

// What the tests read of one "info depth" line (info_line.h takes the line apart).
struct Info {
    int depth = 0, k = 0, score = 0;
    bool mate = false;
    uint64_t nodes = 0;
    Lines pv;
};

// A search's reply: its "info depth" lines and the "bestmove" line's moves. Every line must
// be legal from the position (fen, then moves).
struct Reply {
    std::vector<Info> infos;
    std::string best, ponder;
};

Reply read_reply(EngineProcess &e, const std::string &fen, const Lines &moves = {}) {
    Reply r;
    for (const std::string &l : e.read_until_prefix("bestmove")) {
        const Lines w = words_of(l);
        if (w[0] == "bestmove") {
            r.best = w.size() > 1 ? w[1] : "";
            if (w.size() > 3 && w[2] == "ponder") r.ponder = w[3];
            continue;
        }
        const InfoLine info = read_info(l);
        if (info.kind == InfoLine::CURRMOVE || info.kind == InfoLine::PROGRESS) continue;
        EXPECT_EQ(info.kind, InfoLine::REPORT) << l;
        if (info.kind != InfoLine::REPORT) continue;
        Info i;
        i.depth = info.depth;
        i.k = info.multipv;
        i.mate = info.mate;
        i.score = info.score;
        i.nodes = static_cast<uint64_t>(info.nodes);
        i.pv = info.pv;
        Lines path = moves;
        for (const std::string &m : i.pv) {
            const Lines legal = legal_moves(fen, path);
            EXPECT_NE(std::find(legal.begin(), legal.end(), m), legal.end()) << "not legal: " << l;
            path.push_back(m);
        }
        r.infos.push_back(i);
    }
    const Lines legal = legal_moves(fen, moves);
    EXPECT_NE(std::find(legal.begin(), legal.end(), r.best), legal.end()) << "bestmove " << r.best;
    return r;
}

std::string position_of(const std::string &fen, const Lines &moves) {
    std::string text = "position fen " + fen;
    if (!moves.empty()) text += " moves";
    for (const std::string &m : moves) text += " " + m;
    return text;
}

// The reply of a fresh engine to one search of fen.
Reply search_fresh(const std::string &fen, const std::string &go) {
    EngineProcess e;
    start_uci(e);
    e.command(position_of(fen, {}));
    e.send(go);
    return read_reply(e, fen);
}

}  // namespace

// A position searched a second time finds its first moves in the table, and the line the
// tree leaves ends at that first table hit. The reports and the ponder move carry the line
// on from the table: the second search reports as long a line as the first, each move legal,
// and "ponder" is its second move. The fault: "pv e2e4" and no ponder move at every depth.
TEST(Replies, LinesRunOnFromTheTableWhenSearchedAgain) {
    struct Case {
        const char *setup;
        Lines moves;
        const char *go;
        size_t lines;
    };
    const Case cases[] = {
        { "", {}, "go depth 9", 1 },
        { "", { "e2e4", "e7e5", "g1f3" }, "go depth 8", 1 },
        { "setoption name MultiPV value 3", {}, "go depth 7", 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.go);
        EngineProcess e;
        start_uci(e);
        if (*c.setup) e.command(c.setup);
        e.command(position_of(START, c.moves));
        e.send(c.go);
        const Reply first = read_reply(e, START, c.moves);
        e.send(c.go);
        const Reply again = read_reply(e, START, c.moves);
        ASSERT_GE(again.infos.size(), c.lines);
        for (size_t k = again.infos.size() - c.lines; k < again.infos.size(); k++) {
            const Info &i = again.infos[k];
            EXPECT_GE(i.pv.size(), 4u) << "line " << i.k << " collapsed";
            EXPECT_LE(i.pv.size(), static_cast<size_t>(i.depth));
        }
        const Info &last = again.infos[again.infos.size() - c.lines];
        ASSERT_GE(last.pv.size(), 2u);
        EXPECT_EQ(again.best, last.pv[0]);
        EXPECT_EQ(again.ponder, last.pv[1]) << "the ponder move is the line's second";
        EXPECT_FALSE(first.ponder.empty());
    }
}

// "go nodes N" on one thread searches exactly N nodes once the first iteration is over, and a
// limit within the first iteration answers with that iteration's move; on four threads the
// search ends within a share of 8,192 nodes a thread past N. The fault: both "go nodes 1" and
// "go nodes 1000" searched 8,192 nodes.
TEST(Replies, NodeLimitsAreKeptToTheNode) {
    EngineProcess e;
    start_uci(e);
    e.command("position startpos");
    e.send("go depth 1");
    const uint64_t first = read_reply(e, START).infos.back().nodes;
    for (uint64_t n : { 1000, 4321, 8192, 65537 }) {
        SCOPED_TRACE(n);
        e.send("go nodes " + std::to_string(n));
        const Reply r = read_reply(e, START);
        ASSERT_FALSE(r.infos.empty());
        EXPECT_EQ(r.infos.back().nodes, n);
    }
    e.send("go nodes 1");
    Reply r = read_reply(e, START);
    ASSERT_FALSE(r.infos.empty());
    EXPECT_EQ(r.infos.back().depth, 1);
    EXPECT_EQ(r.infos.back().nodes, first);
    ASSERT_FALSE(r.infos.back().pv.empty());
    EXPECT_EQ(r.best, r.infos.back().pv[0]) << "the answer is the searched move";

    e.command("setoption name Threads value 4");
    const uint64_t n = 200000;
    e.send("go nodes " + std::to_string(n));
    r = read_reply(e, START);
    ASSERT_FALSE(r.infos.empty());
    EXPECT_GE(r.infos.back().nodes, n);
    EXPECT_LT(r.infos.back().nodes, n + 4 * 8192);
}

// No limit but "stop" ends the first iteration, so no reply carries a score that no search
// returned. The fault: "score cp 0", an empty line and an unsearched "bestmove e1d1" after a
// node limit reached inside the first iteration; here "go nodes 5000" and "go movetime 1"
// answer the first iteration's move with its score.
TEST(Replies, EveryScoreIsOneASearchReturned) {
    struct Case {
        const char *fen, *go;
    };
    const Case cases[] = {
        { "5NnR/4k3/2ppb2q/2PP2b1/3np3/q1rN1NpB/4P3/Q3K3 w - - 2 38", "go nodes 5000" },
        { QUEENS, "go movetime 1" },
        { QUEENS, "go nodes 1" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.go);
        const Reply r = search_fresh(c.fen, c.go);
        ASSERT_FALSE(r.infos.empty());
        for (const Info &i : r.infos) EXPECT_FALSE(i.pv.empty()) << "a score without a line";
        EXPECT_EQ(r.best, r.infos.back().pv[0]);
    }
}

// A search stopped before it finished its first root move answers a move of "searchmoves",
// whatever the options and whatever stopped it: "stop", or a limit once the first iteration
// has run its cap of nodes (a single quiet move among sixty-two queens takes minutes). The
// fault: the first legal move, c2c3, outside the list.
TEST(Replies, AnEarlyStopAnswersAMoveOfTheList) {
    struct Case {
        Lines setup;
        const char *go;
        bool stop;  // "stop" after 100 ms
    };
    const Case cases[] = {
        { {}, "go infinite searchmoves h2h3 g2g3", true },
        { {}, "go nodes 1 searchmoves h2h3", false },
        { {}, "go movetime 1 searchmoves h2h3", false },
        { { "setoption name MultiPV value 3" }, "go infinite searchmoves h2h3 g2g3", true },
        { { "setoption name MultiPV value 3" }, "go nodes 1 searchmoves h2h3", false },
        { { "setoption name Threads value 4" }, "go infinite searchmoves h2h3 g2g3", true },
        { { "setoption name Threads value 4" }, "go nodes 1 searchmoves h2h3", false },
        { { "setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1400" },
          "go infinite searchmoves h2h3 g2g3", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.go) + (c.setup.empty() ? "" : ", " + c.setup[0]));
        EngineProcess e;
        start_uci(e);
        for (const std::string &line : c.setup) e.command(line);
        e.command(position_of(QUEENS, {}));
        e.send(c.go);
        if (c.stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            e.send("stop");
        }
        const Reply r = read_reply(e, QUEENS);
        EXPECT_TRUE(r.best == "h2h3" || r.best == "g2g3") << r.best;
        EXPECT_TRUE(r.ponder.empty());
        EXPECT_TRUE(r.infos.empty()) << "a line for a move no search finished";
    }
}

// The half-move clock of the position text counts, and a position whose count reaches 100 is
// a draw in the search and in every report, unless the move that reaches it mates; no line
// goes on past it. The fault: +595 for a rook up at a count of 99, where every move draws.
TEST(Replies, TheFiftyMoveRuleDrawsAtACountOf100) {
    struct Case {
        const char *fen, *go;
        bool draw;             // every line scores 0 and ends at the count
        const char *mate;      // or the mating move, scored as a mate in 1
    };
    const Case cases[] = {
        { "8/8/8/4k3/8/8/3K4/7R w - - 99 150", "go depth 6", true, nullptr },
        { "8/8/8/4k3/8/8/3K4/7R w - - 98 150", "go depth 8", true, nullptr },
        { "8/8/8/4k3/8/8/3K4/7R w - - 0 150", "go depth 6", false, nullptr },
        { "7k/8/6K1/8/8/8/8/R7 w - - 99 150", "go depth 4", false, "a1a8" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        const Reply r = search_fresh(c.fen, c.go);
        ASSERT_FALSE(r.infos.empty());
        const int clock = std::stoi(words_of(c.fen)[4]);
        for (const Info &i : r.infos) {
            if (c.draw) {
                EXPECT_FALSE(i.mate);
                EXPECT_EQ(i.score, 0);
                EXPECT_LE(static_cast<int>(i.pv.size()), 100 - clock) << "a line past the count";
            }
        }
        if (c.mate) {
            EXPECT_EQ(r.best, c.mate);
            EXPECT_TRUE(r.infos.back().mate);
            EXPECT_EQ(r.infos.back().score, 1);
        } else if (!c.draw) {
            EXPECT_GT(r.infos.back().score, 300) << "a rook up, with time to mate";
        }
    }
    // a clock longer than the game's history: the repetitions within the history still count,
    // and nothing before its first ply is read (the count shows in "board")
    EngineProcess e;
    start_uci(e);
    const std::string fen = "8/8/8/4k3/8/8/3K4/7R w - - 60 150";
    const Lines moves = { "d2c2", "e5e4", "c2d2", "e4e5", "d2c2" };
    e.command(position_of(fen, moves));
    const Lines shown = e.command("board");
    EXPECT_NE(std::find(shown.begin(), shown.end(), "fifty: 41"), shown.end());  // 65, hex
    e.send("go depth 6");
    read_reply(e, fen, moves);
}
