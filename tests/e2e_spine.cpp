// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of the dialogue: start-up, the interpreter, the board and list printouts,
// position set-up and its refusals, and the ways the process ends.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_process.h"
#include "quenox.h"

using Lines = std::vector<std::string>;

namespace {

// The whole reply is compared by equality, so the blanks at the line ends and the two empty lines
// at the end count. The rows run from Black's back rank down to White's. Castle reads f when all
// four rights are present, and the hash key line ties this list to the engine's current keys, so a
// change in how keys are made must be carried over here.
const Lines START_BOARD = {
    "The Board ...",
    "",
    "  r   n   b   q   k   b   n   r ",
    "  p   p   p   p   p   p   p   p ",
    "  .   .   .   .   .   .   .   . ",
    "  .   .   .   .   .   .   .   . ",
    "  .   .   .   .   .   .   .   . ",
    "  .   .   .   .   .   .   .   . ",
    "  P   P   P   P   P   P   P   P ",
    "  R   N   B   Q   K   B   N   R ",
    "Castle: f",
    "fifty: 0",
    "enpassant: c0",
    "side: 0",
    "total ply: 0",
    "hash key: d142fbcd26ca8a83 ",
    "",
    "",
};

// Expected board after "8/8/8/8/8/8/8/K6k b - - 0 1": the last FEN rank becomes the bottom row. It
// differs from the start board in castling (0 for "-"), side (1 for Black) and key, while total
// ply stays 0 at move number 1.
const Lines KINGS_BOARD = {
    "The Board ...",
    "",
    "  .   .   .   .   .   .   .   . ",
    "  .   .   .   .   .   .   .   . ",
    "  .   .   .   .   .   .   .   . ",
    "  .   .   .   .   .   .   .   . ",
    "  .   .   .   .   .   .   .   . ",
    "  .   .   .   .   .   .   .   . ",
    "  .   .   .   .   .   .   .   . ",
    "  K   .   .   .   .   .   .   k ",
    "Castle: 0",
    "fifty: 0",
    "enpassant: c0",
    "side: 1",
    "total ply: 0",
    "hash key: 0333bd971d50b60d ",
    "",
    "",
};

}  // namespace

// Each spelling gets a fresh process, so no case leans on an earlier "uci". The order of the
// options and the blank after the version number are part of the comparison.
TEST(Dialogue, UciIdentifiesInAnyLetterCase) {
    for (const char *word : { "uci", "UCI", "Uci" }) {
        EngineProcess e;
        e.send(word);
        EXPECT_EQ(e.read_until("uciok"),
                  (Lines{ "id name Quenox 0.5.1 ", "id author Tolvaren",
                          "option name Hash type spin default 4 min 4 max 65536",
                          "option name Ponder type check default true",
                          "option name Move Overhead type spin default 10 min 0 max 5000",
                          "option name Clear Hash type button",
                          "option name MultiPV type spin default 1 min 1 max 64",
                          "option name UCI_LimitStrength type check default false",
                          "option name UCI_Elo type spin default 1990 min 1000 max 1990",
                          "option name Strength Seed type spin default 0 min 0 max 2147483647",
                          "option name Threads type spin default 1 min 1 max 256",
                          "option name UCI_ShowWDL type check default false",
                          "option name UCI_Chess960 type check default false",
                          "option name SyzygyPath type string default <empty>",
                          "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
                          "option name Syzygy50MoveRule type check default true",
                          "option name SyzygyProbeLimit type spin default 7 min 0 max 7", "uciok" }));
    }
}

