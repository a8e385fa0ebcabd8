// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of what UCI client libraries and bots rely on: every "go" with limits of
// its own, whole games on one "position" line, "readyok" during a search, the options they
// set ("Ponder", "Move Overhead", "Clear Hash") and the increment of a clock. Each test
// fails on an engine that keeps a "go depth" for later searches, cuts long lines, refuses
// "isready" while searching or ignores the increments.
#include <random>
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

// The depth of the last "info depth" line of a search's lines, 0 when there is none.
int last_depth(const Lines &lines) {
    int depth = 0;
    for (const std::string &l : lines)
        if (is_report_line(l)) depth = read_info(l).depth;
    return depth;
}

// The "time" of the last "info depth" line, -1 when there is none.
int last_time(const Lines &lines) {
    int time = -1;
    for (const std::string &l : lines)
        if (is_report_line(l)) time = static_cast<int>(read_info(l).time);
    return time;
}

std::string line_starting(const Lines &lines, const std::string &prefix) {
    for (const std::string &l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0) return l;
    return "";
}

// The FEN text of the in-process engine's board.
std::string board_fen() {
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const int c = board.square[rank * 16 + file];
            if (c == EMPTY) {
                empty++;
                continue;
            }
            if (empty) fen += std::to_string(empty);
            empty = 0;
            fen += piece_symbol[c & 15];
        }
        if (empty) fen += std::to_string(empty);
        if (rank) fen += '/';
    }
    fen += board.side == WHITE ? " w " : " b ";
    std::string rights;
    if (board.castle & CASTLE_WK) rights += 'K';
    if (board.castle & CASTLE_WQ) rights += 'Q';
    if (board.castle & CASTLE_BK) rights += 'k';
    if (board.castle & CASTLE_BQ) rights += 'q';
    fen += rights.empty() ? "-" : rights;
    if (board.enpassant == NO_SQUARE) fen += " -";
    else fen += std::string(" ") + static_cast<char>('a' + (board.enpassant & 7)) +
                static_cast<char>('1' + (board.enpassant >> 4));
    return fen + " " + std::to_string(board.fifty) + " 1";
}

// The number of legal moves on the in-process board, generated at the current ply.
int legal_count() {
    know_stack[ply].ms = ply ? know_stack[ply].ms : &move_stack[0];
    generate_moves();
    int count = 0;
    for (const Move *m = know_stack[ply].ms; m < know_stack[ply + 1].ms; m++) {
        make_move(m->move);
        count += !in_check(board.xside);
        unmake_move(m->move);
    }
    return count;
}

// A seeded game of `plies` legal moves from the start position that does not end in mate
// or stalemate, played in-process; the board is left at its end.
Lines random_game(int plies, uint32_t seed) {
    ensure_engine();
    std::mt19937 rng(seed);
    set_position(START);
    Lines moves;
    for (int p = 0; p < plies; p++) {
        ply = 0;
        know_stack[0].ms = &move_stack[0];
        generate_moves();
        std::vector<int> legal;
        for (const Move *m = know_stack[0].ms; m < know_stack[1].ms; m++) {
            make_move(m->move);
            if (!in_check(board.xside) && legal_count() > 0) legal.push_back(m->move);
            unmake_move(m->move);
        }
        if (legal.empty()) {
            ADD_FAILURE() << "the random game ended after " << p << " plies";
            break;
        }
        const int move = legal[rng() % legal.size()];
        moves.push_back(lan_move(move));
        ply = 0;
        make_move(move);
    }
    return moves;
}

}  // namespace

