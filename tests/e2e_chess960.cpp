// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of Chess960 through the binary: "UCI_Chess960", position texts in X-FEN
// and Shredder-FEN, castling played and taken back in the two notations, a refused castling
// field, and the option changed between games.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_process.h"
#include "legal_oracle.h"

using Lines = std::vector<std::string>;

namespace {

const std::string CHESS960_ON = "setoption name UCI_Chess960 value true";

// The "board" printout without its game-ply and fifty-move lines: a position played to and
// the same position set up from its text (which starts both at 0) differ only there.
Lines board_without_ply(EngineProcess &e) {
    Lines b = e.command("board");
    b.erase(std::remove_if(b.begin(), b.end(),
                           [](const std::string &l) {
                               return l.rfind("total ply", 0) == 0 || l.rfind("fifty", 0) == 0;
                           }),
            b.end());
    return b;
}

// The board of `fen` as a fresh engine in Chess960 mode sets it up.
Lines board_of_960(const std::string &fen) {
    EngineProcess e;
    EXPECT_EQ(e.command(CHESS960_ON), Lines{});
    EXPECT_EQ(e.command("position fen " + fen), Lines{}) << fen;
    return board_without_ply(e);
}

struct CastlingCase {
    const char *what, *shredder, *xfen, *move, *after;
};

// The castlings that standard chess never shows, each from both forms of its position text.
const CastlingCase castling_cases[] = {
    { "the king already on its square", "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1",
      "1r4kr/8/8/8/8/8/8/1R4KR w KQkq - 0 1", "g1h1", "1r4kr/8/8/8/8/8/8/1R3RK1 b hb - 1 1" },
    { "the rook already on its square", "4k3/8/8/8/8/8/8/4KR2 w F - 0 1",
      "4k3/8/8/8/8/8/8/4KR2 w K - 0 1", "e1f1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1" },
    { "king and rook swap", "4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "4k3/8/8/8/8/8/8/5KR1 w K - 0 1",
      "f1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1" },
    { "the rook between the king and its square", "4k3/8/8/8/8/8/8/1KR5 w C - 0 1",
      "4k3/8/8/8/8/8/8/1KR5 w K - 0 1", "b1c1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1" },
    { "the other castling rook beside the king", "r3k3/8/8/8/8/8/8/RKR5 w CAa - 0 1",
      "r3k3/8/8/8/8/8/8/RKR5 w KQq - 0 1", "b1c1", "r3k3/8/8/8/8/8/8/R4RK1 b a - 1 1" },
    { "black, queen side", "rk6/8/8/8/8/8/8/4K3 b a - 0 1", "rk6/8/8/8/8/8/8/4K3 b q - 0 1",
      "b8a8", "2kr4/8/8/8/8/8/8/4K3 w - - 1 2" },
    { "an inner rook, named by its file in both forms", "4k3/8/8/8/8/8/8/R3K1RR w G - 0 1",
      "4k3/8/8/8/8/8/8/R3K1RR w G - 0 1", "e1g1", "4k3/8/8/8/8/8/8/R4RKR b - - 1 1" },
};

}  // namespace

// Each case played by the move list of "position" and by a console move, from both forms of
// the position text, lands on the position of its text and comes back by "undo".
TEST(Chess960, CastlingCasesPlayedAndTakenBack) {
    for (const CastlingCase &c : castling_cases) {
        SCOPED_TRACE(c.what);
        const Lines before = board_of_960(c.shredder);
        EXPECT_EQ(board_of_960(c.xfen), before);
        const Lines after = board_of_960(c.after);
        for (const char *fen : { c.shredder, c.xfen }) {
            EngineProcess e;
            EXPECT_EQ(e.command(CHESS960_ON), Lines{});
            EXPECT_EQ(e.command(std::string("position fen ") + fen + " moves " + c.move), Lines{});
            EXPECT_EQ(board_without_ply(e), after) << fen;
            Lines undo = e.command("undo");
            ASSERT_EQ(undo.size(), 1u);
            EXPECT_EQ(undo[0].rfind("unmaking move: 0x8", 0), 0u) << undo[0];
            EXPECT_EQ(board_without_ply(e), before) << fen;
            EXPECT_EQ(e.command(std::string("move ") + c.move), Lines{});
            EXPECT_EQ(board_without_ply(e), after) << fen;
            EXPECT_EQ(e.command("undo").size(), 1u);
            EXPECT_EQ(e.command(c.move), Lines{});  // a bare move
            EXPECT_EQ(board_without_ply(e), after) << fen;
            EXPECT_EQ(e.command("undo").size(), 1u);
            EXPECT_EQ(board_without_ply(e), before) << fen;
        }
    }
}

