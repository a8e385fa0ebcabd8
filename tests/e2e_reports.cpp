// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of what front ends display from the UCI reports: every field of every
// "info" line well formed and consistent (selective depth, speed, table use, bounds), the
// progress line's time and its pace, the current move from the first second on, the win,
// draw and loss chances, the large tables of "Hash", and "help" at the console. Moves are
// checked with the engine's own generator, run in this process.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_process.h"
#include "info_line.h"
#include "legal_oracle.h"

using Lines = std::vector<std::string>;

namespace {

const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Black wins: the scores jump from one iteration to the next, and the aspiration windows fail
// both ways on the way to the mate.
const char *const WINDOWS_FAIL = "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1";
const char *const MIDDLEGAME = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";

long long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One line as it arrived, taken apart, with the moment it was read.
struct Arrived {
    std::string text;
    InfoLine info;
    long long at;  // ms after "go" was sent
};

// Sends go and reads up to "bestmove" (sending "stop" after stop_after ms when that is not
// 0), timing each line. Fails on an "info" line of no known form.
std::vector<Arrived> run_search(EngineProcess &e, const std::string &fen, const std::string &go,
                                int stop_after = 0) {
    e.send("position fen " + fen);
    const long long start = now_ms();
    e.send(go);
    std::vector<Arrived> out;
    bool stopped = stop_after == 0;
    for (std::string l; e.read_line(l, stopped ? REPLY_TIMEOUT_MS : 50) || !stopped;) {
        const long long at = now_ms() - start;
        if (!stopped && at >= stop_after) {
            e.send("stop");
            stopped = true;
        }
        if (l.empty()) continue;
        out.push_back({ l, read_info(l), at });
        if (l.compare(0, 5, "info ") == 0) {
            EXPECT_NE(out.back().info.kind, InfoLine::NOT_INFO) << "no known form: " << l;
        }
        l.clear();
        if (out.back().text.compare(0, 9, "bestmove ") == 0) break;
    }
    EXPECT_FALSE(out.empty() || out.back().text.compare(0, 9, "bestmove ") != 0) << "no bestmove";
    return out;
}

// The checks every line with a score passes: the selective depth at least the depth, the
// speed the nodes over the time (the division first), the table's use within 0 .. 1000, a
// line that follows from the position, the chances (when shown) summing to 1,000; no line
// repeats the one before it at its rank (time and speed aside), and within a search the
// node count never falls.
void check_lines(const std::vector<Arrived> &lines, const std::string &fen, bool wdl) {
    std::vector<const InfoLine *> last_at_rank(65, nullptr);
    int64_t nodes = 0;
    for (const Arrived &a : lines) {
        const InfoLine &i = a.info;
        if (i.kind == InfoLine::PROGRESS) {
            EXPECT_EQ(i.nps, i.nodes / std::max<int64_t>(i.time, 1) * 1000) << a.text;
            EXPECT_TRUE(i.hashfull >= 0 && i.hashfull <= 1000) << a.text;
            EXPECT_GE(i.nodes, nodes) << a.text;
            nodes = i.nodes;
        }
        if (i.kind != InfoLine::REPORT) continue;
        SCOPED_TRACE(a.text);
        EXPECT_GE(i.seldepth, i.depth);
        EXPECT_EQ(i.nps, i.nodes / std::max<int64_t>(i.time, 1) * 1000);
        EXPECT_TRUE(i.hashfull >= 0 && i.hashfull <= 1000);
        EXPECT_TRUE(is_legal_line(fen, i.pv));
        EXPECT_EQ(i.has_wdl, wdl);
        if (i.has_wdl) {
            EXPECT_EQ(i.wdl[0] + i.wdl[1] + i.wdl[2], 1000);
        }
        EXPECT_GE(i.nodes, nodes);
        nodes = i.nodes;
        ASSERT_LE(i.multipv, 64);
        const InfoLine *before = last_at_rank[static_cast<size_t>(i.multipv)];
        if (before) {
            EXPECT_FALSE(before->depth == i.depth && before->score == i.score &&
                         before->bound == i.bound && before->nodes == i.nodes && before->pv == i.pv)
                << "the line before repeated";
        }
        last_at_rank[static_cast<size_t>(i.multipv)] = &i;
    }
}

std::vector<const InfoLine *> report_lines(const std::vector<Arrived> &lines) {
    std::vector<const InfoLine *> out;
    for (const Arrived &a : lines)
        if (a.info.kind == InfoLine::REPORT) out.push_back(&a.info);
    return out;
}

}  // namespace

