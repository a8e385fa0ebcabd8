// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of the game commands: the move list of "position", "move", bare moves,
// "undo" and "moves", with their refusals, which must leave the position intact.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_process.h"

using Lines = std::vector<std::string>;

namespace {

// The "board" printout after setting up `setup` in a fresh engine: what a position must
// look like after the commands under test.
Lines board_of(const std::string &setup) {
    EngineProcess e;
    EXPECT_EQ(e.command(setup), Lines{}) << setup;
    return e.command("board");
}

std::string line_field(const Lines &board, const std::string &prefix) {
    for (const std::string &l : board)
        if (l.rfind(prefix, 0) == 0) return l;
    return "";
}

// The knight shuffle g1f3 g8f6 f3g1 f6g8 ..., moves first to first + count - 1.
std::string shuffle(int first, int count) {
    static const char *const cycle[4] = { "g1f3", "g8f6", "f3g1", "f6g8" };
    std::string s;
    for (int i = first; i < first + count; i++) s += std::string(" ") + cycle[i % 4];
    return s;
}

const std::string NO_PLY_ROOM = " (no room for more moves; undo or search first)";
const std::string NO_HIST_ROOM = " (the game history is full)";

}  // namespace

TEST(PositionMoves, ListFollowsAGame) {
    EngineProcess e;
    EXPECT_EQ(e.command("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f6e4"), Lines{});
    Lines board = e.command("board");
    EXPECT_EQ(line_field(board, "total ply"), "total ply: 8");
    // the same position set up from its text: equal but for the game ply
    Lines from_text = board_of("position fen r1bqkb1r/pppp1ppp/2n5/4p3/2B1n3/5N2/PPPP1PPP/RNBQ1RK1 w kq - 0 5");
    for (Lines *b : { &board, &from_text })
        for (std::string &l : *b)
            if (l.rfind("total ply", 0) == 0) l.clear();
    EXPECT_EQ(board, from_text);
    EXPECT_EQ(line_field(board, "Castle"), "Castle: c");
    // "position moves" plays on the current position
    EXPECT_EQ(e.command("position moves d2d3"), Lines{});
    EXPECT_EQ(line_field(e.command("board"), "total ply"), "total ply: 9");
}

TEST(PositionMoves, StopsAtTheFirstBadMove) {
    EngineProcess e;
    EXPECT_EQ(e.command("position startpos moves e2e4 e7e9 g1f3"),
              Lines{ "Error, Invalid move: e7e9 g1f3 " });
    EXPECT_EQ(e.command("board"), board_of("position startpos moves e2e4"));
}

TEST(PositionMoves, PromotionCarriesItsLetterInEitherCase) {
    const std::string fen = "position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves ";
    const Lines promoted = board_of(fen + "a7a8q e8d7");
    EXPECT_EQ(line_field(promoted, "  Q"), "  Q   .   .   .   .   .   .   . ");
    EXPECT_EQ(board_of(fen + "a7a8Q e8d7"), promoted);
    EngineProcess e;
    EXPECT_EQ(e.command(fen + "a7a8 e8d7"), Lines{ "Error, Invalid move: a7a8 e8d7 " });
}

TEST(Undo, TakesBackTheLastMoveOfAList) {
    EngineProcess e;
    EXPECT_EQ(e.command("position startpos moves e2e4 g8f6"), Lines{});
    EXPECT_EQ(e.command("undo"), Lines{ "unmaking move: 0x7655" });
    EXPECT_EQ(e.command("board"), board_of("position startpos moves e2e4"));
    // only the last move of a list keeps its undo record
    EXPECT_EQ(e.command("undo"), Lines{ "undo: no move to take back" });
    EXPECT_EQ(e.command("board"), board_of("position startpos moves e2e4"));
}

TEST(Undo, ConsoleMovesComeBackOneByOne) {
    EngineProcess e;
    const Lines start = e.command("board");
    EXPECT_EQ(e.command("move e2e4"), Lines{});
    EXPECT_EQ(e.command("e7e5"), Lines{});  // a bare move
    EXPECT_EQ(e.command("board"), board_of("position startpos moves e2e4 e7e5"));
    EXPECT_EQ(e.command("undo"), Lines{ "unmaking move: 0x406444" });
    EXPECT_EQ(e.command("board"), board_of("position startpos moves e2e4"));
    EXPECT_EQ(e.command("undo"), Lines{ "unmaking move: 0x401434" });
    EXPECT_EQ(e.command("board"), start);  // the key line included
    EXPECT_EQ(e.command("undo"), Lines{ "undo: no move to take back" });
    EXPECT_EQ(e.command("board"), start);
}

