// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of the diagnostic commands: the attack maps, the hanging material, the
// evasion and capture lists, and perft with its refusals.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_process.h"

using Lines = std::vector<std::string>;

namespace {

// One rank of eight squares. The trailing space belongs to the expected text, because replies are
// compared as whole strings.
const std::string ZEROS = "00 00 00 00 00 00 00 00 ";

// The maps run from rank 8 down to rank 1, files a to h, so white's filled rows come last and
// black's first. An empty line separates the two sides.
const Lines START_ATTACKS = {
    "white attacks",
    ZEROS, ZEROS, ZEROS, ZEROS, ZEROS,
    "1a 0a 1b 0a 0a 1b 0a 1a ",
    "21 11 41 d4 d4 81 11 21 ",
    "00 21 41 81 41 81 21 00 ",
    "",
    "black attacks",
    "00 21 41 81 41 81 21 00 ",
    "21 11 41 d4 d4 81 11 21 ",
    "1a 0a 1b 0a 0a 1b 0a 1a ",
    ZEROS, ZEROS, ZEROS, ZEROS, ZEROS,
};

// White: king e4, pawn e5; black: king h8, pawn d5, which has just made its double step
// and gives check.
const char *CHECK_FEN = "position fen 7k/8/8/3pP3/4K3/8/8/8 w - d6 0 1";

// Black's 09 on rank 4 falls on c4 and e4, the squares the d5 pawn hits; the one on e4 is the
// check. White's 09s on d6 and f6 come from the e5 pawn.
const Lines CHECK_ATTACKS = {
    "white attacks",
    ZEROS,
    ZEROS,
    "00 00 00 09 00 09 00 00 ",
    "00 00 00 81 81 81 00 00 ",
    "00 00 00 81 00 81 00 00 ",
    "00 00 00 81 81 81 00 00 ",
    ZEROS,
    ZEROS,
    "",
    "black attacks",
    "00 00 00 00 00 00 81 00 ",
    "00 00 00 00 00 00 81 81 ",
    ZEROS,
    ZEROS,
    "00 00 09 00 09 00 00 00 ",
    ZEROS,
    ZEROS,
    ZEROS,
};

// "Nodes: N   time: S.mmm   Nodes/sec: R" for the given N.
void expect_nodes_line(const std::string &line, const std::string &count) {
    // Time and speed differ from run to run, so only their form is checked, while the captured
    // node count must match exactly.
    static const std::regex shape("Nodes: ([0-9]+)   time: [0-9]+\\.[0-9]{3}   Nodes/sec: [0-9]+");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
    EXPECT_EQ(match[1].str(), count);
}

}  // namespace

TEST(Diagnostics, StartPosition) {
    EngineProcess e;
    EXPECT_EQ(e.command("eval"), Lines{});
    EXPECT_EQ(e.command("attacks"), START_ATTACKS);
    EXPECT_EQ(e.command("hung"), Lines{ "hung value: 0" });
    EXPECT_EQ(e.command("evasions"), Lines{ "generating evasions ... " });
    EXPECT_EQ(e.command("captures"), Lines{ "generating captures ... " });
    e.send("position startpos moves e2e4 d7d5");
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(e.command("captures"), (Lines{ "generating captures ... ", " e4d5 (0)" }));
}

TEST(Diagnostics, PositionInCheck) {
    EngineProcess e;
    EXPECT_EQ(e.command(CHECK_FEN), Lines{});
    EXPECT_EQ(e.command("eval"), Lines{});
    EXPECT_EQ(e.command("attacks"), CHECK_ATTACKS);
    EXPECT_EQ(e.command("hung"), Lines{ "hung value: 0" });
    // Order counts in this comparison. Seven king moves and the en passant capture e5d6, which
    // removes the checking pawn, make up the 8 that "perft 1" reports for this position below.
    EXPECT_EQ(e.command("evasions"),
              (Lines{ "generating evasions ... ", "e4d4 ", "e4f4 ", "e4e3 ", "e4d5 ", "e4f5 ",
                      "e4f3 ", "e4d3 ", "e5d6 " }));
    EXPECT_EQ(e.command("captures"),
              (Lines{ "generating captures ... ", " e4d5 (1)", " e5d6 (0)" }));
    // An undefended queen attacked by a pawn.
    EXPECT_EQ(e.command("position fen 4k3/8/8/4p3/3Q4/8/8/4K3 w - - 0 1"), Lines{});
    // No "eval" comes between this and the new position, so "hung" must answer for the board just
    // set.
    EXPECT_EQ(e.command("hung"), Lines{ "hung value: 1000" });
    Lines perft = e.command("perft 2");
    ASSERT_EQ(perft.size(), 2u);
    EXPECT_EQ(perft[0], "perft for depth 2");
}

TEST(Diagnostics, PerftCountsAndLeavesThePosition) {
    EngineProcess e;
    Lines board = e.command("board");
    // The counts add up all plies below the root: depth 3 gives 20 + 400 + 8902 = 9322, and depth
    // 0 gives 0.
    for (auto [depth, count] : { std::pair{ "0", "0" }, { "1", "20" }, { "3", "9322" } }) {
        SCOPED_TRACE(depth);
        Lines reply = e.command(std::string("perft ") + depth);
        ASSERT_EQ(reply.size(), 2u);
        EXPECT_EQ(reply[0], std::string("perft for depth ") + depth);
        expect_nodes_line(reply[1], count);
    }
    // Perft must leave the board output exactly as it was before the first run.
    EXPECT_EQ(e.command("board"), board);
    // In check the count runs through the evasions: 8 replies, then black's answers.
    EXPECT_EQ(e.command(CHECK_FEN), Lines{});
    Lines reply = e.command("perft 1");
    ASSERT_EQ(reply.size(), 2u);
    expect_nodes_line(reply[1], "8");
}

TEST(Diagnostics, PerftRefusalsKeepTheEngineAnswering) {
    EngineProcess e;
    Lines board = e.command("board");
    // Covers a missing depth, text, a bare sign, negatives, numbers too big for 64 bits, a
    // readable but refused 60, and 2147483648, one above the largest 32-bit int.
    for (const char *line : { "perft", "perft x", "perft -", "perft -1", "perft -99999999999999999999",
                              "perft 60", "perft 99999999999999999999", "perft 2147483648" }) {
        SCOPED_TRACE(line);
        Lines reply = e.command(line);
        ASSERT_EQ(reply.size(), 1u);
        EXPECT_EQ(reply[0].rfind("perft ", 0), 0u) << reply[0];
        EXPECT_EQ(reply[0].find("perft for depth"), std::string::npos);
        EXPECT_EQ(e.command("board"), board);
    }
    Lines reply = e.command("perft 1");
    ASSERT_EQ(reply.size(), 2u);
    expect_nodes_line(reply[1], "20");
}
