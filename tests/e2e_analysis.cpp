// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of the analysis and play features beyond the specified dialogue: several
// lines at once ("MultiPV"), a search restricted to given moves ("go searchmoves"), a search
// for a mate ("go mate N"), and play at a limited strength ("UCI_LimitStrength", "UCI_Elo",
// "Strength Seed"), with every option's bounds and bad values. Every move the engine names is
// checked for legality with the engine's own generator, run in this process.
#include <algorithm>
#include <chrono>
#include <set>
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
// White to move wins the queen on d8 with the rook (the queen is undefended, the king has h7);
// nothing else comes close.
const char *const QUEEN_TAKEN = "3q2k1/5pp1/7p/8/8/8/5PPP/3R2K1 w - - 0 1";
// White mates in two: 1.Rd6 (the king has b8 only) 2.Rd8 mate, and in no fewer.
const char *const MATE_IN_TWO = "2k5/8/1K6/8/8/8/8/3R4 w - - 0 1";
// QUEEN_TAKEN with the pawn on f2 pinned to the king by the bishop on a7: f2f3 and f2f4 are
// moves of the pawn's but not legal ones; d1d8 still wins the queen.
const char *const PINNED_PAWN = "3q2k1/b4pp1/7p/8/8/8/5PPP/3R2K1 w - - 0 1";
// White queens on a8 with check; the underpromotions are legal moves too.
const char *const PROMOTION = "7k/P7/8/8/8/8/8/K7 w - - 0 1";

// One "info depth" line with a score taken apart (info_line.h; k is 0 without the multipv
// field). Fails the test on any other form, or on a line that does not follow.
struct Info {
    int depth = 0, k = 0, score = 0;
    bool mate = false;
    Lines pv;
};

Info read_info(const std::string &line, const std::string &fen) {
    Info info;
    const InfoLine r = ::read_info(line);
    if (r.kind != InfoLine::REPORT) {
        ADD_FAILURE() << "not an info line of the known form: " << line;
        return info;
    }
    info.depth = r.depth;
    info.k = r.multipv;
    info.mate = r.mate;
    info.score = r.score;
    info.pv = r.pv;
    EXPECT_TRUE(is_legal_line(fen, info.pv)) << "a line that does not follow: " << line;
    return info;
}

// A comparable value of a reported score: mates beyond every centipawn score, sooner mates
// higher, being mated below.
int rank_of(const Info &i) {
    if (!i.mate) return i.score;
    return i.score > 0 ? 100000 - i.score : -100000 - i.score;
}

// The lines of one search up to "bestmove": its "info depth" lines, read and checked, and the
// move it answers.
struct Search {
    std::vector<Info> infos;
    std::string best;
};

Search run_search(EngineProcess &e, const std::string &fen, const std::string &go) {
    e.send("position fen " + fen);
    e.send(go);
    Search s;
    for (const std::string &l : e.read_until_prefix("bestmove")) {
        if (is_report_line(l)) s.infos.push_back(read_info(l, fen));
        if (l.compare(0, 9, "bestmove ") == 0) {
            Lines w = words_of(l);
            if (w.size() >= 2) s.best = w[1];
        }
    }
    Lines legal = legal_moves(fen, {});
    EXPECT_NE(std::find(legal.begin(), legal.end(), s.best), legal.end()) << "bestmove " << s.best;
    return s;
}

