// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of the search on several threads ("setoption name Threads"): searches to a
// depth and on a clock answer legal moves with well-formed reports, "stop" ends a search of
// four threads as promptly as one of a single thread, the option's bounds and bad values, and
// no thread is left behind by a change of the option, by "quit" or by the end of the input
// during a search. The engine's threads are counted by the system (/proc). Every move the
// engine names is checked with the engine's own generator and legality test, run in this
// process.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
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
const char *const MIDDLEGAME = "r3k2r/2q1bppp/p1b1pn2/1p2P3/8/P1N2B2/1PP3PP/R1BQ1R1K b kq - 0 14";

// Checks the lines of one search of fen up to its "bestmove": every "info depth" line in its
// form with a legal line and a node count that never falls, the best move legal. Returns the
// best move.
std::string check_search(const Lines &lines, const std::string &fen) {
    if (lines.empty() || lines.back().compare(0, 9, "bestmove ") != 0) {
        ADD_FAILURE() << "no bestmove line";
        return "";
    }
    unsigned long long last_nodes = 0;
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        const std::string &l = lines[i];
        if (!is_report_line(l)) continue;
        const InfoLine info = read_info(l);
        if (info.kind != InfoLine::REPORT) {
            ADD_FAILURE() << "malformed info line: " << l;
            continue;
        }
        const unsigned long long n = static_cast<unsigned long long>(info.nodes);
        EXPECT_GE(n, last_nodes) << "the node count fell: " << l;
        last_nodes = n;
        EXPECT_TRUE(is_legal_line(fen, info.pv)) << l;
    }
    const Lines best = words_of(lines.back());
    if (best.size() < 2) return "";
    const Lines legal = legal_moves(fen);
    EXPECT_NE(std::find(legal.begin(), legal.end(), best[1]), legal.end()) << lines.back();
    return best[1];
}

// The threads of the engine's process, as the system counts them ("Threads:" of its status).
// With expected, read again for up to two seconds until it is that: a joined thread has
// ended, but the system may count it for a moment more while it is taken away.
int threads_of(const EngineProcess &e, int expected = -1) {
    int n = -1;
    for (int tries = 0; tries < 200; tries++) {
        std::ifstream status("/proc/" + std::to_string(e.pid()) + "/status");
        n = -1;
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, 8, "Threads:") == 0) n = std::stoi(line.substr(8));
        if (n < 0) ADD_FAILURE() << "no thread count for the engine";
        if (n < 0 || expected < 0 || n == expected) return n;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return n;
}

// Sets the option and waits until the engine has acted on it.
void set_threads(EngineProcess &e, int n) {
    EXPECT_EQ(e.command("setoption name Threads value " + std::to_string(n)), Lines{});
}

// The threads of the engine with one search thread, after a helper has been started and
// joined once: the thread sanitizer's runtime starts a thread of its own with the first one.
int threads_alone(EngineProcess &e) {
    set_threads(e, 2);
    set_threads(e, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the helper taken away
    return threads_of(e);
}

long long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The time from "stop" to "bestmove" in an infinite search that has reached its sixth
// iteration.
long long stop_delay(EngineProcess &e, const char *fen) {
    e.send(std::string("position fen ") + fen);
    e.send("go infinite");
    e.read_until_prefix("info depth 6 ");
    const long long sent = now_ms();
    e.send("stop");
    const Lines lines = e.read_until_prefix("bestmove");
    const long long delay = now_ms() - sent;
    check_search(lines, fen);
    return delay;
}

// The processor time the engine's process has used so far, in clock ticks (user and system
// time of every thread, fields 14 and 15 of its stat; the name in field 2 has no blank here).
long long cpu_ticks(const EngineProcess &e) {
    std::ifstream stat("/proc/" + std::to_string(e.pid()) + "/stat");
    std::string field;
    long long ticks = 0;
    for (int i = 1; i <= 15 && stat >> field; i++)
        if (i >= 14) ticks += std::stoll(field);
    return ticks;
}

}  // namespace

// Once the engine has answered, no thread of it searches on: over a second after the reply
// a process of four search threads uses next to no processor time. Each search ends without
// a limit that would have stopped the helpers by itself: a single reply in check on a clock
// ends the main thread's iterations early, and so does the mate that "go mate" asked for.
TEST(Threads, NoThreadSearchesAfterTheReply) {
    EngineProcess e;
    start_uci(e);
    set_threads(e, 4);
    const long long tick = sysconf(_SC_CLK_TCK);
    struct Case {
        const char *fen, *go;
    };
    const Case cases[] = {
        { "1r3k1r/pbp1p2p/1p1p4/1N4NB/QP6/4Pn1P/PP2PP2/1R2BKqR w - - 2 23", "go wtime 60000 btime 60000" },
        { "6k1/5ppp/8/8/8/8/1Q3PPP/1R4K1 w - - 0 1", "go mate 1" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.go);
        e.send(std::string("position fen ") + c.fen);
        e.send(c.go);
        check_search(e.read_until_prefix("bestmove"), c.fen);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the helpers unwound
        const long long before = cpu_ticks(e);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_LT(cpu_ticks(e) - before, tick / 5) << "processor time used after the reply";
    }
}