// The fields of the lines of short searches, with one line and with several: well formed and
// consistent; the searches end before a second, so no current move is reported. A bound
// marks only a failed window's line: the same depth is searched again and (from the third
// iteration on, which report their lines) its last line is exact, and so is the closing line
// of the search.
TEST(Reports, FieldsOfEveryLineAndBoundsOnlyOnFailedWindows) {
    struct Case {
        const char *fen, *go;
        int multipv;
        bool expect_bounds;
    };
    const Case cases[] = {
        { START, "go depth 8", 1, false },
        { WINDOWS_FAIL, "go depth 8", 1, true },
        { MIDDLEGAME, "go depth 7", 3, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.go + std::string(" ") + c.fen);
        EngineProcess e;
        start_uci(e);
        e.command("setoption name MultiPV value " + std::to_string(c.multipv));
        const std::vector<Arrived> lines = run_search(e, c.fen, c.go);
        check_lines(lines, c.fen, false);
        for (const Arrived &a : lines) EXPECT_NE(a.info.kind, InfoLine::CURRMOVE) << a.text;
        const std::vector<const InfoLine *> reports = report_lines(lines);
        ASSERT_FALSE(reports.empty());
        int bounds = 0;
        for (size_t r = 0; r < reports.size(); r++) {
            if (reports[r]->bound.empty()) continue;
            bounds++;
            ASSERT_LT(r + 1, reports.size()) << "a bound closes the search";
            if (reports[r]->depth < 3) continue;  // the first two iterations report no line
            EXPECT_EQ(reports[r + 1]->depth, reports[r]->depth) << "the depth is searched again";
            size_t end = r + 1;
            while (end + 1 < reports.size() && reports[end + 1]->depth == reports[r]->depth) end++;
            EXPECT_EQ(reports[end]->bound, "") << "the depth ends on an exact score";
        }
        EXPECT_EQ(bounds > 0, c.expect_bounds);
        EXPECT_EQ(reports.back()->bound, "");
    }
}

// A search of several seconds: the progress line every second once the search has run one
// (its time the engine's clock, close to ours), the table filling, and from the first second
// on each root move as it is searched, legal, numbered within the moves there are, at the
// depth of the lines around it.
TEST(Reports, ProgressTimeAndPaceHashfullAndCurrentMoveInALongSearch) {
    EngineProcess e;
    start_uci(e);
    const std::vector<Arrived> lines = run_search(e, MIDDLEGAME, "go infinite", 3500);
    check_lines(lines, MIDDLEGAME, false);
    const Lines legal = legal_moves(MIDDLEGAME, {});
    std::vector<const Arrived *> progress;
    int current = 0, depth = 0;
    for (const Arrived &a : lines) {
        if (a.info.kind == InfoLine::REPORT) depth = a.info.depth;
        if (a.info.kind == InfoLine::PROGRESS) progress.push_back(&a);
        if (a.info.kind != InfoLine::CURRMOVE) continue;
        SCOPED_TRACE(a.text);
        current++;
        EXPECT_GE(a.at, 950) << "no current move before the first second";
        EXPECT_NE(std::find(legal.begin(), legal.end(), a.info.currmove), legal.end());
        EXPECT_GE(a.info.currmovenumber, 1);
        EXPECT_LE(a.info.currmovenumber, static_cast<int>(legal.size()));
        EXPECT_GE(a.info.depth, depth) << "the iteration under way";
    }
    EXPECT_GT(current, 0) << "no current move in three seconds";
    ASSERT_GE(progress.size(), 3u);
    for (size_t p = 0; p < progress.size(); p++) {
        SCOPED_TRACE(progress[p]->text);
        EXPECT_LE(progress[p]->info.time, progress[p]->at + 50) << "the time is the search's";
        EXPECT_GE(progress[p]->info.time, progress[p]->at - 500);
        if (p > 0) {
            const int64_t gap = progress[p]->info.time - progress[p - 1]->info.time;
            EXPECT_GE(gap, 1000);
            EXPECT_LE(gap, 1300) << "a second between the progress lines";
        }
    }
    EXPECT_GE(progress.back()->info.time, 2900) << "the lines went on to the stop";
    EXPECT_GT(progress.back()->info.hashfull, progress.front()->info.hashfull) << "the table fills";
}

// UCI_ShowWDL: each line carries the chances, summing to 1,000; a mate found is a certain
// result for either side; the side ahead is the likelier to win. Off, no line has them.
TEST(Reports, WinDrawLossChances) {
    struct Case {
        const char *fen, *go, *last;  // the closing line's score and chances
    };
    const Case cases[] = {
        { "2k5/8/1K6/8/8/8/8/3R4 w - - 0 1", "go depth 6", " score mate 2 wdl 1000 0 0 " },
        { "7k/8/6K1/8/8/8/8/R7 b - - 0 1", "go depth 4", " score mate -1 wdl 0 0 1000 " },
        { "3q2k1/5pp1/7p/8/8/8/5PPP/3R2K1 w - - 0 1", "go depth 6", nullptr },
    };
    EngineProcess e;
    start_uci(e);
    EXPECT_EQ(e.command("setoption name UCI_ShowWDL value true"), Lines{});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        const std::vector<Arrived> lines = run_search(e, c.fen, c.go);
        check_lines(lines, c.fen, true);
        const std::vector<const InfoLine *> reports = report_lines(lines);
        ASSERT_FALSE(reports.empty());
        std::string closing;
        for (const Arrived &a : lines)
            if (a.info.kind == InfoLine::REPORT) closing = a.text;
        if (c.last) {
            EXPECT_NE(closing.find(c.last), std::string::npos) << closing;
        } else {
            EXPECT_GT(reports.back()->wdl[0], 900) << "a queen up: " << closing;
        }
    }
    EXPECT_EQ(e.command("setoption name UCI_ShowWDL value false"), Lines{});
    check_lines(run_search(e, START, "go depth 5"), START, false);
}