TEST(Dialogue, BannerIsreadyAndQuit) {
    EngineProcess e;
    e.send("isready");
    std::string line;
    ASSERT_TRUE(e.read_line(line));
    EXPECT_EQ(line, "readyok");
    // These commands are accepted without a reply; an unknown word would bring an "illegal
    // command" line instead.
    EXPECT_EQ(e.command("debug on"), Lines{});
    EXPECT_EQ(e.command("ucinewgame"), Lines{});
    EXPECT_EQ(e.command("test"), Lines{});
    // The farewell is read before waiting for the exit, and the status is 0, where a closed input
    // gives 1.
    e.send("quit");
    ASSERT_TRUE(e.read_line(line));
    EXPECT_EQ(line, "Bye");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(Dialogue, EndOfInputExitsWithStatusOneSilently) {
    EngineProcess e;
    e.close_input();
    EXPECT_EQ(e.wait_exit(), 1);
    // Without "quit" there is no "Bye" either.
    EXPECT_EQ(e.read_for(100), "");
}

TEST(Dialogue, EndOfInputInsideALine) {
    EngineProcess e;
    e.send("isre", true);
    e.close_input();
    // The unfinished "isre" brings no "illegal command" line; the process ends as it does on an
    // empty input.
    EXPECT_EQ(e.wait_exit(), 1);
    EXPECT_EQ(e.read_for(100), "");
}

TEST(Dialogue, UnknownWordsAndEmptyLines) {
    EngineProcess e;
    EXPECT_EQ(e.command("foo"), Lines{ "illegal command: foo" });
    // With several words the single reply names the last one, not the first.
    EXPECT_EQ(e.command("foo bar"), Lines{ "illegal command: bar" });
    EXPECT_EQ(e.command("uciok"), Lines{ "illegal command: uciok" });  // whole words only
    EXPECT_EQ(e.command(""), Lines{});
    EXPECT_EQ(e.command(" \t  "), Lines{});
    // A word too long for the command buffer never matches a command by its first characters.
    std::string long_word = "uci" + std::string(200, 'x');
    EXPECT_EQ(e.command(long_word), Lines{ "illegal command: " + long_word });
}

// A line of 16,383 characters is read whole; a longer one, from 16,384 on, is refused whole
// with one line, and its tail is not read as another command.
TEST(Dialogue, LongLineIsKeptOrRefusedWhole) {
    EngineProcess e;
    // " isready" has 8 characters, so the line comes to INPUT_SIZE - 1, the longest one accepted.
    // The reply naming the last word shows that the line was read to its end, and that "isready"
    // is not run after an unknown word.
    const std::string kept = std::string(INPUT_SIZE - 1 - 8, 'x') + " isready";
    EXPECT_EQ(e.command(kept), Lines{ "illegal command: isready" });
    // The first length is one character over the limit. In the second, INPUT_SIZE x's come first,
    // so the whole of " isready" lies beyond them and would be answered if the rest were taken as
    // a new line.
    for (size_t length : { static_cast<size_t>(INPUT_SIZE), static_cast<size_t>(INPUT_SIZE) + 8 }) {
        SCOPED_TRACE(length);
        const std::string line = std::string(length - 8, 'x') + " isready";
        // The limit is written out in this text, so a change of INPUT_SIZE needs a change here
        // too.
        EXPECT_EQ(e.command(line), Lines{ "line too long: more than 16383 characters, ignored" });
    }
}

TEST(Dialogue, CarriageReturnsEndWords) {
    EngineProcess e;
    // If the carriage return were kept as part of the word, "isready" would not be recognised.
    e.send("isready\r");
    std::string line;
    ASSERT_TRUE(e.read_line(line));
    EXPECT_EQ(line, "readyok");
}

TEST(Board, StartPositionPrintout) {
    EngineProcess e;
    // A new process already holds the start position, with no "position" command sent.
    EXPECT_EQ(e.command("board"), START_BOARD);
    EXPECT_EQ(e.command("BOARD"), START_BOARD);
}

TEST(Board, ListsPrintout) {
    EngineProcess e;
    Lines lists = e.command("lists");
    // Two blocks of 18 lines, each a heading, an empty line and 16 more. This must be an ASSERT,
    // since a shorter reply would make the indexing below run out of range.
    ASSERT_EQ(lists.size(), 36u);
    EXPECT_EQ(lists[0], "Next List ...");
    EXPECT_EQ(lists[1], "");
    // Top row: the list heads (each list starts at the piece read last: h2 = 0x17, g1, ..., h7 = 0x67).
    EXPECT_EQ(lists[2], " 80  17   6   5   7   3   4  80  80  67  76  75  77  73  74  80 ");
    EXPECT_EQ(lists[18], "Prev List ...");
    EXPECT_EQ(lists[19], "");
}

TEST(Position, FenStartposAndSetboard) {
    EngineProcess e;
    EXPECT_EQ(e.command("position fen 8/8/8/8/8/8/8/K6k b - - 0 1"), Lines{});
    EXPECT_EQ(e.command("board"), KINGS_BOARD);
    EXPECT_EQ(e.command("position startpos"), Lines{});
    EXPECT_EQ(e.command("board"), START_BOARD);
    // The board stays as the FEN gives it: the "moves a1a2" after it is not played.
    EXPECT_EQ(e.command("setboard 8/8/8/8/8/8/8/K6k b - - 0 1 moves a1a2"), Lines{});
    EXPECT_EQ(e.command("board"), KINGS_BOARD);
    EXPECT_EQ(e.command("POSITION STARTPOS"), Lines{});
    EXPECT_EQ(e.command("board"), START_BOARD);
}

// Every refused position text answers "FEN error " and leaves the previous position in place.
TEST(Position, RefusalsKeepThePreviousPosition) {
    EngineProcess e;
    // A position other than the start is set first, so a refusal that fell back to the start board
    // would show.
    EXPECT_EQ(e.command("position fen 8/8/8/8/8/8/8/K6k b - - 0 1"), Lines{});
    // In order: no text, only a blank, an unknown piece letter, no kings, two white kings, a rank
    // of nine squares (K, 7, k), four ranks instead of eight, and no black king through
    // "setboard".
    for (const char *line : {
             "position fen",
             "position fen ",
             "position fen rnbqkbnr/pppp1ppp/8/4x3/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
             "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
             "position fen 8/8/8/8/8/8/8/KK5k w - - 0 1",
             "position fen 8/8/8/8/8/8/8/K7k w - - 0 1",
             "position fen 8/8/8/8 w - - 0 1",
             "setboard 8/8/8/8/8/8/8/KQ6 w - - 0 1",
         }) {
        SCOPED_TRACE(line);
        EXPECT_EQ(e.command(line), Lines{ "FEN error " });
        // Checked after each refusal, so a text that was partly applied before being refused is
        // caught at its own line.
        EXPECT_EQ(e.command("board"), KINGS_BOARD);
    }
}