TEST(Threads, DepthAndClockedSearchesOnFourThreads) {
    EngineProcess e;
    start_uci(e);
    const int base = threads_alone(e);
    set_threads(e, 4);
    e.send(std::string("position fen ") + MIDDLEGAME);
    e.send("go depth 10");
    const Lines lines = e.read_until_prefix("bestmove");
    check_search(lines, MIDDLEGAME);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &l) {
        return l.compare(0, 13, "info depth 10") == 0;
    })) << "the search reached its depth";
    // a clock of two seconds: a budget of 50 ms, answered well within the margin
    e.send("position startpos moves e2e4");
    const long long sent = now_ms();
    e.send("go wtime 2000 btime 2000");
    const std::string best = check_search(e.read_until_prefix("bestmove"),
                                          "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_LT(now_ms() - sent, 1000) << "a clocked reply on four threads";
    EXPECT_FALSE(best.empty());
    EXPECT_EQ(threads_of(e, base + 3), base + 3) << "the main thread and three helpers";
}

// "stop" is read by the main thread at its periodic check, as with one thread, and the
// helpers stop at their next node: the reply comes as promptly with four threads.
TEST(Threads, StopEndsAFourThreadSearchAsPromptlyAsOne) {
    EngineProcess e;
    start_uci(e);
    const long long single = stop_delay(e, MIDDLEGAME);
    set_threads(e, 4);
    const long long four = stop_delay(e, MIDDLEGAME);
    EXPECT_LT(single, 1000);
    EXPECT_LT(four, single + 250) << "one thread " << single << " ms, four " << four << " ms";
    // pondering on four threads ends the same way
    e.send("position startpos");
    e.send("go ponder wtime 60000 btime 60000");
    e.read_until_prefix("info depth 5 ");
    e.send("ponderhit");
    e.send("stop");
    check_search(e.read_until_prefix("bestmove"), START);
}

// Each change of the option replaces the helpers, so the process holds exactly the threads
// asked for, between searches too; during a search the option is refused like any other
// command, and "Clear Hash" and a new table wait for the helpers between searches.
TEST(Threads, ChangingThreadsLeavesNoThreadBehind) {
    EngineProcess e;
    start_uci(e);
    const int base = threads_alone(e);
    for (int n : { 4, 2, 6, 1, 3 }) {
        SCOPED_TRACE(n);
        set_threads(e, n);
        EXPECT_EQ(threads_of(e, base + n - 1), base + n - 1);
        e.send("go depth 7");
        check_search(e.read_until_prefix("bestmove"), START);
        EXPECT_EQ(threads_of(e, base + n - 1), base + n - 1) << "the helpers wait between searches";
        EXPECT_EQ(e.command("setoption name Clear Hash"), Lines{});
        // right after a reply, while the helpers may still unwind: a new table
        e.send("go depth 6");
        check_search(e.read_until_prefix("bestmove"), START);
        EXPECT_EQ(e.command("setoption name Hash value 8"), Lines{ "setting hash size to 8" });
    }
    e.send("go infinite");
    e.read_until_prefix("info depth 4 ");
    e.send("setoption name Threads value 1");
    EXPECT_EQ(e.read_until_prefix("Unexpected command").back(),
              "Unexpected command: setoption name Threads value 1");
    e.send("stop");
    check_search(e.read_until_prefix("bestmove"), START);
    EXPECT_EQ(threads_of(e, base + 2), base + 2) << "still three threads";
    set_threads(e, 1);
    EXPECT_EQ(threads_of(e, base), base);
}