// Hash 1,024 (and more) is what users of large machines set: the table is taken and searched
// with. A size beyond the machine is in the robustness tests.
TEST(Reports, LargeHashTable) {
    EngineProcess e;
    start_uci(e);
    EXPECT_EQ(e.command("setoption name Hash value 1024"), Lines{ "setting hash size to 1024" });
    const std::vector<Arrived> lines = run_search(e, MIDDLEGAME, "go depth 9");
    check_lines(lines, MIDDLEGAME, false);
    EXPECT_EQ(report_lines(lines).back()->depth, 9);
    EXPECT_EQ(e.command("setoption name Hash value 4"), Lines{ "setting hash size to 4" });
}

// "help" and "?" at the console: the commands, one a line, and where the manual is; the other
// replies stay as they were ("helpme" is no command, and is tried as a move).
TEST(Reports, HelpAtTheConsole) {
    EngineProcess e;
    for (const char *word : { "help", "?", "HELP" }) {
        SCOPED_TRACE(word);
        const Lines reply = e.command(word);
        ASSERT_GE(reply.size(), 10u);
        EXPECT_NE(reply[0].find("man quenox"), std::string::npos) << reply[0];
        for (const char *command : { "uci", "position", "go ", "setboard", "undo", "perft", "bench", "quit" }) {
            int found = 0;
            for (const std::string &l : reply) found += l.find(command) != std::string::npos;
            EXPECT_GT(found, 0) << command;
        }
    }
    EXPECT_EQ(e.command("helpme"), Lines{ "illegal command: helpme" });
    EXPECT_EQ(e.command("e2e4"), Lines{});
    EXPECT_EQ(e.command("uci").back(), "uciok");
    EXPECT_EQ(e.command("help").size(), e.command("?").size()) << "in UCI mode too";
}

// A limited strength with several lines asked reports the lines the level searched, ranked,
// the one it plays among them, and answers with that line's move and its reply; with one
// line asked it reports the line it plays.
TEST(Reports, StrengthLevelsShowTheirLines) {
    EngineProcess e;
    start_uci(e);
    e.command("setoption name UCI_LimitStrength value true");
    e.command("setoption name UCI_Elo value 1200");
    for (int asked : { 3, 1 }) {
        SCOPED_TRACE(asked);
        e.command("setoption name MultiPV value " + std::to_string(asked));
        const std::vector<Arrived> lines = run_search(e, MIDDLEGAME, "go depth 30");
        check_lines(lines, MIDDLEGAME, false);
        const std::vector<const InfoLine *> reports = report_lines(lines);
        ASSERT_FALSE(reports.empty());
        std::istringstream reply(lines.back().text);
        std::string word, best, ponder_word, ponder;
        reply >> word >> best >> ponder_word >> ponder;
        const InfoLine *played = nullptr;
        for (size_t r = 0; r < reports.size(); r++) {
            EXPECT_EQ(reports[r]->multipv, asked > 1 ? static_cast<int>(r) + 1 : 0);
            if (!reports[r]->pv.empty() && reports[r]->pv[0] == best) played = reports[r];
        }
        if (asked > 1) {
            EXPECT_GE(reports.size(), 2u) << "the level's lines";
        } else {
            EXPECT_EQ(reports.size(), 1u);
        }
        ASSERT_NE(played, nullptr) << "the move played is not among the lines: " << best;
        if (played->pv.size() > 1) {
            EXPECT_EQ(ponder_word, "ponder");
            EXPECT_EQ(ponder, played->pv[1]);
        }
    }
}

// python-chess, the client library of scripts and bots, reads every field of the reports
// (tools/client_reports.py lists its checks), takes Hash 1,024 and UCI_ShowWDL. Skipped
// when python3 cannot import it (PYTHONPATH may name where it lies).
TEST(Reports, PythonChessReadsTheReports) {
    const char *python = "/usr/bin/python3";
    if (access(python, X_OK) != 0) GTEST_SKIP() << "no python3";
    {
        ChildOptions probe;
        probe.argv = { python, "-c", "import chess.engine; print('ok')" };
        probe.banner_lines = 0;
        EngineProcess p(probe);
        std::string line;
        const bool ok = p.read_line(line, 10000) && line == "ok";
        p.wait_exit();
        if (!ok) GTEST_SKIP() << "python-chess is not importable: no client check";
    }
    ChildOptions options;
    options.argv = { python, std::string(QUENOX_SOURCE_DIR) + "/tools/client_reports.py", QUENOX_BINARY };
    options.banner_lines = 0;
    EngineProcess client(options);
    Lines failures;
    for (std::string l; client.read_line(l, 30000);) failures.push_back(l);
    EXPECT_EQ(failures, Lines{});
    EXPECT_EQ(client.wait_exit(), 0);
}