long long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// MultiPV 3: after every iteration, lines 1, 2 and 3 with three distinct first moves, each
// line legal and the scores in order; "bestmove" is line 1's move. Where one move is clearly
// best it is line 1, far above the others. The number of lines is capped by the legal moves.
TEST(Analysis, MultiPvReportsDistinctLinesInScoreOrder) {
    struct Case {
        const char *fen;
        int lines, expected;  // asked, reported
        const char *best;     // line 1's move, or null when any
    };
    const Case cases[] = {
        { START, 3, 3, nullptr },
        { QUEEN_TAKEN, 3, 3, "d1d8" },
        { "7k/8/8/8/8/8/6PP/7K w - - 0 1", 7, 5, nullptr },  // five legal moves
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        EngineProcess e;
        start_uci(e);
        EXPECT_EQ(e.command("setoption name MultiPV value " + std::to_string(c.lines)), Lines{});
        Search s = run_search(e, c.fen, "go depth 6");
        ASSERT_GE(s.infos.size(), static_cast<size_t>(c.expected));
        // the reports come in groups of one iteration, line 1 first
        std::vector<std::vector<Info>> groups;
        for (const Info &i : s.infos) {
            if (i.k == 1) groups.emplace_back();
            ASSERT_FALSE(groups.empty()) << "a report before line 1";
            groups.back().push_back(i);
        }
        for (const std::vector<Info> &g : groups) {
            ASSERT_EQ(g.size(), static_cast<size_t>(c.expected)) << "depth " << g[0].depth;
            std::set<std::string> first;
            for (size_t r = 0; r < g.size(); r++) {
                EXPECT_EQ(g[r].k, static_cast<int>(r) + 1);
                EXPECT_EQ(g[r].depth, g[0].depth);
                ASSERT_FALSE(g[r].pv.empty()) << "depth " << g[0].depth << " line " << r + 1;
                first.insert(g[r].pv[0]);
                if (r > 0) {
                    EXPECT_LE(rank_of(g[r]), rank_of(g[r - 1])) << "depth " << g[0].depth;
                }
            }
            EXPECT_EQ(first.size(), g.size()) << "depth " << g[0].depth << ": first moves repeat";
        }
        EXPECT_EQ(groups.back()[0].depth, 6);
        EXPECT_EQ(s.best, groups.back()[0].pv[0]);
        if (c.best) {
            EXPECT_EQ(s.best, c.best);
            EXPECT_GT(groups.back()[0].score, groups.back()[1].score + 500);
        }
    }
}

// Back at MultiPV 1 the search is the specified one again: the same lines as a fresh engine's
// (time aside), with no "multipv" field; and the console's display shows each line.
TEST(Analysis, MultiPvOneIsTheSpecifiedSearchAndTheConsoleShowsTheLines) {
    auto without_time = [](const Lines &all) {
        Lines lines;  // the progress and current-move lines go out by the clock: not comparable
        for (const std::string &l : all)
            if (l.compare(0, 11, "info nodes ") != 0 && l.find(" currmove ") == std::string::npos)
                lines.push_back(l);
        for (std::string &l : lines) {  // the time and the speed it gives
            Lines w = words_of(l);
            std::string kept;
            for (size_t i = 0; i < w.size(); i++) {
                if ((w[i] == "time" || w[i] == "nps") && w[1] == "depth") i++;
                else kept += w[i] + " ";
            }
            l = kept;
        }
        return lines;
    };
    EngineProcess fresh, used;
    start_uci(fresh);
    start_uci(used);
    fresh.send("go depth 7");
    const Lines want = without_time(fresh.read_until_prefix("bestmove"));
    used.command("setoption name MultiPV value 4");
    used.command("setoption name MultiPV value 1");
    used.send("go depth 7");
    const Lines got = without_time(used.read_until_prefix("bestmove"));
    EXPECT_EQ(got, want);
    for (const std::string &l : got) EXPECT_EQ(l.find("multipv"), std::string::npos) << l;

    // the console: "think" rows of each line, numbered
    EngineProcess c;
    c.command("setoption name MultiPV value 2");
    c.send("setboard " + std::string(QUEEN_TAKEN));
    c.send("think 1");
    const Lines rows = c.read_until_prefix("max hist:");
    int first = 0, second = 0;
    for (const std::string &l : rows) {
        first += l.find("    1: d1d8 ") != std::string::npos;
        second += l.find("    2: ") != std::string::npos;
    }
    EXPECT_GT(first, 0);
    EXPECT_EQ(first, second);
}

