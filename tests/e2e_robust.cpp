// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end robustness tests: the engine driven by a careless or hostile front end. A
// seeded stream of valid and invalid commands must never kill the engine, leave a line
// unanswered or corrupt its position; hostile bytes and overlong lines are shrugged off, and
// so are CR LF line endings, lines and move lists far beyond the line buffer and the game
// history, hash sizes and search limits from outside their range; and the faults found that
// way stay mended (lines read after a search was stopped, a stopped search with no line yet,
// negative clock figures in the console printout, a CR ending a position text).
#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_process.h"
#include "legal_oracle.h"

using Lines = std::vector<std::string>;

namespace {

std::string best_move_of(const std::string &line) {
    std::istringstream in(line);
    std::string word, move;
    in >> word >> move;
    return word == "bestmove" ? move : "";
}

// Checks a "board" printout: eight rows of eight cells, one king of each colour, and a key
// that equals the key the engine computes from scratch for the position it shows, so the
// incrementally kept position has not drifted from what is on the board.
void expect_sane_board(const Lines &out) {
    ASSERT_GE(out.size(), 16u);
    ASSERT_EQ(out[0], "The Board ...");
    std::string fen;
    int kings[2] = { 0, 0 };
    for (int row = 0; row < 8; row++) {
        const std::string &cells = out[2 + row];
        ASSERT_EQ(cells.size(), 32u) << cells;
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const char c = cells[4 * file + 2];
            ASSERT_NE(std::string(".PNBRQKpnbrqk").find(c), std::string::npos) << cells;
            if (c == '.') {
                empty++;
                continue;
            }
            if (empty) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += c;
            if (c == 'K') kings[WHITE]++;
            if (c == 'k') kings[BLACK]++;
        }
        if (empty) fen += static_cast<char>('0' + empty);
        if (row < 7) fen += '/';
    }
    EXPECT_EQ(kings[WHITE], 1);
    EXPECT_EQ(kings[BLACK], 1);

    unsigned castle = 0;
    int side = -1;
    std::string key;
    for (const std::string &l : out) {
        if (l.rfind("Castle: ", 0) == 0) castle = std::stoul(l.substr(8), nullptr, 16);
        if (l.rfind("side: ", 0) == 0) side = std::stoi(l.substr(6));
        if (l.rfind("hash key: ", 0) == 0) key = l;
    }
    ASSERT_TRUE(side == WHITE || side == BLACK);
    fen += side == WHITE ? " w " : " b ";
    const char *letters = "KQkq";
    std::string rights;
    for (int i = 0; i < 4; i++)
        if (castle & (1u << i)) rights += letters[i];
    fen += rights.empty() ? "-" : rights;
    fen += " - 0 1";

    ensure_engine();
    ASSERT_EQ(set_position(fen.c_str()), 0) << fen;
    char expected[64];
    std::snprintf(expected, sizeof expected, "hash key: %08x%08x ",
                  static_cast<unsigned>(board.hash >> 32), static_cast<unsigned>(board.hash));
    EXPECT_EQ(key, expected) << fen;
}

// The "hash key" line "board" prints for fen after moves, computed in this process.
std::string key_line(const std::string &fen, const Lines &moves = {}) {
    legal_moves(fen, moves);  // leaves the position after the moves set up
    char line[64];
    std::snprintf(line, sizeof line, "hash key: %08x%08x ", static_cast<unsigned>(board.hash >> 32),
                  static_cast<unsigned>(board.hash));
    return line;
}

// The line of a "board" printout that starts with prefix, or "".
std::string board_line(const Lines &out, const std::string &prefix) {
    for (const std::string &l : out)
        if (l.rfind(prefix, 0) == 0) return l;
    return "";
}

// Printed output is text: printable characters (and tabs) only, and no number with a sign after its
// decimal point ("0.-05").
void expect_clean(const Lines &out, const std::string &after) {
    for (const std::string &l : out) {
        EXPECT_TRUE(std::all_of(l.begin(), l.end(), [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7f); }))
            << "after " << after << ": " << l;
        EXPECT_EQ(l.find(".-"), std::string::npos) << "after " << after << ": " << l;
    }
}