// The play test: a shallow analysis first, then a clocked game move from the next position
// searches deeper than it (the fault: the analysis depth bound every later search, so the
// game was played at depth 2 in no time); a 900-ply game sent on one line sets up the game's
// position, the one its FEN gives (the fault: the line was cut at 4,095 characters and
// another position searched); "isready" during an infinite analysis is answered at once and
// the analysis goes on until "stop".
TEST(Clients, PlayTest) {
    EngineProcess e;
    start_uci(e);
    e.send("position startpos moves e2e4");
    e.send("go depth 2");
    EXPECT_EQ(last_depth(e.read_until_prefix("bestmove")), 2);
    e.send("position startpos moves e2e4 e7e5");
    e.send("go wtime 60000 btime 60000 winc 1000 binc 1000");
    EXPECT_GT(last_depth(e.read_until_prefix("bestmove")), 4) << "a clocked search after the analysis";

    const Lines game = random_game(900, 16);
    const std::string fen = board_fen();
    char key[32];
    std::snprintf(key, sizeof key, "hash key: %08x%08x ", static_cast<unsigned>(board.hash >> 32),
                  static_cast<unsigned>(board.hash & 0xFFFFFFFFu));
    std::string line = "position startpos moves";
    for (const std::string &m : game) line += " " + m;
    ASSERT_GT(line.size(), 4095u);
    EXPECT_EQ(e.command(line), Lines{});
    const Lines by_moves = e.command("board");
    EXPECT_EQ(line_starting(by_moves, "hash key: "), key);
    EXPECT_EQ(line_starting(by_moves, "total ply: "), "total ply: 900");
    EXPECT_EQ(e.command("position fen " + fen), Lines{});
    EXPECT_EQ(line_starting(e.command("board"), "hash key: "), key) << fen;

    e.send("position startpos");
    e.send("go infinite");
    e.read_until_prefix("info depth 4 ");
    e.send("isready");
    const Lines before = e.read_until("readyok");
    for (const std::string &l : before) EXPECT_NE(l.compare(0, 8, "bestmove"), 0) << l;
    const Lines after = e.read_until_prefix("info depth ");  // the analysis goes on
    ASSERT_FALSE(after.empty());
    EXPECT_NE(after.back().compare(0, 8, "bestmove"), 0);
    e.send("stop");
    const Lines end = e.read_until_prefix("bestmove");
    EXPECT_NE(end.back(), "bestmove 0000 ");
}

// "depth", "movetime" and "nodes" bound their own "go" only; "hint", "think" and "bench" at
// the console are not bounded by an earlier "go depth" either.
TEST(Clients, LimitsBindTheirOwnSearchOnly) {
    EngineProcess e;
    start_uci(e);
    e.send("go depth 5");
    EXPECT_EQ(last_depth(e.read_until_prefix("bestmove")), 5);
    // the fault: the iterations ended at depth 5 and the engine fell silent until "stop"
    e.send("go infinite");
    e.read_until_prefix("info depth 7 ");
    e.send("stop");
    e.read_until_prefix("bestmove");

    e.send("go nodes 9000");
    Lines lines = e.read_until_prefix("bestmove");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(read_info(lines[lines.size() - 2]).nodes, 9000) << lines[lines.size() - 2];
    e.send("go depth 7");
    EXPECT_EQ(last_depth(e.read_until_prefix("bestmove")), 7) << "not cut at 9,000 nodes";

    e.send("go movetime 1");
    e.read_until_prefix("bestmove");
    e.send("go depth 8");
    EXPECT_EQ(last_depth(e.read_until_prefix("bestmove")), 8) << "not cut after 1 ms";

    // at the console: rows begin with the depth, "%3d"
    EngineProcess c;
    c.send("go depth 1");
    c.read_until_prefix("bestmove");
    c.send("think 1");
    lines = c.read_until_prefix("max hist: ");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_GT(std::stoi(lines[lines.size() - 4].substr(0, 3)), 3) << "\"think\" after \"go depth 1\"";
    c.send("bench 3");
    lines = c.read_until_prefix("  nps: ");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "  depth: 4.00 ") << "its own depth, not the kept 1";
}