// After a new set-up the moves of the old game cannot be taken back.
TEST(Undo, NothingToTakeBackAfterASetUp) {
    EngineProcess e;
    EXPECT_EQ(e.command("move e2e4"), Lines{});
    EXPECT_EQ(e.command("setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1"), Lines{});
    const Lines kings = e.command("board");
    EXPECT_EQ(e.command("undo"), Lines{ "undo: no move to take back" });
    EXPECT_EQ(e.command("board"), kings);
    EXPECT_EQ(e.command("move e1d1"), Lines{});
    EXPECT_EQ(e.command("undo"), Lines{ "unmaking move: 0x403" });
    EXPECT_EQ(e.command("board"), kings);
}

TEST(Move, NotGeneratedMovesAreRefused) {
    EngineProcess e;
    const Lines start = e.command("board");
    EXPECT_EQ(e.command("move e2e5"), Lines{ "illegal move: e2e5" });
    EXPECT_EQ(e.command("e2e5"), Lines{ "illegal command: e2e5" });
    EXPECT_EQ(e.command("move E2E4"), Lines{ "illegal move: E2E4" });
    EXPECT_EQ(e.command("move"), Lines{ "illegal move: move" });
    EXPECT_EQ(e.command("board"), start);
}

// A generated move that leaves the mover's king attacked is refused like one that is not
// generated, by every way of making a move, and changes nothing.
TEST(Move, MovesIntoCheckAreRefused) {
    EngineProcess e;
    EXPECT_EQ(e.command("position fen 4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1"), Lines{});
    const Lines pinned = e.command("board");
    EXPECT_EQ(e.command("move e2c3"), Lines{ "illegal move: e2c3" });
    EXPECT_EQ(e.command("e2c3"), Lines{ "illegal command: e2c3" });
    EXPECT_EQ(e.command("position moves e2c3"), Lines{ "Error, Invalid move: e2c3 " });
    EXPECT_EQ(e.command("board"), pinned);
    EXPECT_EQ(e.command("move e1d1"), Lines{});
}

// Trying a capture and taking it back would put the captured pawn at the front of its list
// and change the generation order: a refused capture must leave the lists exactly as before.
TEST(Move, RefusedCaptureKeepsTheListOrder) {
    EngineProcess e;
    EXPECT_EQ(e.command("position fen 4k3/8/8/8/3p3p/5N2/8/r3K3 w - - 0 1"), Lines{});
    const Lines lists = e.command("lists");
    const Lines board = e.command("board");
    EXPECT_EQ(e.command("move f3d4"), Lines{ "illegal move: f3d4" });
    EXPECT_EQ(e.command("f3d4"), Lines{ "illegal command: f3d4" });
    EXPECT_EQ(e.command("position moves f3d4"), Lines{ "Error, Invalid move: f3d4 " });
    EXPECT_EQ(e.command("lists"), lists);
    EXPECT_EQ(e.command("board"), board);
}

// A refused move of a list does not spoil the undo record of the move made before it.
TEST(Move, RefusedListMoveKeepsTheUndoRecord) {
    EngineProcess e;
    const std::string fen = "position fen 4k3/8/8/8/8/8/3q4/4K3 w - - 0 1 moves e1f1";
    EXPECT_EQ(e.command(fen + " d2d1 f1g1"), Lines{ "Error, Invalid move: f1g1 " });
    EXPECT_EQ(e.command("undo"), Lines{ "unmaking move: 0x1303" });
    EXPECT_EQ(e.command("board"), board_of(fen));
}

TEST(SetPosition, SideNotToMoveInCheckIsRefused) {
    EngineProcess e;
    const Lines start = e.command("board");
    EXPECT_EQ(e.command("position fen 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1"), Lines{ "FEN error " });
    EXPECT_EQ(e.command("setboard 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1"), Lines{ "FEN error " });
    EXPECT_EQ(e.command("board"), start);
    EXPECT_EQ(e.command("position fen 4k3/8/8/8/8/8/8/4R1K1 b - - 0 1"), Lines{});
}