// searchmoves: the root searches only the moves named, whatever is better; moves that are not
// legal are ignored (a pinned piece's moves too), and a list with no legal move counts as no
// list. A promotion is named with its piece. It works with MultiPV, with pondering and with the
// other limits.
TEST(Analysis, SearchMovesRestrictsTheRoot) {
    struct Case {
        const char *fen, *go;
        const char *best;             // the answer, or null: any move of allowed
        std::vector<std::string> allowed;  // every line's first move is one of these (none: any)
    };
    const Case cases[] = {
        { QUEEN_TAKEN, "go depth 5 searchmoves h2h3", "h2h3", { "h2h3" } },
        { QUEEN_TAKEN, "go searchmoves g2g3 e2e4 h2h4 depth 5", nullptr, { "g2g3", "h2h4" } },
        { QUEEN_TAKEN, "go depth 5 searchmoves e2e4 zz9 a1a8", "d1d8", {} },  // none is legal
        { PINNED_PAWN, "go depth 5 searchmoves f2f3 f2f4", "d1d8", {} },      // the pawn is pinned
        { PROMOTION, "go depth 5 searchmoves a7a8n", "a7a8n", { "a7a8n" } },
        { PROMOTION, "go depth 5 searchmoves a7a8b a7a8r", nullptr, { "a7a8b", "a7a8r" } },
        { QUEEN_TAKEN, "go nodes 20000 searchmoves h2h3", "h2h3", { "h2h3" } },
        { START, "go movetime 200 searchmoves b1a3", "b1a3", { "b1a3" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.go);
        EngineProcess e;
        start_uci(e);
        Search s = run_search(e, c.fen, c.go);
        if (c.best) {
            EXPECT_EQ(s.best, c.best);
        }
        const std::vector<std::string> &a = c.allowed;
        if (a.empty()) continue;
        EXPECT_NE(std::find(a.begin(), a.end(), s.best), a.end()) << s.best;
        for (const Info &i : s.infos) {
            if (i.pv.empty()) continue;
            EXPECT_NE(std::find(a.begin(), a.end(), i.pv[0]), a.end()) << i.pv[0];
        }
    }

    // with MultiPV: the lines are the moves named, no more
    EngineProcess e;
    start_uci(e);
    e.command("setoption name MultiPV value 3");
    Search s = run_search(e, START, "go depth 4 searchmoves a2a3 h2h3");
    ASSERT_GE(s.infos.size(), 2u);
    std::set<std::string> first;
    for (const Info &i : s.infos) first.insert(i.pv.empty() ? "" : i.pv[0]);
    EXPECT_EQ(first, (std::set<std::string>{ "a2a3", "h2h3" }));
    for (const Info &i : s.infos) EXPECT_LE(i.k, 2);

    // pondering: the restriction holds through "ponderhit"
    EngineProcess p;
    start_uci(p);
    p.send(std::string("position fen ") + QUEEN_TAKEN);
    p.send("go ponder wtime 2000 btime 2000 searchmoves g2g4");
    p.read_for(100);
    p.send("ponderhit");
    const Lines lines = p.read_until_prefix("bestmove");
    EXPECT_EQ(words_of(lines.back())[1], "g2g4");
}

// "go mate N": a mate in two found answers at once with the mating move and "score mate 2";
// without another limit the search needs no clock (a bare "go" of the kept clock would stop
// at its first check), with several lines too; "go mate 1" does not stop a search whose mate
// is two moves away, and another limit of the same "go" still ends it.
TEST(Analysis, GoMateStopsOnceTheMateIsProved) {
    EngineProcess e;
    start_uci(e);
    const long long started = now_ms();
    Search s = run_search(e, MATE_IN_TWO, "go mate 2");
    EXPECT_LT(now_ms() - started, 5000);
    EXPECT_EQ(s.best, "d1d6");
    ASSERT_FALSE(s.infos.empty());
    EXPECT_TRUE(s.infos.back().mate);
    EXPECT_EQ(s.infos.back().score, 2);
    EXPECT_LE(s.infos.back().depth, 5) << "the search went on after the mate was proved";

    // with MultiPV 2 the mate found in line 1 ends the search as well; a search that goes on
    // has no other limit, so the wait is short and its end fails the test
    EngineProcess m;
    start_uci(m);
    m.command("setoption name MultiPV value 2");
    m.set_exchange_timeout(5000);
    m.send(std::string("position fen ") + MATE_IN_TWO);
    m.send("go mate 2");
    const Lines multi = m.read_until_prefix("bestmove", 5000);
    ASSERT_FALSE(multi.empty());
    EXPECT_EQ(multi.back().substr(0, 13), "bestmove d1d6");

    Search one = run_search(e, MATE_IN_TWO, "go mate 1 depth 7");
    EXPECT_EQ(one.infos.back().depth, 7) << "no mate in one: the depth ends it";
    EXPECT_EQ(one.best, "d1d6");

    for (const char *go : { "go mate 0 depth 3", "go mate -4 depth 3", "go mate 99999999999 depth 3", "go mate" }) {
        SCOPED_TRACE(go);
        Search odd = run_search(e, QUEEN_TAKEN, go);
        EXPECT_EQ(odd.best, "d1d8");
    }
}

// A limited strength: the same position, level and seed give the same move in a fresh engine
// and after other searches; in the start position the weakest level opens with another move
// than the full strength, one of the moves the full strength ranks near its best; it spends
// the clock's budget rather than answering at once, and a "stop" answers at once.
TEST(Analysis, LimitedStrengthIsReproducibleAndPlausible) {
    const char *fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    auto weak_move = [fen](EngineProcess &e, const char *go) {
        return run_search(e, fen, go).best;
    };
    EngineProcess a, b, full;
    for (EngineProcess *e : { &a, &b }) {
        start_uci(*e);
        e->command("setoption name UCI_LimitStrength value true");
        e->command("setoption name UCI_Elo value 1000");
    }
    start_uci(full);
    full.command("setoption name MultiPV value 8");
    Search f = run_search(full, fen, "go depth 8");
    const std::string first = weak_move(a, "go depth 30");
    run_search(b, START, "go depth 8");  // other searches first leave other tables behind
    run_search(b, QUEEN_TAKEN, "go depth 8");
    EXPECT_EQ(weak_move(b, "go depth 30"), first);
    EXPECT_EQ(weak_move(a, "go depth 30"), first);
    // the full strength's eight best lines at depth 8: the weak move is one of them, not the best
    std::vector<std::string> top;  // the final report: the last eight lines
    for (size_t i = f.infos.size() >= 8 ? f.infos.size() - 8 : 0; i < f.infos.size(); i++)
        if (f.infos[i].depth == 8 && !f.infos[i].pv.empty()) top.push_back(f.infos[i].pv[0]);
    ASSERT_EQ(top.size(), 8u);
    EXPECT_NE(first, top[0]);
    EXPECT_NE(std::find(top.begin(), top.end(), first), top.end()) << first;

    // another seed may pick another line, and picks it again
    a.command("setoption name Strength Seed value 12345");
    const std::string seeded = weak_move(a, "go depth 30");
    EXPECT_EQ(weak_move(b, "go depth 30"), first);
    b.command("setoption name Strength Seed value 12345");
    EXPECT_EQ(weak_move(b, "go depth 30"), seeded);

    // the time a full search would take: a move time is spent, a clock's budget too
    long long started = now_ms();
    weak_move(a, "go movetime 700");
    EXPECT_GE(now_ms() - started, 650);
    started = now_ms();
    weak_move(a, "go wtime 20000 btime 20000");  // 1/40 of the clock: 500 ms
    EXPECT_GE(now_ms() - started, 450);
    // "stop" and "isready" during that wait: readyok at once, the move at "stop"
    a.send(std::string("position fen ") + fen);
    a.send("go movetime 60000");
    a.read_for(300);
    a.send("isready");
    EXPECT_EQ(a.read_until("readyok").back(), "readyok");
    started = now_ms();
    a.send("stop");
    const Lines stopped = a.read_until_prefix("bestmove");
    EXPECT_LT(now_ms() - started, 2000);
    EXPECT_EQ(words_of(stopped.back())[1], seeded);

    // the levels just below the top, whose spread is 0 or 1, answer too
    EngineProcess near_top;
    start_uci(near_top);
    near_top.command("setoption name UCI_LimitStrength value true");
    for (int elo = 1985; elo < 1990; elo++) {
        SCOPED_TRACE(elo);
        near_top.command("setoption name UCI_Elo value " + std::to_string(elo));
        run_search(near_top, fen, "go depth 3");
    }

    // the top level is the full strength: the same search, node for node
    EngineProcess top_level;
    start_uci(top_level);
    top_level.command("setoption name UCI_LimitStrength value true");
    top_level.command("setoption name UCI_Elo value 1990");
    EngineProcess plain;
    start_uci(plain);
    Search t = run_search(top_level, fen, "go depth 6"), p = run_search(plain, fen, "go depth 6");
    ASSERT_FALSE(t.infos.empty());
    ASSERT_FALSE(p.infos.empty());
    EXPECT_EQ(t.infos.back().pv, p.infos.back().pv);
}

// Every option's bounds and bad values: a value beyond the range is clamped to it, a value
// that is not one gets a line saying what the option takes, and nothing crashes.
TEST(Analysis, OptionBoundsAndBadValues) {
    EngineProcess e;
    start_uci(e);
    struct Case {
        const char *line;
        Lines reply;
    };
    const Case cases[] = {
        { "setoption name MultiPV value 0", {} },
        { "setoption name multipv value 1000000000000", {} },
        { "setoption name MultiPV value many", { "MultiPV takes a number, 1 to 64: MultiPV value many" } },
        { "setoption name MultiPV", { "MultiPV takes a number, 1 to 64: MultiPV" } },
        { "setoption name UCI_LimitStrength value yes",
          { "UCI_LimitStrength takes the value true or false: UCI_LimitStrength value yes" } },
        { "setoption name UCI_Elo value -7", {} },
        { "setoption name UCI_Elo value 99999", {} },
        { "setoption name UCI_Elo value", { "UCI_Elo takes a number, 1000 to 1990: UCI_Elo value" } },
        { "setoption name Strength Seed value -1", {} },
        { "setoption name strength  seed value 4294967296", {} },
        { "setoption name Strength Seed value x", { "Strength Seed takes a number, 0 to 2147483647: Strength Seed value x" } },
        { "setoption name MultiPVs value 2", { "unsupported option: MultiPVs value 2" } },
    };
    for (const Case &c : cases) EXPECT_EQ(e.command(c.line), c.reply) << c.line;

    // MultiPV 1000000000000 became 64, then capped by the start position's 20 moves
    Search s = run_search(e, START, "go depth 2");
    int lines = 0;
    for (const Info &i : s.infos) lines = std::max(lines, i.k);
    EXPECT_EQ(lines, 20);
    // UCI_Elo 99999 became the top, the full strength: "UCI_LimitStrength true" then changes
    // nothing; -7 became 1000, the weakest
    e.command("setoption name MultiPV value 1");
    e.command("setoption name UCI_LimitStrength value TRUE");
    Search top = run_search(e, QUEEN_TAKEN, "go depth 3");
    EXPECT_EQ(top.best, "d1d8");
    e.command("setoption name UCI_Elo value -7");
    Search low = run_search(e, QUEEN_TAKEN, "go depth 3 searchmoves h2h3 g2g3");
    EXPECT_TRUE(low.best == "h2h3" || low.best == "g2g3") << low.best;
}