// Castlings that the rules forbid are refused like any illegal move, and change nothing.
TEST(Chess960, ForbiddenCastlingsAreRefused) {
    struct Case { const char *fen, *move; } cases[] = {
        { "r3k3/8/8/8/8/8/8/RKR5 w CAa - 0 1", "b1a1" },  // the other rook stands on c1
        { "4k3/8/8/8/8/8/8/1K3BR1 w G - 0 1", "b1g1" },   // a bishop on the king's way
        { "4kr2/8/8/8/8/8/8/1KR5 w C - 0 1", "b1c1" },    // the king would cross f1
        { "k7/8/8/8/8/8/8/qRK5 w B - 0 1", "c1b1" },      // the rook shields c1 from the queen
    };
    EngineProcess e;
    EXPECT_EQ(e.command(CHESS960_ON), Lines{});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(e.command(std::string("position fen ") + c.fen), Lines{});
        const Lines before = e.command("board");
        EXPECT_EQ(e.command(std::string("position moves ") + c.move),
                  Lines{ std::string("Error, Invalid move: ") + c.move + " " });
        EXPECT_EQ(e.command(std::string("move ") + c.move),
                  Lines{ std::string("illegal move: ") + c.move });
        EXPECT_EQ(e.command("board"), before);
    }
}

// The standard layout castles as the king's two-square move in standard mode and as the king
// taking its rook in Chess960 mode; each mode refuses the other's text.
TEST(Chess960, StandardLayoutInBothNotations) {
    const std::string fen = "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves ";
    EngineProcess standard, chess960;
    EXPECT_EQ(chess960.command(CHESS960_ON), Lines{});
    EXPECT_EQ(standard.command(fen + "e1g1 e8c8"), Lines{});
    EXPECT_EQ(chess960.command(fen + "e1h1 e8a8"), Lines{});
    EXPECT_EQ(board_without_ply(chess960), board_without_ply(standard));
    EXPECT_EQ(standard.command("undo"), Lines{ "unmaking move: 0x807472" });
    EXPECT_EQ(chess960.command("undo"), Lines{ "unmaking move: 0x807472" });
    EXPECT_EQ(board_without_ply(chess960), board_without_ply(standard));
    EXPECT_EQ(standard.command(fen + "e1h1"), Lines{ "Error, Invalid move: e1h1 " });
    EXPECT_EQ(chess960.command(fen + "e1g1"), Lines{ "Error, Invalid move: e1g1 " });
    // the move list writes each mode's form
    EXPECT_EQ(standard.command("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"), Lines{});
    EXPECT_EQ(chess960.command("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"), Lines{});
    const Lines s = standard.command("moves"), c = chess960.command("moves");
    EXPECT_NE(std::find(s.begin(), s.end(), "e1g1 "), s.end());
    EXPECT_NE(std::find(s.begin(), s.end(), "e1c1 "), s.end());
    EXPECT_NE(std::find(c.begin(), c.end(), "e1h1 "), c.end());
    EXPECT_NE(std::find(c.begin(), c.end(), "e1a1 "), c.end());
    EXPECT_EQ(std::find(c.begin(), c.end(), "e1g1 "), c.end());
}