TEST(Moves, StartPositionInGenerationOrder) {
    EngineProcess e;
    EXPECT_EQ(e.command("moves"),
              (Lines{ "h2h3 ", "h2h4 ", "g2g3 ", "g2g4 ", "f2f3 ", "f2f4 ", "e2e3 ", "e2e4 ",
                      "d2d3 ", "d2d4 ", "c2c3 ", "c2c4 ", "b2b3 ", "b2b4 ", "a2a3 ", "a2a4 ",
                      "g1f3 ", "g1h3 ", "b1a3 ", "b1c3 " }));
}

TEST(Moves, ChecksAreMarked) {
    EngineProcess e;
    EXPECT_EQ(e.command("position startpos moves e2e4 f7f6"), Lines{});
    Lines checks;
    for (const std::string &l : e.command("moves"))
        if (l.find('+') != std::string::npos) checks.push_back(l);
    EXPECT_EQ(checks, Lines{ "d1h5 +" });
    // pseudo-legal moves are listed: the king's step onto an attacked square, and castling
    // is only offered while the king and rook stand ready
    EXPECT_EQ(e.command("position fen 4k3/8/8/8/8/8/8/4K2r w K - 0 1"), Lines{});
    EXPECT_EQ(e.command("moves"), (Lines{ "e1d1 ", "e1f1 ", "e1e2 ", "e1d2 ", "e1f2 " }));
}

// Console moves stop at ply 58, where the per-ply records end; taking one back or a new
// list makes room again.
TEST(Capacity, ConsoleMovesStopAtPly58) {
    EngineProcess e;
    static const char *const cycle[4] = { "g1f3", "g8f6", "f3g1", "f6g8" };
    for (int i = 0; i < 58; i++)
        ASSERT_EQ(e.command(i % 2 ? std::string(cycle[i % 4]) : std::string("move ") + cycle[i % 4]),
                  Lines{}) << i;
    const Lines full = e.command("board");
    EXPECT_EQ(line_field(full, "total ply"), "total ply: 58");
    EXPECT_EQ(e.command("move f3g1"), Lines{ "illegal move: f3g1" + NO_PLY_ROOM });
    EXPECT_EQ(e.command("f3g1"), Lines{ "illegal command: f3g1" + NO_PLY_ROOM });
    EXPECT_EQ(e.command("board"), full);
    EXPECT_EQ(e.command("undo"), Lines{ "unmaking move: 0x7655" });  // g8f6
    EXPECT_EQ(e.command("move g8f6"), Lines{});
    const Lines moves = e.command("moves");  // the commands that generate still work
    EXPECT_NE(std::find(moves.begin(), moves.end(), "f3g1 "), moves.end());
    // a list is made at ply 0, so it plays on
    EXPECT_EQ(e.command("position moves f3g1"), Lines{});
    EXPECT_EQ(e.command("move f6g8"), Lines{});
    EXPECT_EQ(line_field(e.command("board"), "total ply"), "total ply: 60");
}

// The game history keeps room above gameply for a search: 4031 moves are the most a game
// may hold, and a list that would pass them is refused whole.
TEST(Capacity, GameHistoryHasItsLimit) {
    EngineProcess e;
    EXPECT_EQ(e.command("position startpos moves" + shuffle(0, 800)), Lines{});
    for (int from = 800; from < 4000; from += 800)
        EXPECT_EQ(e.command("position moves" + shuffle(from, 800)), Lines{});
    EXPECT_EQ(e.command("position moves" + shuffle(4000, 30)), Lines{});
    EXPECT_EQ(e.command("position moves" + shuffle(4030, 2)),
              Lines{ "Error, the game history is full: 2 moves, room for 1; the position stays" });
    EXPECT_EQ(line_field(e.command("board"), "total ply"), "total ply: 4030");
    EXPECT_EQ(e.command("position moves" + shuffle(4030, 1)), Lines{});
    const Lines full = e.command("board");
    EXPECT_EQ(line_field(full, "total ply"), "total ply: 4031");
    EXPECT_EQ(e.command("position moves f6g8"),
              Lines{ "Error, the game history is full: 1 moves, room for 0; the position stays" });
    EXPECT_EQ(e.command("move f6g8"), Lines{ "illegal move: f6g8" + NO_HIST_ROOM });
    EXPECT_EQ(e.command("f6g8"), Lines{ "illegal command: f6g8" + NO_HIST_ROOM });
    EXPECT_EQ(e.command("board"), full);
    EXPECT_EQ(e.command("undo"), Lines{ "unmaking move: 0x2506" });  // f3g1
    EXPECT_EQ(e.command("move f3g1"), Lines{});
    EXPECT_EQ(e.command("board"), full);
}