// A seeded generator of command lines, valid and invalid, that all end by themselves: no
// search is unbounded ("go" carries a depth of 1 to 3, or is "infinite" or "ponder" and is
// followed by "stop"), and "perft" gets small or refused depths only.
class LineMaker {
public:
    explicit LineMaker(uint32_t seed) : rng_(seed) {}

    // One step: the lines to send, and the prefix of the line that closes the reply ("" for
    // a command that only needs the "isready" after it).
    std::pair<Lines, std::string> next() {
        static const char *const words[] = {
            "uci", "isready", "debug", "setoption", "position", "ucinewgame", "go", "stop",
            "ponderhit", "board", "lists", "eval", "bench", "perft", "attacks", "hung", "moves",
            "evasions", "captures", "move", "setboard", "undo", "test", "foo", "e2e4", "UCI",
        };
        const std::string w = pick(words);
        if (w == "isready") return { { w + " " + junk(2) }, "readyok" };  // its own "readyok"
        if (w == "go") {
            const int r = below(10);
            if (r == 0) return { { "go infinite", "stop" }, "bestmove" };
            if (r == 1) return { { "go ponder", "ponderhit", "stop" }, "bestmove" };
            if (r == 2) return { { "go ponder " + junk(2, 1), "stop" }, "bestmove" };
            return { { "go depth " + std::to_string(1 + below(3)) + " " + junk(4, 1) }, "bestmove" };
        }
        if (w == "bench") {
            // only at a depth of 1 to 3, and rarely: ten searches each time
            if (below(3) == 0) return { { "bench " + std::to_string(1 + below(3)) }, "  nps: " };
            return { { "go depth 1" }, "bestmove" };
        }
        if (w == "perft") {
            static const char *const depths[] = { "-1", "0", "1", "2", "3", "60", "x", "",
                                                   "99999999999", "-99999999999", "+2" };
            return { { "perft " + std::string(pick(depths)) }, "" };
        }
        if (w == "position" || w == "setboard") {
            const int r = below(4);
            std::string line = w;
            if (w == "position") line += r == 0 ? " startpos" : r == 1 ? "" : " fen";
            if (r != 0) line += " " + std::string(pick(fens_));
            if (below(2)) line += " moves " + junk(6);
            return { { line }, "" };
        }
        return { { w + " " + junk(5) }, "" };
    }

private:
    template <size_t N>
    const char *pick(const char *const (&list)[N]) { return list[below(N)]; }
    size_t below(size_t n) { return rng_() % n; }

    // Up to n words of mixed sense: moves good and bad, numbers in and out of range,
    // keywords, position texts, printable noise. For "go" the word "Ponder" is left out,
    // since "go ... ponder" waits for a "stop" that only the pondering step sends.
    std::string junk(int n, int for_go = 0) {
        static const char *const tokens[] = {
            "e2e4", "e7e5", "g1f3", "b8c6", "f3g1", "c6b8", "e7e8q", "a7a8n", "e1g1", "i9z0",
            "0", "1", "-1", "3", "1000", "60000", "2147483647", "-2147483648", "99999999999",
            "name", "Hash", "value", "Ponder", "moves", "fen", "startpos", "wtime", "btime",
            "movestogo", "movetime", "nodes", "1k6/8/8/8/8/8/8/K7", "#", "%s%n", "~!@$", "\t",
        };
        std::string s;
        for (size_t i = 0, k = below(n + 1); i < k; i++) {
            std::string t = pick(tokens);
            if (for_go && t == "Ponder") t = "Hash";
            s += (i ? " " : "") + t;
        }
        return s;
    }

    static constexpr const char *fens_[] = {
        "8/8/8/8/8/8/8/K6k w - - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
        "k7/PPPPPPP1/8/8/8/8/ppppppp1/7K w - - 0 1",
        "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",              // no legal move
        "8/8/8/8/8/8/8/K6k w KQkq i3 0 1",             // rights and an en passant to nowhere
        "QQQQQQQQ/8/8/8/8/8/8/K6k w - - 0 1",          // refused: the king not to move is attacked
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", // fields missing
        "8/8/8/8/8/8/8/K6k/8 w - - 0 1",               // too many ranks
        "kk6/8/8/8/8/8/8/K7 w - - 0 1",                // refused: two kings
        "8/8/8/9/8/8/8/K6k w - - 0 1",                 // refused: a rank too long
    };
    std::mt19937 rng_;  // its output is fixed by the standard, so the stream is the same everywhere
};

}  // namespace

