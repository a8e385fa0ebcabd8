// SPDX-License-Identifier: GPL-3.0-or-later
// The engine behind a real front end: Debian's polyglot adapts a UCI engine to the xboard
// protocol, keeps a board of its own and refuses an illegal engine move (it resigns the
// game on the engine's behalf). The test speaks xboard to polyglot, which drives the real
// binary, and lets the engine play both sides of a short game at a fast clock: every move
// the engine names must reach the xboard side unchanged, legal by our own generator too,
// with no error or refusal from polyglot on the way.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_process.h"
#include "legal_oracle.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// polyglot on the search path or where Debian installs games; empty when it is absent.
std::string find_polyglot() {
    std::vector<std::string> dirs;
    if (const char *path = std::getenv("PATH")) {
        std::istringstream in(path);
        for (std::string d; std::getline(in, d, ':');) dirs.push_back(d);
    }
    dirs.push_back("/usr/games");
    for (const std::string &d : dirs) {
        const std::string p = d + "/polyglot";
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

// An ini value with polyglot's special characters quoted; the engine command is also
// shell-quoted, since polyglot expands it like a shell word.
std::string ini_value(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (std::string(";#[]=\\").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// A fresh folder for the ini file and polyglot's log, removed with the object.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "quenox-polyglot-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

// The lines polyglot writes when something went wrong between it and either side.
bool is_complaint(const std::string &l) {
    return l.rfind("Illegal", 0) == 0 || l.rfind("Error", 0) == 0 ||
           l.rfind("tellusererror", 0) == 0 || l.find("illegal engine move") != std::string::npos;
}

bool is_result(const std::string &l) {
    return l.rfind("1-0", 0) == 0 || l.rfind("0-1", 0) == 0 || l.rfind("1/2-1/2", 0) == 0;
}

// Writes dir/quenox.ini, polyglot's settings for the engine binary with its log at log, and
// the engine's options of extra ("[Engine]" lines, or nothing); true when written.
bool write_polyglot_ini(const fs::path &dir, const fs::path &log, const std::string &extra) {
    const fs::path engine = fs::absolute(QUENOX_BINARY);
    std::ofstream ini(dir / "quenox.ini");
    ini << "[PolyGlot]\n"
        << "EngineDir = " << ini_value(engine.parent_path().string()) << "\n"
        << "EngineCommand = " << ini_value("'" + engine.string() + "'") << "\n"
        << "Log = true\n"
        << "LogFile = " << ini_value(log.string()) << "\n"
        << extra;
    return ini.good();
}

}  // namespace

TEST(Polyglot, EnginePlaysBothSidesThroughXboard) {
    const std::string polyglot = find_polyglot();
    if (polyglot.empty())
        GTEST_SKIP() << "polyglot is not installed (apt-get install polyglot): no xboard game";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty()) << "no temporary folder";
    const fs::path log = dir.path / "polyglot.log";
    ASSERT_TRUE(write_polyglot_ini(dir.path, log, "[Engine]\nHash = 16\n"));
    ChildOptions options;
    options.argv = { polyglot, "quenox.ini" };
    options.banner_lines = 0;
    options.dir = dir.path.string();
    EngineProcess xboard(options);

    xboard.send("xboard");
    xboard.send("protover 2");
    const Lines features = xboard.read_until("feature done=1");
    EXPECT_NE(std::find(features.begin(), features.end(), "feature myname=\"Quenox 0.5.1\""),
              features.end()) << "polyglot has not read the engine's name";
    xboard.send("new");
    xboard.send("post");

    // One move per exchange: "go" makes the engine play the side to move, so it plays both;
    // "ping" then syncs, so a result line the move brought is read before the next "go". A
    // one-second clock gives searches of 25 ms.
    Lines moves, complaints;
    std::string result;
    const int max_plies = 30;
    for (int p = 0; p < max_plies && result.empty(); p++) {
        SCOPED_TRACE("ply " + std::to_string(p));
        xboard.send("time 100");
        xboard.send("otim 100");
        xboard.send("go");
        std::string move;
        for (std::string l; move.empty() && xboard.read_line(l);) {
            if (is_complaint(l)) complaints.push_back(l);
            if (is_result(l)) result = l;
            if (l.rfind("move ", 0) == 0) move = l.substr(5);
            if (!result.empty()) break;
        }
        if (move.empty()) break;
        const Lines legal = legal_moves(START, moves);
        EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << "illegal " << move;
        moves.push_back(move);
        xboard.send("ping " + std::to_string(p));
        for (const std::string &l : xboard.read_until("pong " + std::to_string(p))) {
            if (is_complaint(l)) complaints.push_back(l);
            if (is_result(l)) result = l;
        }
        if (HasFailure()) break;
    }
    xboard.send("quit");
    EXPECT_EQ(xboard.wait_exit(), 0);
    EXPECT_EQ(complaints, Lines{});
    EXPECT_GE(moves.size(), 10u) << "the game ended early: " << result;

    // every best move the engine named is the move relayed, in order
    std::ifstream in(log);
    Lines named;
    for (std::string l; std::getline(in, l);) {
        const size_t at = l.find("Engine->Adapter: bestmove ");
        if (at == std::string::npos) continue;
        std::istringstream words(l.substr(at + 26));
        std::string best;
        words >> best;
        named.push_back(best);
    }
    EXPECT_EQ(named, moves);
}

// xboard shows the speed it works out from what polyglot relays: the nodes and the time of
// the thinking lines, and in analysis the nodes and time of "stat01" (the answer to "."). Both
// come from the engine's last line with them, so that line needs its own time: the progress
// line carried nodes alone, and the speed came out three times the search's. Here the speed
// of every "stat01" of a three-second analysis is within 20 % of the nodes over the time of
// the engine's line before it, and polyglot relays the current move of the root.
TEST(Polyglot, AnalysisSpeedIsTheEnginesOwn) {
    const std::string polyglot = find_polyglot();
    if (polyglot.empty())
        GTEST_SKIP() << "polyglot is not installed (apt-get install polyglot): no xboard analysis";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty()) << "no temporary folder";
    const fs::path log = dir.path / "polyglot.log";
    ASSERT_TRUE(write_polyglot_ini(dir.path, log, ""));
    ChildOptions options;
    options.argv = { polyglot, "quenox.ini" };
    options.banner_lines = 0;
    options.dir = dir.path.string();
    EngineProcess xboard(options);
    xboard.send("xboard");
    xboard.send("protover 2");
    xboard.read_until("feature done=1");
    xboard.send("new");
    xboard.send("post");
    xboard.send("analyze");
    Lines stats;
    for (int second = 1; second <= 3; second++) {
        xboard.read_for(1000);
        xboard.send(".");
        for (std::string l; xboard.read_line(l, 2000);)
            if (l.rfind("stat01: ", 0) == 0) {
                stats.push_back(l);
                break;
            }
    }
    xboard.send("exit");
    xboard.send("quit");
    EXPECT_EQ(xboard.wait_exit(), 0);
    ASSERT_EQ(stats.size(), 3u);

    // the log, in order: the engine's lines and polyglot's stat01 answers
    std::ifstream in(log);
    double engine_speed = 0;  // nodes per second of the engine's last line with both
    int compared = 0;
    bool current_move = false;
    for (std::string l; std::getline(in, l);) {
        const size_t from_engine = l.find("Engine->Adapter: info ");
        if (from_engine != std::string::npos) {
            std::istringstream words(l.substr(from_engine + 17));
            long long searched = -1, ms = -1;
            for (std::string w, v; words >> w;) {
                if (w == "currmove") current_move = true;
                if ((w == "nodes" || w == "time") && words >> v) (w == "nodes" ? searched : ms) = std::stoll(v);
                if (w == "pv") break;
            }
            if (searched >= 0 && ms > 0)
                engine_speed = static_cast<double>(searched) * 1000.0 / static_cast<double>(ms);
            continue;
        }
        const size_t stat = l.find("stat01: ");
        if (stat == std::string::npos || l.find("->GUI") == std::string::npos) continue;
        std::istringstream words(l.substr(stat + 8));
        long long centiseconds = 0, relayed = 0;
        words >> centiseconds >> relayed;
        if (centiseconds < 50) continue;
        const double shown = static_cast<double>(relayed) * 100.0 / static_cast<double>(centiseconds);
        SCOPED_TRACE(l);
        ASSERT_GT(engine_speed, 0);
        EXPECT_LT(std::abs(shown - engine_speed), 0.2 * engine_speed)
            << "xboard shows " << shown << " nodes a second, the engine searched " << engine_speed;
        compared++;
    }
    EXPECT_GE(compared, 2);
    EXPECT_TRUE(current_move) << "no current move in three seconds";
}