TEST(Threads, OptionBoundsAndBadValues) {
    EngineProcess e;
    start_uci(e);
    const int base = threads_alone(e);
    struct Case {
        const char *line;
        Lines reply;
        int threads;  // the engine's threads afterwards, beyond the main one
    };
    const Case cases[] = {
        { "setoption name Threads value 3", {}, 2 },
        { "setoption name Threads value 0", {}, 0 },
        { "setoption name THREADS VALUE 2", {}, 1 },
        { "setoption name Threads value -4", {}, 0 },
        { "setoption name Threads value 99999999999999999999", {}, 255 },
        { "setoption name Threads value 256", {}, 255 },
        { "setoption name Threads value many",
          { "Threads takes a number of search threads, 1 to 256: Threads value many" }, 255 },
        { "setoption name Threads",
          { "Threads takes a number of search threads, 1 to 256: Threads" }, 255 },
        { "setoption name Threads value 1", {}, 0 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(e.command(c.line), c.reply) << c.line;
        EXPECT_EQ(threads_of(e, base + c.threads), base + c.threads) << c.line;
    }
}

// "quit" and the end of the input during a search on four threads end the process at once,
// with the statuses of a single thread's search.
TEST(Threads, QuitAndEndOfInputDuringASearchEndTheProcess) {
    {
        EngineProcess e;
        start_uci(e);
        set_threads(e, 4);
        e.send("go infinite");
        e.read_until_prefix("info depth 4 ");
        e.send("quit");
        EXPECT_EQ(e.read_until_prefix("Quitting").back(), "Quitting during think, bye");
        EXPECT_EQ(e.wait_exit(2000), 0);
    }
    {
        EngineProcess e;
        start_uci(e);
        set_threads(e, 4);
        e.send("go infinite");
        e.read_until_prefix("info depth 4 ");
        e.close_input();
        EXPECT_EQ(e.wait_exit(2000), 1);
    }
}

// The analysis features on several threads: the helpers search the main thread's root (all
// of it, or the moves "go searchmoves" names) and the main thread reports its lines, so
// MultiPV gives distinct lines with line 1 the answer, searchmoves holds, and "go mate" stops
// at the mate. A limited strength searches on the main thread alone: its move is the one a
// single thread plays.
TEST(Threads, AnalysisFeaturesOnSeveralThreads) {
    EngineProcess e, single;
    start_uci(e);
    start_uci(single);
    set_threads(e, 3);

    // "info depth 8 seldepth S multipv K score ... pv m1 ...": each rank's first move at depth 8
    e.command("setoption name MultiPV value 3");
    e.send(std::string("position fen ") + MIDDLEGAME);
    e.send("go depth 8");
    const Lines lines = e.read_until_prefix("bestmove");
    std::string first[4];
    for (const std::string &l : lines) {
        const InfoLine info = read_info(l);
        if (info.kind != InfoLine::REPORT || info.depth != 8 || info.multipv == 0) continue;
        const int k = info.multipv;
        ASSERT_TRUE(k >= 1 && k <= 3) << l;
        ASSERT_FALSE(info.pv.empty()) << l;
        EXPECT_TRUE(is_legal_line(MIDDLEGAME, info.pv)) << l;
        first[k] = info.pv[0];
    }
    EXPECT_FALSE(first[1].empty() || first[2].empty() || first[3].empty());
    EXPECT_TRUE(first[1] != first[2] && first[1] != first[3] && first[2] != first[3]);
    const Lines answer = words_of(lines.back());
    ASSERT_GE(answer.size(), 2u);
    EXPECT_EQ(answer[1], first[1]) << lines.back();
    e.command("setoption name MultiPV value 1");

    e.send("position startpos");
    e.send("go depth 8 searchmoves a2a3 h2h3");
    const Lines restricted = e.read_until_prefix("bestmove");
    const std::string best = check_search(restricted, START);
    EXPECT_TRUE(best == "a2a3" || best == "h2h3") << best;
    for (const std::string &l : restricted) {
        const InfoLine info = read_info(l);
        if (info.kind == InfoLine::REPORT && !info.pv.empty()) {
            EXPECT_TRUE(info.pv[0] == "a2a3" || info.pv[0] == "h2h3") << l;
        }
    }

    const char *mate_in_two = "2k5/8/1K6/8/8/8/8/3R4 w - - 0 1";
    e.send(std::string("position fen ") + mate_in_two);
    e.send("go mate 2");
    const Lines mate = e.read_until_prefix("bestmove");
    EXPECT_EQ(check_search(mate, mate_in_two), "d1d6");
    ASSERT_GE(mate.size(), 2u);
    EXPECT_NE(mate[mate.size() - 2].find(" score mate 2 "), std::string::npos) << mate[mate.size() - 2];

    for (EngineProcess *p : { &e, &single }) {
        p->command("setoption name UCI_LimitStrength value true");
        p->command("setoption name UCI_Elo value 1300");
    }
    const char *opening = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    for (EngineProcess *p : { &e, &single }) p->send(std::string("position fen ") + opening);
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        for (EngineProcess *p : { &e, &single }) p->send("go depth 30");
        const std::string weak = check_search(e.read_until_prefix("bestmove"), opening);
        EXPECT_EQ(weak, check_search(single.read_until_prefix("bestmove"), opening));
    }
}