TEST(Robust, SeededStreamOfCommandsLeavesASaneEngine) {
    EngineProcess e;
    LineMaker maker(20240611);
    for (int step = 0; step < 300; step++) {
        auto [lines, closing] = maker.next();
        std::string shown;
        for (const std::string &l : lines) shown += l + " | ";
        SCOPED_TRACE("step " + std::to_string(step) + ": " + shown);
        Lines out;
        for (const std::string &l : lines) e.send(l);
        if (!closing.empty()) out = e.read_until_prefix(closing);
        const Lines rest = e.command("");  // an empty line is ignored; then "isready"
        out.insert(out.end(), rest.begin(), rest.end());
        expect_clean(out, shown);
        if (HasFailure()) return;
    }
    expect_sane_board(e.command("board"));
    const Lines perft = e.command("perft 1");
    ASSERT_EQ(perft.size(), 2u);
    EXPECT_EQ(perft[1].rfind("Nodes: ", 0), 0u);
    e.send("quit");
    e.read_until("Bye");
    EXPECT_EQ(e.wait_exit(), 0);
}

// NUL bytes, bytes of 0x80 and above, carriage returns and overlong lines: each line gets an
// answer or is refused, none changes the position unasked, and the engine stays usable.
TEST(Robust, HostileBytesAndOverlongLines) {
    EngineProcess e;
    const std::string start_board = [&] {
        Lines b = e.command("board");
        std::string s;
        for (const std::string &l : b) s += l + "\n";
        return s;
    }();
    const std::string overlong = std::string(INPUT_SIZE + 100, 'x') + "isready";
    const std::string lines[] = {
        std::string("position startpos\0 moves e2e4", 29),   // the NUL ends the line early
        std::string("\0\0\0", 3),
        "\x80\xff\xfe e2e5",
        "\xc3\xa9tat",
        "move \xff\xff\xff\xff",
        "setboard \xff/8/8/8/8/8/8/K6k w - - 0 1",
        "position fen 8/8/8/8/8/8/8/K6k w - \xff\xff 0 1\r",
        "\r\r\r",
        "go depth 1\r",
        overlong,
        "position startpos moves " + std::string(INPUT_SIZE, ' ') + "e2e4",  // refused whole
        std::string(200, 'e') + "2e4",                                  // a word too long
    };
    for (const std::string &l : lines) {
        SCOPED_TRACE(l.substr(0, 40));
        e.send(l);
        if (l.rfind("go", 0) == 0) e.read_until_prefix("bestmove");
        e.command("");
    }
    // the last position set up is the en-passant one; go back to the start and compare
    EXPECT_EQ(e.command("position startpos"), Lines{});
    Lines b = e.command("board");
    std::string now;
    for (const std::string &l : b) now += l + "\n";
    EXPECT_EQ(now, start_board);
}

// "stop" and "isready" arriving together during a search: the stopped search unwinds at the
// node count where it read "stop", and must not read "isready" on its way out; the reply to
// "isready" comes after "bestmove".
TEST(Robust, LinesAfterStopReachTheCommandLoop) {
    EngineProcess e;
    e.command("uci");
    e.send("go infinite\nstop\nisready\nboard\n", true);
    const Lines reply = e.read_until_prefix("bestmove");
    for (const std::string &l : reply) EXPECT_EQ(l.find("Unexpected command"), std::string::npos) << l;
    const Lines after = e.read_until("readyok");
    EXPECT_EQ(after, Lines{ "readyok" });
    EXPECT_EQ(e.read_until_prefix("hash key").front(), "The Board ...");
}

// A search stopped before it has searched one root move through (here "stop" is read at the
// first clock check, inside the first iteration of a capture-heavy position) has no line; it
// still names a legal move.
TEST(Robust, SearchStoppedWithoutALineStillAnswersALegalMove) {
    const char *fen = "k7/8/8/nnnnnnnn/NNNNNNNN/8/8/7K w - - 0 1";
    EngineProcess e;
    e.command("uci");
    e.command(std::string("position fen ") + fen);
    e.send("go infinite\nstop\n", true);
    const Lines reply = e.read_until_prefix("bestmove");
    ASSERT_FALSE(reply.empty());
    const Lines legal = legal_moves(fen);
    const std::string best = best_move_of(reply.back());
    EXPECT_NE(std::find(legal.begin(), legal.end(), best), legal.end()) << reply.back();
    EXPECT_EQ(e.command(""), Lines{});  // and "readyok" follows
}