// A castling field that names a rook that is not there is refused with its reason, the
// position kept, and a move list after it is not played; the standard reading takes it.
TEST(Chess960, RefusedCastlingField) {
    EngineProcess e;
    EXPECT_EQ(e.command(CHESS960_ON), Lines{});
    EXPECT_EQ(e.command("position fen 1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1"), Lines{});
    const Lines before = e.command("board");
    EXPECT_EQ(e.command("position fen 4k3/8/8/8/8/8/8/4K2R w KQ - 0 1 moves e1d1"),
              Lines{ "FEN error (the castling field names a rook that is not there)" });
    EXPECT_EQ(e.command("position fen 4k3/8/8/8/8/8/8/R3K1RR w HG - 0 1"),
              Lines{ "FEN error (two castling rooks on one side of the king)" });
    EXPECT_EQ(e.command("board"), before);
    EXPECT_EQ(e.command("setoption name UCI_Chess960 value false"), Lines{});
    EXPECT_EQ(e.command("position fen 4k3/8/8/8/8/8/8/4K2R w KQ - 0 1 moves e1d1"), Lines{});
    EXPECT_EQ(e.command("setoption name UCI_Chess960 value maybe"),
              Lines{ "UCI_Chess960 takes the value true or false: UCI_Chess960 value maybe" });
}

// A front end's session: a standard game, the option on and a Chess960 game with searches,
// then the option off and a standard game again. Every move the engine names is legal in its
// mode's notation.
TEST(Chess960, OptionToggledBetweenGames) {
    EngineProcess e;
    e.send("uci");
    e.read_until("uciok");
    auto best_move = [&](const std::string &go) {
        e.send(go);
        const Lines reply = e.read_until_prefix("bestmove");
        std::string word = reply.back().substr(9);
        return word.substr(0, word.find(' '));
    };
    EXPECT_EQ(e.command("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1"), Lines{});
    std::string best = best_move("go depth 4");
    set_chess960_mode(0);
    Lines legal = legal_moves("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4");
    EXPECT_NE(std::find(legal.begin(), legal.end(), best), legal.end()) << best;

    EXPECT_EQ(e.command(CHESS960_ON), Lines{});
    EXPECT_EQ(e.command("ucinewgame"), Lines{});
    // the king stands on g1 with castling open on both wings: g1h1 and g1b1
    const std::string fen = "1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1";
    EXPECT_EQ(e.command("position fen " + fen), Lines{});
    EXPECT_EQ(best_move("go depth 3 searchmoves g1h1"), "g1h1");
    EXPECT_EQ(best_move("go depth 3 searchmoves g1b1"), "g1b1");
    EXPECT_EQ(e.command("position fen " + fen + " moves g1b1 g8h8"), Lines{});
    best = best_move("go depth 5");
    set_chess960_mode(1);
    legal = legal_moves(fen, { "g1b1", "g8h8" });
    EXPECT_NE(std::find(legal.begin(), legal.end(), best), legal.end()) << best;
    EXPECT_EQ(e.command("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1h1"), Lines{});
    EXPECT_EQ(e.command("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1"),
              Lines{ "Error, Invalid move: e1g1 " });
    // start position 0: 20, 400 and 9,006 leaves at depths 1 to 3, all paths counted
    EXPECT_EQ(e.command("position fen bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1"),
              Lines{});
    const Lines perft = e.command("perft 3");
    ASSERT_EQ(perft.size(), 2u);
    EXPECT_EQ(perft[1].rfind("Nodes: 9426 ", 0), 0u) << perft[1];

    EXPECT_EQ(e.command("setoption name UCI_Chess960 value false"), Lines{});
    EXPECT_EQ(e.command("ucinewgame"), Lines{});
    EXPECT_EQ(e.command("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1"), Lines{});
    EXPECT_EQ(e.command("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1h1"),
              Lines{ "Error, Invalid move: e1h1 " });
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}