// The options clients set: declared as the engine has them, accepted without a reply, and
// bad values answered with one line. "Clear Hash" leaves the engine searching as a fresh
// process does.
TEST(Clients, Options) {
    EngineProcess e;
    e.send("uci");
    const Lines declared = e.read_until("uciok");
    EXPECT_EQ(line_starting(declared, "option name Hash "), "option name Hash type spin default 4 min 4 max 65536");
    struct Case {
        const char *line;
        Lines reply;
    };
    const Case cases[] = {
        { "setoption name Ponder value true", {} },
        { "setoption name Ponder value false", {} },
        { "setoption name ponder value TRUE", {} },
        { "setoption name Ponder value maybe",
          { "Ponder takes the value true or false: Ponder value maybe" } },
        { "setoption name Ponder", { "Ponder takes the value true or false: Ponder" } },
        { "setoption name Move Overhead value 30", {} },
        { "setoption name move  overhead value 30", {} },
        { "setoption name Move Overhead value soon",
          { "Move Overhead takes a number of milliseconds, 0 to 5000: Move Overhead value soon" } },
        { "setoption name Move Overheads value 30", { "unsupported option: Move Overheads value 30" } },
        { "setoption name Clear Hash", {} },
        { "setoption name Hash value 256", { "setting hash size to 256" } },
        { "setoption name Hash value 4", { "setting hash size to 4" } },
    };
    for (const Case &c : cases) EXPECT_EQ(e.command(c.line), c.reply) << c.line;

    // the same search: fresh, again with the table and killers of the first, after
    // "ucinewgame" and after "Clear Hash" (each of which clears them)
    EngineProcess f;
    f.command("uci");
    auto nodes_of = [&f]() {
        f.send("position startpos");  // the search leaves the piece lists in another order
        f.send("go depth 8");
        const Lines lines = f.read_until_prefix("bestmove");
        if (lines.size() < 2) return std::string();
        const InfoLine last = read_info(lines[lines.size() - 2]);
        return last.kind == InfoLine::REPORT ? std::to_string(last.nodes) : std::string();
    };
    const std::string first = nodes_of();
    EXPECT_NE(nodes_of(), first) << "a warm table searches another tree";
    EXPECT_EQ(f.command("ucinewgame"), Lines{});
    EXPECT_EQ(nodes_of(), first) << "\"ucinewgame\" keeps what the last game searched";
    EXPECT_NE(nodes_of(), first) << "a warm table searches another tree";
    EXPECT_EQ(f.command("setoption name Clear Hash"), Lines{});
    EXPECT_EQ(nodes_of(), first);
}

// The increment of the side to move joins the budget, up to half the clock but never below
// the share alone; the move overhead comes off it (the console shows the budget). The
// faults: at 10 s + 1 s a move, the engine budgeted 0.25 s a move and ended its games with
// most of its clock; at 10 s with one move to go, a 0.1 s increment cut 8 s to 5 s.
TEST(Clients, IncrementsAndMoveOverhead) {
    struct Case {
        const char *setup, *go, *budget;
    };
    const Case cases[] = {
        { "", "go wtime 10000 btime 10000", "Using 0.250  secs out of 9.750 time left" },
        { "", "go wtime 10000 btime 10000 winc 1000 binc 1000",
          "Using 1.250  secs out of 8.750 time left" },
        { "", "go wtime 10000 btime 10000 binc 1000", "Using 0.250  secs out of 9.750 time left" },
        { "", "go wtime 1000 winc 2000", "Using 0.500  secs out of 0.500 time left" },
        { "setoption name Move Overhead value 100", "go wtime 10000 winc 1000",
          "Using 1.150  secs out of 8.750 time left" },
        { "setoption name Move Overhead value 99999", "go wtime 10000",
          "Using 0.000  secs out of 9.750 time left" },
        // 99999 is taken as the top, 5000: a 600 s clock's share of 15 s less 5 s
        { "setoption name Move Overhead value 99999", "go wtime 600000",
          "Using 10.000  secs out of 585.000 time left" },
        { "position startpos moves e2e4", "go wtime 10000 btime 10000 winc 3000 binc 500",
          "Using 0.750  secs out of 9.250 time left" },
        { "", "go wtime 10000 btime 10000 movestogo 1", "Using 8.000  secs out of 2.000 time left" },
        { "", "go wtime 10000 btime 10000 movestogo 1 winc 100",
          "Using 8.000  secs out of 2.000 time left" },
        // the overhead is clamped to its top, 5 s, not taken whole
        { "setoption name Move Overhead value 99999", "go wtime 600000",
          "Using 10.000  secs out of 585.000 time left" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.go);
        EngineProcess e;
        if (*c.setup) {
            EXPECT_EQ(e.command(c.setup), Lines{});
        }
        e.send(c.go);
        const Lines lines = e.read_until_prefix("Using ");
        EXPECT_EQ(lines.back(), c.budget);
        e.send("stop");  // the budget is what this checks, not the search
        e.read_until_prefix("bestmove");
    }
    // and the search runs for it
    EngineProcess e;
    start_uci(e);
    e.send("go wtime 10000 btime 10000 winc 1000 binc 1000");
    EXPECT_GE(last_time(e.read_until_prefix("bestmove")), 1000);
}