// The console budget line with a spent clock or a negative "movestogo": one sign in front.
TEST(Robust, BudgetLineWithNegativeFigures) {
    struct Case {
        const char *go;
        const char *line;
    };
    static const Case cases[] = {
        { "go wtime -5", "Using 0.000  secs out of -0.005 time left" },
        { "go wtime 2000 movestogo -1", "Using -1.600  secs out of 3.600 time left" },
        { "go wtime -2147483648 movestogo 1", "Using -1717986.918  secs out of -429496.730 time left" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.go);
        EngineProcess e;
        e.send(c.go);
        const Lines reply = e.read_until_prefix("bestmove");
        auto using_line = std::find_if(reply.begin(), reply.end(),
                                       [](const std::string &l) { return l.rfind("Using", 0) == 0; });
        ASSERT_NE(using_line, reply.end());
        EXPECT_EQ(*using_line, c.line);
    }
}

// A front end that ends its lines with CR LF means the same as one that does not (a CR
// ending a position text used to make it refused, and refusals echoed the CR), and a lone
// CR inside a line separates words like a blank, except in a position's board field, which
// refuses it like any other stray character and keeps the previous position.
TEST(Robust, CarriageReturns) {
    const char *start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char *kings = "8/8/8/8/8/8/8/K6k w - - 0 1";
    struct Case {
        const char *line;
        Lines reply;
        const char *fen;  // the position afterwards, with moves
        Lines moves;
    };
    const Case cases[] = {
        { "position fen 8/8/8/8/8/8/8/K6k\r", {}, kings, {} },
        { "position startpos moves e2e4 e7e5\r\r", {}, start, { "e2e4", "e7e5" } },
        { "g1f3\r", {}, start, { "e2e4", "e7e5", "g1f3" } },
        { "foo\r", { "illegal command: foo" }, start, { "e2e4", "e7e5", "g1f3" } },
        { "setoption name Hash value 8\r", { "setting hash size to 8" }, start, { "e2e4", "e7e5", "g1f3" } },
        { "position startpos\rmoves d2d4\rd7d5", {}, start, { "d2d4", "d7d5" } },
        { "position fen 8/8/8/8/8/8/8/K6k\rw - - 0 1", { "FEN error " }, start, { "d2d4", "d7d5" } },
        { "\r", {}, start, { "d2d4", "d7d5" } },
    };
    EngineProcess e;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(e.command(c.line), c.reply);
        const Lines b = e.command("board\r");
        expect_clean(b, c.line);
        EXPECT_EQ(board_line(b, "hash key: "), key_line(c.fen, c.moves));
    }
    e.send("isready\rboard");  // the word is "isready"; the rest is ignored
    EXPECT_EQ(e.read_until("readyok"), Lines{ "readyok" });
    EXPECT_EQ(e.command(""), Lines{});
    e.send("go depth 2\r");
    const Lines legal = legal_moves(start, { "d2d4", "d7d5" });
    const std::string best = best_move_of(e.read_until_prefix("bestmove").back());
    EXPECT_NE(std::find(legal.begin(), legal.end(), best), legal.end()) << best;
    // during a search: the refusal shows the line without its CR, "isready\r" is answered
    // and "stop\r" stops
    e.send("go infinite\r\nfoo\r\nisready\r\nstop\r\n", true);
    const Lines reply = e.read_until_prefix("bestmove");
    EXPECT_NE(std::find(reply.begin(), reply.end(), "Unexpected command: foo"), reply.end());
    EXPECT_NE(std::find(reply.begin(), reply.end(), "readyok"), reply.end());
    e.send("quit\r");
    e.read_until("Bye");
    EXPECT_EQ(e.wait_exit(), 0);
}

