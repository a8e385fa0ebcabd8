// SPDX-License-Identifier: GPL-3.0-or-later
// The endgame tables through the dialogue: what setting the path answers for good and bad
// folders (missing, empty, truncated or damaged files made here, blanks in the path, a path
// beyond the line limit), that the engine plays on after each, and what a search with tables
// reports and plays: the table's score band, tbhits, the moves that keep the win, and how
// "searchmoves" and MultiPV meet that set.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_process.h"

#ifdef QUENOX_SYZYGY

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

const std::string TABLES = std::string(QUENOX_SOURCE_DIR) + "/tests/data/syzygy";
constexpr int TB_SCORE_FLOOR = 31900;  // the reports' band of a table's win begins above it

// A scratch folder for the table files a case makes, removed with it.
struct Scratch {
    fs::path root;
    Scratch() {
        char name[] = "/tmp/quenox-syzygy-XXXXXX";
        root = mkdtemp(name);
    }
    ~Scratch() { fs::remove_all(root); }
    fs::path folder(const std::string &name) const {
        fs::create_directories(root / name);
        return root / name;
    }
};

std::string best_move(EngineProcess &e, const std::string &go) {
    e.send(go);
    const Lines lines = e.read_until_prefix("bestmove");
    std::istringstream in(lines.empty() ? "" : lines.back());
    std::string word, move;
    in >> word >> move;
    return move;
}

// The last "info depth" line before the answer to go.
std::string last_report(EngineProcess &e, const std::string &go, std::string *move = nullptr) {
    e.send(go);
    const Lines lines = e.read_until_prefix("bestmove");
    std::string report;
    for (const std::string &l : lines)
        if (l.rfind("info depth", 0) == 0 && l.find(" pv ") != std::string::npos) report = l;
    if (move && !lines.empty()) *move = lines.back().substr(9, lines.back().find(' ', 9) - 9);
    return report;
}

int reported_cp(const std::string &report) {
    const size_t at = report.find(" score cp ");
    return at == std::string::npos ? -99999 : std::atoi(report.c_str() + at + 10);
}

}  // namespace

TEST(Syzygy, EveryPathIsAnsweredInOneLineAndTheEnginePlaysOn) {
    Scratch scratch;
    const fs::path empty = scratch.folder("empty");
    const fs::path truncated = scratch.folder("truncated");
    const fs::path damaged = scratch.folder("damaged");
    const fs::path blanks = scratch.folder("with  blanks");
    for (const char *f : { "KQvK.rtbw", "KQvK.rtbz" }) {
        std::ifstream in(TABLES + "/" + f, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 200u);
        std::ofstream(truncated / f, std::ios::binary) << bytes.substr(0, 100);
        std::ofstream(damaged / f, std::ios::binary) << std::string(bytes.size(), '\x5a');
        std::ofstream(blanks / f, std::ios::binary) << bytes;
    }
    const std::string too_long(20000, 'x');
    const std::string beyond_path_max = "/" + std::string(5000, 'y');
    struct Case {
        std::string path;
        Lines reply;
    };
    const std::vector<Case> cases = {
        { "/no/such/folder", { "info string no Syzygy tables: no such folder: /no/such/folder" } },
        { empty.string(), { "info string no Syzygy tables: no table files (*.rtbw) in " + empty.string() } },
        { truncated.string(),
          { "info string no Syzygy tables: no readable table file in " + truncated.string() } },
        { damaged.string(),
          { "info string no Syzygy tables: no readable table file in " + damaged.string() } },
        { beyond_path_max, { "info string no Syzygy tables: no such folder: " + beyond_path_max } },
        { blanks.string() + "  ", { "info string found 1 table of up to 3 pieces" } },
        { "/no/such/folder:" + TABLES, { "info string found 35 tables of up to 4 pieces" } },
        { "<empty>", {} },
        { too_long, { "line too long: more than 16383 characters, ignored" } },
    };
    EngineProcess e;
    e.command("uci");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.substr(0, 80));
        EXPECT_EQ(e.command("setoption name SyzygyPath value " + c.path), c.reply);
        e.command("position fen 8/8/8/8/8/2k5/8/KQ6 w - - 0 1");
        EXPECT_FALSE(best_move(e, "go depth 5").empty());
        // no table loaded: the report has no tables' band; with one, it does
        const std::string report = last_report(e, "go depth 5");
        const bool loaded = !c.reply.empty() && c.reply[0].rfind("info string found", 0) == 0;
        EXPECT_EQ(reported_cp(report) >= TB_SCORE_FLOOR, loaded) << report;
        const bool path_set = c.path != "<empty>" && c.path != too_long;  // a long line sets nothing
        EXPECT_EQ(report.find(" tbhits ") != std::string::npos, path_set) << report;
    }
    EXPECT_EQ(e.command("setoption name SyzygyPath"), Lines{});
    EXPECT_EQ(last_report(e, "go depth 3").find(" tbhits "), std::string::npos) << "no path set";
}

TEST(Syzygy, TheRootKeepsTheWinningMoves) {
    EngineProcess e;
    e.command("uci");
    ASSERT_EQ(e.command("setoption name SyzygyPath value " + TABLES),
              Lines{ "info string found 35 tables of up to 4 pieces" });
    // Kd6 and Kf6 win; Kd5 and Kf5 draw
    const std::string kpk = "position fen 4k3/8/4K3/4P3/8/8/8/8 w - - 0 1";
    e.command(kpk);
    std::string move;
    const std::string report = last_report(e, "go depth 8", &move);
    EXPECT_TRUE(move == "e6d6" || move == "e6f6") << move;
    EXPECT_GE(reported_cp(report), TB_SCORE_FLOOR) << report;
    EXPECT_EQ(best_move(e, "go depth 6 searchmoves e6d5 e6d6"), "e6d6");
    const std::string drawn = best_move(e, "go depth 6 searchmoves e6d5 e6f5");
    EXPECT_TRUE(drawn == "e6d5" || drawn == "e6f5") << "the moves named stay the bound";
    e.command("setoption name MultiPV value 4");
    e.send("go depth 6");
    std::set<std::string> firsts;
    for (const std::string &l : e.read_until_prefix("bestmove")) {
        const size_t pv = l.find(" multipv ");
        if (pv != std::string::npos) firsts.insert(l.substr(l.find(" pv ") + 4, 4));
    }
    EXPECT_EQ(firsts, (std::set<std::string>{ "e6d6", "e6f6" }));
    e.command("setoption name MultiPV value 1");
    // a drawn ending scores 0, and a lost one in the band below
    e.command("position fen 8/8/8/3k4/8/3K4/3P4/8 w - - 0 1");
    EXPECT_EQ(reported_cp(last_report(e, "go depth 8")), 0);
    e.command("position fen 8/8/8/8/8/2k5/8/KQ6 b - - 0 1");
    EXPECT_LE(reported_cp(last_report(e, "go depth 6")), -TB_SCORE_FLOOR);
}

#endif