// Lines beyond the 16,383 characters kept, and move lists beyond the game history: a line
// too long is refused whole with one line (a cut one would set up another position), its
// tail is not read as a command, and the position stays; every list that fits on a line fits
// the history, and a list beyond the history's room (where a search still has room above
// it) is refused whole too.
TEST(Robust, HugeLinesAndMoveLists) {
    const char *start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    static const char *const cycle[] = { "g1f3", "g8f6", "f3g1", "f6g8" };
    // count knight moves going on from the game's ply `from`, as text and as a list
    auto knights = [](int from, int count, Lines *played) {
        std::string text;
        for (int i = 0; i < count; i++) {
            text += (i ? " " : "") + std::string(cycle[(from + i) % 4]);
            if (played) played->push_back(cycle[(from + i) % 4]);
        }
        return text;
    };
    const Lines refused = { "line too long: more than " + std::to_string(INPUT_SIZE - 1) +
                            " characters, ignored" };
    EngineProcess e;
    EXPECT_EQ(e.command("position startpos moves e2e4"), Lines{});
    const std::string after_e4 = key_line(start, { "e2e4" });
    EXPECT_EQ(e.command(std::string(100000, 'a')), refused);
    EXPECT_EQ(e.command("position startpos moves " + knights(0, 3300, nullptr)), refused);
    Lines b = e.command("board");
    EXPECT_EQ(board_line(b, "total ply: "), "total ply: 1");
    EXPECT_EQ(board_line(b, "hash key: "), after_e4) << "a refused line changes nothing";

    // the most moves one line carries (3,272) play whole; a game carried on by bare
    // "position moves" lines takes the history up to its room (4,031 plies), and a list
    // beyond that is refused whole with the position kept
    const int longest = (INPUT_SIZE - 1 - 24 + 1) / 5;
    ASSERT_EQ(longest, 3272);
    Lines moves;
    const std::string line = "position startpos moves " + knights(0, longest, &moves);
    ASSERT_LE(line.size(), static_cast<size_t>(INPUT_SIZE - 1));
    EXPECT_EQ(e.command(line), Lines{});
    b = e.command("board");
    EXPECT_EQ(board_line(b, "total ply: "), "total ply: " + std::to_string(longest));
    EXPECT_EQ(board_line(b, "hash key: "), key_line(start, moves));
    const int room = MAX_GAME_PLY - 1 - SEARCH_HIST_ROOM - longest;
    EXPECT_EQ(e.command("position moves " + knights(longest, room + 1, nullptr)),
              Lines{ "Error, the game history is full: " + std::to_string(room + 1) +
                     " moves, room for " + std::to_string(room) + "; the position stays" });
    b = e.command("board");
    EXPECT_EQ(board_line(b, "total ply: "), "total ply: " + std::to_string(longest));
    EXPECT_EQ(board_line(b, "hash key: "), key_line(start, moves)) << "nothing of it is played";
    EXPECT_EQ(e.command("position moves " + knights(longest, room, &moves)), Lines{});
    b = e.command("board");
    EXPECT_EQ(board_line(b, "total ply: "), "total ply: " + std::to_string(longest + room));
    EXPECT_EQ(board_line(b, "hash key: "), key_line(start, moves));
    e.send("go depth 4");
    const Lines legal = legal_moves(start, moves);
    const std::string best = best_move_of(e.read_until_prefix("bestmove").back());
    EXPECT_NE(std::find(legal.begin(), legal.end(), best), legal.end()) << best;
    expect_sane_board(e.command("board"));

    // during a search: refused the same way, and the search goes on to "stop"
    e.command("uci");
    e.send("go infinite");
    e.read_until_prefix("info depth");
    e.send(std::string(INPUT_SIZE + 10, ' ') + "stop");
    EXPECT_EQ(e.read_until_prefix("line too long").back(), refused[0]);
    EXPECT_EQ(e.read_for(300).find("bestmove"), std::string::npos) << "the tail was not read";
    e.send("stop");
    e.read_until_prefix("bestmove");
}

// "setoption name Hash value N" for values from outside the accepted range and in odd
// forms: each is clamped or read as far as it is a number, and the position stays.
TEST(Robust, HashSizesFromOutside) {
    struct Case {
        const char *value;
        int size;  // the size set
    };
    const Case cases[] = {
        { "2", 4 }, { "4", 4 }, { "256", 256 }, { "257", 257 }, { "1024", 1024 },
        { "-2147483649", 4 }, { "+8", 8 }, { "1e3", 16 }, { "0x40", 4 }, { "  12", 12 },
    };
    EngineProcess e;
    EXPECT_EQ(e.command("position startpos moves e2e4"), Lines{});
    const std::string key = key_line("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", { "e2e4" });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(e.command(std::string("setoption name Hash value ") + c.value),
                  Lines{ "setting hash size to " + std::to_string(c.size) });
        EXPECT_EQ(board_line(e.command("board"), "hash key: "), key);
    }
    e.send("go depth 3");
    e.read_until_prefix("bestmove");
}

// A table the machine cannot give (here, under a limit of its address space) leaves the
// table in use, says so in one line, and the engine searches on with it; a size beyond the
// declared maximum is taken as the maximum, 64 GB.
TEST(Robust, HashTableBeyondTheMemoryKeepsTheTable) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#endif
#endif
    ChildOptions small;
    small.address_space_limit = 320LL << 20;  // room for 64 MB, not for 1,024
    EngineProcess limited(small);
    limited.command("uci");
    EXPECT_EQ(limited.command("setoption name Hash value 64"), Lines{ "setting hash size to 64" });
    EXPECT_EQ(limited.command("setoption name Hash value 1024"),
              Lines{ "cannot allocate 1024 MB for the hash table: keeping the 64 MB table" });
    EXPECT_EQ(limited.command("setoption name Hash value 99999999999"),
              Lines{ "cannot allocate 65536 MB for the hash table: keeping the 64 MB table" });
    limited.send("go depth 6");
    EXPECT_EQ(limited.read_until_prefix("bestmove").back().compare(0, 9, "bestmove "), 0);
    EXPECT_EQ(limited.command("setoption name Hash value 8"), Lines{ "setting hash size to 8" });
    limited.send("go depth 6");
    limited.read_until_prefix("bestmove");
    limited.send("quit");
    EXPECT_EQ(limited.wait_exit(), 0);
}

// "go movetime" and "go nodes" without a clock, with numbers huge, negative or missing. A
// huge one is a limit beyond reach (the search runs until "stop"), 0 or less counts as 1
// (the search ends by itself once its first iteration is over), a keyword without a number
// is absent (the kept clock, 0, is budgeted, and spent after the first iteration). After
// each the engine is ready and the position unchanged.
TEST(Robust, MoveTimeAndNodesOutOfRange) {
    const char *fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    struct Case {
        const char *go;
        bool runs_on;   // still searching at depth 8: needs "stop"
        bool first;     // ends with the first iteration, which no limit cuts short
    };
    const Case cases[] = {
        { "go movetime 99999999999", true, false },
        { "go nodes 99999999999", true, false },
        { "go movetime 2147483647 nodes 2147483647", true, false },
        { "go movetime -99999999999", false, false },
        { "go movetime 0", false, false },
        { "go nodes -1", false, true },
        { "go nodes -99999999999", false, true },
        { "go nodes", false, true },
        { "go nodes x", false, true },
        { "go movetime", false, true },
        { "go movetime - 5", false, true },
    };
    EngineProcess e;
    e.command("uci");
    e.command(std::string("position fen ") + fen);
    const std::string key = key_line(fen);
    const Lines legal = legal_moves(fen);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.go);
        e.send(c.go);
        Lines reply;
        if (c.runs_on) {
            reply = e.read_until_prefix("info depth 8 ");
            e.send("stop");
        }
        const Lines rest = e.read_until_prefix("bestmove");
        reply.insert(reply.end(), rest.begin(), rest.end());
        const std::string best = best_move_of(reply.back());
        EXPECT_NE(std::find(legal.begin(), legal.end(), best), legal.end()) << reply.back();
        if (c.first) {
            const auto info = std::find_if(reply.rbegin(), reply.rend(), [](const std::string &l) {
                return l.rfind("info depth ", 0) == 0;
            });
            ASSERT_NE(info, reply.rend());
            EXPECT_EQ(info->rfind("info depth 1 ", 0), 0u) << *info;
            EXPECT_EQ(info->find(" pv " + best + " "), info->find(" pv ")) << "its move is the answer";
        }
        EXPECT_EQ(e.command(""), Lines{});
        EXPECT_EQ(board_line(e.command("board"), "hash key: "), key);
    }
}
