// SPDX-License-Identifier: GPL-3.0-or-later
// soak.cpp -- plays many complete games of the engine against itself, or against another
// UCI engine, through the UCI dialogue, at a fast clock and several games at once, and
// checks every line the engine prints.
//
// Usage: quenox_soak [--games N] [--jobs J] [--seed S] [--engine PATH] [--base MS]
//                    [--inc MS] [--margin MS] [--hang MS] [--ply-cap N]
//                    [--opponent PATH] [--option NAME[=VALUE]] [--opponent-option NAME[=VALUE]]
//
// Each game starts from a few seeded random plies (so that games differ and a game can be
// played again from its number and the seed) and is then played by two engine processes,
// one per side, as a front end runs a match: each process sees only its own turns, keeps
// its hash table and killers across them, and lives for all the games of its worker, with
// "ucinewgame" between games. Every reply is judged by the engine's own move generator and
// legality test, linked into this program: the "bestmove" and its "ponder" move, and every
// move of every principal variation printed in an "info" line. Every line is rebuilt from
// the values read and compared byte for byte with what was printed, so a stray blank, sign
// or field is caught as surely as a wrong value.
//
// The engine processes, the legal moves and the clock of the deadlines come from the support
// library of the tools and the tests (support.h).
//
// The program adjudicates the games itself (checkmate, stalemate, threefold repetition, the
// fifty-move rule, insufficient material, a ply cap) and ends a game as a failure when the
// engine answers later than its own budget plus a margin, runs its clock out, stops
// answering (a hang), exits (a crash), names an illegal move or prints a malformed line.
// It prints the games, plies and results (by colour and by reason), the figures of the
// replies' lateness, and every failure with the game's moves from the start position, and
// exits with status 1 when any failure was seen (2 on a bad command line).
//
// With --opponent the engine plays that program instead of itself: the two games of a pair
// (0 and 1, 2 and 3, ...) open with the same random plies, the engine white in the first
// and black in the second. The opponent may be any UCI engine: only its moves and its
// clock are judged (its "info" lines follow its own rules, and its budget is its own), and
// its failures lose its games without failing the run. --option and --opponent-option send
// "setoption name NAME [value VALUE]" to each process of that side once after "uci". The
// summary adds the engine's score against the opponent with the Elo difference it stands
// for and that figure's 95 % error.
//
// For each side the summary gives the time used as a share of the clock: the ms its moves
// took over everything its clock received (the start time and an increment per move made).
//
// Games are spread over worker processes forked from this one: the engine's routines work
// on one global position, so each worker needs its own copy of them. Game g is played by
// worker g % jobs from the seed and g alone (its pair with an opponent), so its moves do not
// depend on the number of workers (only the engines' timing does).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "quenox.h"
#include "support.h"

// ---- settings ------------------------------------------------------------------------

constexpr int MIN_RANDOM_PLIES = 2;     // seeded random plies that open each game
constexpr int MAX_RANDOM_PLIES = 8;
constexpr int INFO_TIME_SLACK = 20;     // ms an "info" time may exceed the wall time seen here
constexpr int START_TIMEOUT = 10000;    // ms for the banner and "uciok", "readyok", "Bye"

// Games are adjudicated at 500 plies unless asked otherwise; --ply-cap goes up to the
// longest game the engine takes on one "position" line (1,983 plies).
constexpr int DEFAULT_PLY_CAP = 500;
constexpr int MAX_PLY_CAP = MAX_GAME_MOVES;
static_assert(24 + MAX_PLY_CAP * LONGEST_MOVE_TEXT < INPUT_SIZE,
              "a game's position line fits the engine's input line");

struct Settings {
    int games = 100;
    int jobs = 6;
    uint64_t seed = 1;
    std::string engine = QUENOX_BINARY;
    int base = 2000;      // ms on each clock at the start of a game
    int inc = 20;         // ms added after each move
    int margin = 200;     // ms a reply may come after the engine's own budget
    int hang = 10000;     // ms after the budget at which a silent engine counts as hung
    int ply_cap = DEFAULT_PLY_CAP;
    std::string opponent;                  // empty: the engine plays itself
    std::vector<std::string> options[2];   // "NAME" or "NAME=VALUE", engine and opponent
};

// The two sides of a run: the engine under test, and its opponent (itself without one).
constexpr int TESTED = 0, OPPONENT = 1;

// The path of side who's program.
static const std::string &program_of(const Settings &set, int who) {
    return who == OPPONENT && !set.opponent.empty() ? set.opponent : set.engine;
}

// Whether side who's lines are judged by this engine's rules: the tested engine's always,
// the opponent's only when it is this engine too.
static bool judged_strictly(const Settings &set, int who) {
    return who == TESTED || set.opponent.empty();
}

// How a game ended. The first ones are the adjudications; the rest are failures, each of
// which loses the game for the side whose engine failed.
enum Reason {
    CHECKMATE, STALEMATE, REPETITION, FIFTY_MOVES, INSUFFICIENT, PLY_CAP,
    TIME_LOSS, CRASH, HANG, ILLEGAL_MOVE, MALFORMED, REASON_COUNT
};
static const char *const reason_name[REASON_COUNT] = {
    "checkmate", "stalemate", "repetition", "fifty moves", "insufficient material",
    "ply cap", "time", "crash", "hang", "illegal move", "malformed line"
};
constexpr int FIRST_FAILURE = TIME_LOSS;

enum Result { WHITE_WINS, DRAW, BLACK_WINS, RESULT_COUNT };
static const char *const result_name[RESULT_COUNT] = { "white wins", "draws", "black wins" };

// Replies are sorted by how many ms they came after the engine's budget; the upper bounds
// of the bands (the last is open).
constexpr int LATE_BANDS = 8;
static const int late_band_top[LATE_BANDS - 1] = { 0, 5, 10, 25, 50, 100, 200 };

// ---- engine processes ----------------------------------------------------------------
// Each side's engine is a child process of the support library's (support.h).

using Engine = ChildProcess;

// Writes a line; false when the engine no longer reads (it has exited).
static bool send_line(Engine &e, const std::string &text) {
    return send_to_child(e, text + "\n");
}

// ---- the game position, kept by the engine's own routines ----------------------------

struct Game {
    std::vector<std::string> moves;  // from the start position
    std::vector<int> words;          // the same moves as move words
    std::vector<HashKey> keys;       // key of the position before each move, then the current
};

// Plays a legal move on the board at ply 0, as the engine's "position" list does, so the
// game may run to the history limit however long it gets. Only the last move keeps its
// undo record, and the next generation at ply 0 spoils that: a game is never taken back,
// only played again from the start (replay_game).
static void play_move(Game &game, int move) {
    game.moves.push_back(lan_move(move));
    game.words.push_back(move);
    ply = 0;
    make_move(move);
    game.keys.push_back(board.hash);
}

// Sets up the start position and an empty game.
static void start_game(Game &game) {
    game = Game();
    set_position(START_FEN);
    game.keys.push_back(board.hash);
}

// Puts the board back to the position after the moves of game.
static void replay_game(const Game &game) {
    Game again;
    start_game(again);
    for (int m : game.words) play_move(again, m);
}

// Neither side can mate: kings alone, or with one minor piece, or with bishops that all
// stand on squares of one colour.
static bool insufficient_material() {
    int minors = 0, knights = 0, bishop_colours = 0;
    for (int sq = 0; sq < 128; sq++) {
        if (!on_board(sq) || board.square[sq] == EMPTY) continue;
        int type = board.square[sq] & 7;
        if (type == PAWN || type == ROOK || type == QUEEN) return false;
        if (type == KNIGHT) knights++;
        if (type == BISHOP) bishop_colours |= 1 << (((sq >> 4) + (sq & 15)) & 1);
        if (type != KING) minors++;
    }
    return minors <= 1 || (knights == 0 && bishop_colours != 3);
}

// Whether the game is over on the board, and why; reason is set only when it is.
static bool game_over(const Game &game, int ply_cap, Reason &reason) {
    if (root_legal_moves().empty()) {
        reason = in_check(board.side) ? CHECKMATE : STALEMATE;
        return true;
    }
    int seen = 0;  // the current position among those since the last capture or pawn move
    for (size_t i = game.keys.size() - 1 - std::min<size_t>(board.fifty, game.keys.size() - 1);
         i < game.keys.size(); i++)
        seen += game.keys[i] == board.hash;
    if (seen >= 3) reason = REPETITION;
    else if (board.fifty >= 100) reason = FIFTY_MOVES;
    else if (insufficient_material()) reason = INSUFFICIENT;
    else if (static_cast<int>(game.moves.size()) >= ply_cap) reason = PLY_CAP;
    else return false;
    return true;
}

// The budget the engine gives itself for its clock of clock ms on the board's position:
// its own allocation, run here with the same inputs as the "go" this program sends (and
// the move overhead the run sets, see run_worker).
static int engine_budget(int clock, int inc) {
    ClockRequest request;
    request.time[board.side] = clock;
    request.time_given[board.side] = 1;
    request.increment[board.side] = inc;
    request.overhead = play_options.move_overhead;
    return static_cast<int>(clock_budget(request, 0, board.side, board.gameply).budget);
}

// ---- the form of the engine's lines --------------------------------------------------

// What the lines of one search must agree with: figures never go down within a search.
struct SearchTrace {
    long long started;  // clock value (ms) at which "go" was sent
    long long nodes = 0, time = 0;
    // the last depth of each line, index K of "multipv K" (0: a report without it); a line
    // of a MultiPV search left behind by a stopped iteration keeps the depth it reached
    long long depth[MAX_MULTIPV + 1] = {};
};

static std::vector<std::string> split_words(const std::string &line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// A number as the engine prints it (%d or %u: digits, a minus sign only where allowed).
static bool read_number(const std::string &text, bool sign, long long &value) {
    size_t start = sign && !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == start || text.size() > start + 18) return false;
    for (size_t i = start; i < text.size(); i++)
        if (text[i] < '0' || text[i] > '9') return false;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

// Plays the moves of a principal variation from the board's position and takes them back;
// an empty text when each is legal in turn, else what is wrong.
static std::string check_line(const std::vector<std::string> &line) {
    std::string fault;
    std::vector<int> made;
    ply = 0;
    know_stack[0].ms = &move_stack[0];
    for (const std::string &text : line) {
        int m = find_legal(legal_moves(), text);
        if (!m) {
            fault = "illegal move " + text + " in the principal variation";
            break;
        }
        make_move(m);
        made.push_back(m);
    }
    for (size_t i = made.size(); i-- > 0;) unmake_move(made[i]);
    return fault;
}

// Checks one "info" line against the position and the lines before it; an empty text when
// it is well formed, else what is wrong.
static std::string check_info(const std::string &line, SearchTrace &trace) {
    std::vector<std::string> w = split_words(line);
    long long elapsed = steady_ms() - trace.started;
    long long a, b, c, d;
    if (w.size() == 5 && w[1] == "nodes" && w[3] == "nps") {  // the progress line
        if (!read_number(w[2], false, a) || !read_number(w[4], false, b)) return "bad number";
        if ("info nodes " + std::to_string(a) + " nps " + std::to_string(b) != line)
            return "not in the printed form";
        if (b % 1000 != 0) return "nps is not a whole number of nodes per millisecond";
        if (a < trace.nodes) return "node count went down";
        trace.nodes = a;
        return "";
    }
    // With MultiPV above 1 each report names its line, "info depth N multipv K score ...";
    // the words after it are those of a plain report.
    int k = 0;
    if (w.size() > 4 && w[1] == "depth" && w[3] == "multipv") {
        if (!read_number(w[4], false, a) || a < 1 || a > MAX_MULTIPV) return "bad multipv";
        k = static_cast<int>(a);
        w.erase(w.begin() + 3, w.begin() + 5);
    }
    const std::string multipv = k ? " multipv " + std::to_string(k) : "";
    if (w.size() < 11 || w[1] != "depth" || w[3] != "score" || (w[4] != "cp" && w[4] != "mate") ||
        w[6] != "time" || w[8] != "nodes" || w[10] != "pv")
        return "not an info line of a known form";
    if (!read_number(w[2], false, a) || !read_number(w[5], true, b) ||
        !read_number(w[7], false, c) || !read_number(w[9], false, d))
        return "bad number";
    std::vector<std::string> line_moves(w.begin() + 11, w.end());
    std::string rebuilt = "info depth " + std::to_string(a) + multipv + " score " + w[4] + " " +
                          std::to_string(b) + " time " + std::to_string(c) + " nodes " +
                          std::to_string(d) + " pv ";
    for (const std::string &m : line_moves) rebuilt += m + " ";
    if (rebuilt != line) return "not in the printed form";
    if (a < 1 || a > MAX_SEARCH_PLY) return "depth out of range";
    if (w[4] == "cp" && (b < -32567 || b > 32567)) return "centipawn score beyond the mate bound";
    // Mates reach from 1 to 100 moves. "mate 0" is the report of a score of 32767 or -32767,
    // which is never a position's value but can be a bound: a node whose every move is
    // pruned by futility returns -32767, the root sees 32767 as a cut-off and reports that
    // window failure before it searches again at the same depth.
    if (w[4] == "mate" && (b < -100 || b > 100)) return "mate distance out of range";
    if (static_cast<long long>(line_moves.size()) > a) return "principal variation longer than the depth";
    if (a < trace.depth[k]) return "depth went down";
    if (d < trace.nodes) return "node count went down";
    if (c < trace.time) return "time went down";
    if (c > elapsed + INFO_TIME_SLACK) return "time beyond the time since \"go\"";
    trace.depth[k] = a;
    trace.nodes = d;
    trace.time = c;
    return check_line(line_moves);
}

// ---- one game ------------------------------------------------------------------------

struct GameReport {
    int number = 0;
    Result result = DRAW;
    Reason reason = PLY_CAP;
    int failed = -1;                 // the side (TESTED, OPPONENT) whose failure ended it
    long long used[2] = {};          // ms the moves of each side took
    int made[2] = {};                // moves each side made
    int lowest_clock[2] = { INT32_MAX, INT32_MAX };  // ms left right after a move, by side
    int replies = 0, info_lines = 0;
    int late_max = -1000000;         // ms after the budget, the latest reply
    int late_bands[LATE_BANDS] = {};
    std::string failure;             // what went wrong, for a failure
    std::vector<std::string> moves;  // the game record from the start position
};

static std::string position_command(const Game &game) {
    std::string text = "position startpos";
    if (!game.moves.empty()) text += " moves";
    for (const std::string &m : game.moves) text += " " + m;
    return text;
}

// The text with its control characters written as \xNN, so that an engine line shows as it
// was printed (a stray carriage return included) and a report stays on one line.
static std::string printable(const std::string &text) {
    std::string s;
    for (unsigned char c : text) {
        if (c >= 0x20 && c != 0x7F) {
            s += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        }
    }
    return s;
}

// The side (TESTED or OPPONENT) that plays colour in game n.
static int side_of(int n, int colour) {
    return colour == WHITE ? n % 2 : 1 - n % 2;
}

// Ends the game as a failure of side's engine.
static void fail(GameReport &report, int side, Reason reason, const std::string &what) {
    report.failed = side_of(report.number, side);
    report.reason = reason;
    report.result = side == WHITE ? BLACK_WINS : WHITE_WINS;
    report.failure = printable(std::string(side == WHITE ? "white" : "black") + ": " + what);
}

// The failure that a read status other than LINE stands for, while waiting for what.
static void fail_read(GameReport &report, int side, ReadStatus status, Engine &e,
                      const std::string &what) {
    if (status == TIMED_OUT) fail(report, side, HANG, "no answer while waiting for " + what);
    else fail(report, side, CRASH,
              "the engine ended (" + stop_child(e, true) + ") while waiting for " + what);
}

// "uci" on a freshly started engine: the banner, then the identification up to "uciok"
// (for another engine, whatever it prints before "uciok").
static bool handshake(Engine &e, GameReport &report, int side, bool strict) {
    if (!send_line(e, "uci")) {
        fail_read(report, side, CLOSED, e, "\"uciok\"");
        return false;
    }
    long long deadline = steady_ms() + START_TIMEOUT;
    std::string line;
    bool named = false;
    for (ReadStatus s; (s = read_child_line(e, line, deadline)) == LINE;) {
        if (line == "uciok") {
            if (named) return true;
            fail(report, side, MALFORMED, "\"uciok\" without an \"id name\" line");
            return false;
        }
        if (line.rfind("id name ", 0) == 0) named = true;
        else if (strict && named && line.rfind("id ", 0) != 0 && line.rfind("option name ", 0) != 0) {
            fail(report, side, MALFORMED, "unexpected line after \"uci\": " + line);
            return false;
        }
    }
    fail_read(report, side, e.eof ? CLOSED : TIMED_OUT, e, "\"uciok\"");
    return false;
}

// The options of a side, once after "uci": "setoption name NAME [value VALUE]" for each,
// then "isready"; whatever comes before "readyok" (the engine's "setting hash size" line,
// for one) is passed over.
static bool send_options(Engine &e, const std::vector<std::string> &options, GameReport &report,
                         int side) {
    if (options.empty()) return true;
    for (const std::string &o : options) {
        const size_t eq = o.find('=');
        const std::string line = eq == std::string::npos
                                     ? "setoption name " + o
                                     : "setoption name " + o.substr(0, eq) + " value " + o.substr(eq + 1);
        if (!send_line(e, line)) {
            fail_read(report, side, CLOSED, e, "\"readyok\" after the options");
            return false;
        }
    }
    if (!send_line(e, "isready")) {
        fail_read(report, side, CLOSED, e, "\"readyok\" after the options");
        return false;
    }
    const long long deadline = steady_ms() + START_TIMEOUT;
    std::string line;
    ReadStatus s;
    while ((s = read_child_line(e, line, deadline)) == LINE)
        if (line == "readyok") return true;
    fail_read(report, side, s, e, "\"readyok\" after the options");
    return false;
}

// "ucinewgame" and "isready", answered by "readyok" and nothing else.
static bool new_game(Engine &e, GameReport &report, int side) {
    std::string line;
    if (!send_line(e, "ucinewgame") || !send_line(e, "isready")) {
        fail_read(report, side, CLOSED, e, "\"readyok\"");
        return false;
    }
    ReadStatus s = read_child_line(e, line, steady_ms() + START_TIMEOUT);
    if (s != LINE) {
        fail_read(report, side, s, e, "\"readyok\"");
        return false;
    }
    if (line != "readyok") {
        fail(report, side, MALFORMED, "\"" + line + "\" instead of \"readyok\"");
        return false;
    }
    return true;
}

// One engine move: the position and the clocks go out, every line that comes back is
// checked, and the answer is judged and played. False when the game ended in a failure.
static bool engine_move(Engine &e, Game &game, int clocks[2], const Settings &set,
                        GameReport &report) {
    const int side = board.side;
    const int who = side_of(report.number, side);
    const bool strict = judged_strictly(set, who);
    // another engine's budget is its own: it is held to its clock alone
    const int budget = strict ? engine_budget(clocks[side], set.inc) : clocks[side];
    const std::vector<int> legal = root_legal_moves();
    SearchTrace trace;
    trace.started = steady_ms();
    if (!send_line(e, position_command(game)) ||
        !send_line(e, "go wtime " + std::to_string(clocks[WHITE]) + " btime " +
                          std::to_string(clocks[BLACK]) + " winc " + std::to_string(set.inc) +
                          " binc " + std::to_string(set.inc))) {
        fail_read(report, side, CLOSED, e, "\"bestmove\"");
        return false;
    }
    const long long deadline = trace.started + budget + set.hang;
    std::string line;
    for (;;) {
        ReadStatus s = read_child_line(e, line, deadline);
        if (s != LINE) {
            fail_read(report, side, s, e, "\"bestmove\"");
            return false;
        }
        if (line.rfind("bestmove ", 0) == 0) break;
        if (!strict) continue;
        if (line.rfind("info ", 0) != 0) {
            fail(report, side, MALFORMED, "unexpected line: \"" + line + "\"");
            return false;
        }
        report.info_lines++;
        std::string fault = check_info(line, trace);
        if (!fault.empty()) {
            fail(report, side, MALFORMED, fault + ": \"" + line + "\"");
            return false;
        }
    }
    const int elapsed = static_cast<int>(steady_ms() - trace.started);

    // the answer: "bestmove M " or "bestmove M ponder P", both legal in turn (another
    // engine's blanks are its own)
    const std::vector<std::string> w = split_words(line);
    const bool ponder = w.size() == 4 && w[2] == "ponder";
    if ((w.size() != 2 && !ponder) ||
        (strict && (ponder ? "bestmove " + w[1] + " ponder " + w[3] : "bestmove " + w[1] + " ") != line)) {
        fail(report, side, MALFORMED, "not in the printed form: \"" + line + "\"");
        return false;
    }
    const int move = find_legal(legal, w[1]);
    if (!move) {
        fail(report, side, ILLEGAL_MOVE, "bestmove " + w[1]);
        return false;
    }
    if (ponder) {
        std::string fault = check_line({ w[1], w[3] });
        if (!fault.empty()) {
            fail(report, side, ILLEGAL_MOVE, "ponder move " + w[3] + " after " + w[1]);
            return false;
        }
    }

    // the clock: within the budget plus the margin, and never run out
    const int late = elapsed - budget;
    report.replies++;
    report.used[who] += elapsed;
    report.made[who]++;
    if (strict) {
        report.late_max = std::max(report.late_max, late);
        int band = 0;
        while (band < LATE_BANDS - 1 && late > late_band_top[band]) band++;
        report.late_bands[band]++;
    }
    clocks[side] -= elapsed;
    report.lowest_clock[who] = std::min(report.lowest_clock[who], clocks[side]);
    if ((strict && late > set.margin) || clocks[side] < 0) {
        fail(report, side, TIME_LOSS,
             "answered after " + std::to_string(elapsed) + " ms with a budget of " +
                 std::to_string(budget) + " ms and " + std::to_string(clocks[side] + elapsed) +
                 " ms on its clock");
        return false;
    }
    clocks[side] += set.inc;
    play_move(game, move);
    return true;
}

// Plays game number n with engines[TESTED] as white when n is even, engines[OPPONENT]
// otherwise. An engine that is not running is started first; after a failure both are
// ended, so the next game starts with fresh processes.
static GameReport play_game(int n, Engine engines[2], const Settings &set) {
    GameReport report;
    report.number = n;
    Game game;
    start_game(game);

    // the opening: seeded random plies that do not end the game, the same for both games
    // of a pair against an opponent
    const int opening = set.opponent.empty() ? n : n / 2;
    std::seed_seq seq{ static_cast<uint32_t>(set.seed), static_cast<uint32_t>(set.seed >> 32),
                       static_cast<uint32_t>(opening) };
    std::mt19937_64 random(seq);
    const int plies = MIN_RANDOM_PLIES +
                      static_cast<int>(random() % (MAX_RANDOM_PLIES - MIN_RANDOM_PLIES + 1));
    for (int i = 0; i < plies; i++) {
        std::vector<int> choices;
        for (int m : root_legal_moves()) {
            Game trial = game;
            play_move(trial, m);
            Reason r;
            if (!game_over(trial, set.ply_cap, r)) choices.push_back(m);
            replay_game(game);
        }
        if (choices.empty()) break;
        play_move(game, choices[random() % choices.size()]);
    }

    Engine *by_colour[2] = { &engines[side_of(n, WHITE)], &engines[side_of(n, BLACK)] };
    bool ok = true;
    for (int side = WHITE; ok && side <= BLACK; side++) {
        Engine &e = *by_colour[side];
        const int who = side_of(n, side);
        if (e.pid < 0) {
            if (!start_child(e, { program_of(set, who) })) {
                fail(report, side, CRASH, "cannot start " + program_of(set, who));
                ok = false;
            } else {
                ok = handshake(e, report, side, judged_strictly(set, who)) &&
                     send_options(e, set.options[who], report, side);
            }
        }
        ok = ok && new_game(e, report, side);
    }
    int clocks[2] = { set.base, set.base };
    Reason reason;
    while (ok && !game_over(game, set.ply_cap, reason))
        ok = engine_move(*by_colour[board.side], game, clocks, set, report);
    if (ok) {
        report.reason = reason;
        report.result = reason != CHECKMATE ? DRAW : board.side == WHITE ? BLACK_WINS : WHITE_WINS;
    } else {
        stop_child(engines[0], false);
        stop_child(engines[1], false);
    }
    report.moves = game.moves;
    return report;
}

// ---- workers and the summary ---------------------------------------------------------

// A game report travels from a worker to the summary as one line: the figures separated by
// blanks (number, result, reason, replies, info lines, latest, the bands), a tab, the
// failure text (which holds no tab or newline, see printable), a tab, then the moves.
static std::string encode(const GameReport &r) {
    std::ostringstream s;
    s << r.number << ' ' << r.result << ' ' << r.reason << ' ' << r.failed << ' ' << r.used[0]
      << ' ' << r.used[1] << ' ' << r.made[0] << ' ' << r.made[1] << ' ' << r.lowest_clock[0]
      << ' ' << r.lowest_clock[1] << ' ' << r.replies << ' '
      << r.info_lines << ' ' << r.late_max;
    for (int b : r.late_bands) s << ' ' << b;
    s << '\t' << r.failure << '\t';
    for (const std::string &m : r.moves) s << m << ' ';
    s << '\n';
    return s.str();
}

static bool decode(const std::string &line, GameReport &r) {
    size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
    if (t1 == std::string::npos || t2 == std::string::npos) return false;
    std::istringstream head(line.substr(0, t1));
    int result, reason;
    head >> r.number >> result >> reason >> r.failed >> r.used[0] >> r.used[1] >> r.made[0] >>
        r.made[1] >> r.lowest_clock[0] >> r.lowest_clock[1] >> r.replies >> r.info_lines >>
        r.late_max;
    for (int &b : r.late_bands) head >> b;
    if (!head || result < 0 || result >= RESULT_COUNT || reason < 0 || reason >= REASON_COUNT)
        return false;
    r.result = static_cast<Result>(result);
    r.reason = static_cast<Reason>(reason);
    r.failure = line.substr(t1 + 1, t2 - t1 - 1);
    r.moves = split_words(line.substr(t2 + 1));
    return true;
}

// Plays games first, first + step, ... below the total and writes their reports to out.
// At the end both engines get "quit" and must say "Bye" and exit with status 0; a fault
// there is reported as a failure of game -1 with no moves.
static void run_worker(int first, int step, const Settings &set, int out) {
    init_quenox();
    game_flags |= UCI_MODE;  // the engine's routines run as in a UCI dialogue
    // the budget that judges the engine's replies spends the overhead the engine is given
    for (const std::string &o : set.options[TESTED])
        if (strncasecmp(o.c_str(), "Move Overhead=", 14) == 0)
            play_options.move_overhead = std::clamp(std::atoi(o.c_str() + 14), 0, MAX_MOVE_OVERHEAD);
    Engine engines[2];
    auto put = [out](const std::string &text) {
        for (size_t done = 0; done < text.size();) {
            ssize_t n = write(out, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(3);  // the summary has gone: nothing to report to
            done += static_cast<size_t>(n);
        }
    };
    for (int n = first; n < set.games; n += step) put(encode(play_game(n, engines, set)));
    for (int i = 0; i < 2; i++) {
        if (engines[i].pid < 0) continue;
        std::string line;
        if (!judged_strictly(set, i)) {  // another engine may say nothing and exit as it likes
            send_line(engines[i], "quit");
            stop_child(engines[i], true);
            continue;
        }
        bool bye = send_line(engines[i], "quit") &&
                   read_child_line(engines[i], line, steady_ms() + START_TIMEOUT) == LINE &&
                   line == "Bye";
        std::string how = stop_child(engines[i], true);
        if (!bye || how != "exit status 0") {
            GameReport r;
            r.number = -1;
            r.reason = CRASH;
            r.failure = printable("\"quit\" was answered by \"" + line + "\" and " + how);
            put(encode(r));
        }
    }
}

struct Summary {
    int games = 0, plies = 0, replies = 0, info_lines = 0;
    int counts[RESULT_COUNT][REASON_COUNT] = {};
    int late_bands[LATE_BANDS] = {};
    int late_max = -1000000, late_max_game = -1;
    // by side (TESTED, OPPONENT): ms used, ms the clock received, the lowest share of a game
    long long used[2] = {}, received[2] = {};
    double lowest_share[2] = { 2, 2 };
    int lowest_share_game[2] = { -1, -1 };
    int lowest_clock[2] = { INT32_MAX, INT32_MAX };  // ms left after a move, over all games
    int time_losses[2] = {};
    int score[3] = {};  // the tested engine's wins, draws and losses
    std::vector<GameReport> failures;  // all of them, the tested engine's first
    int tested_failures = 0;
};

static void add_report(Summary &sum, const GameReport &r, const Settings &set) {
    if (r.number < 0) {  // a fault at the end of a worker, not a game
        sum.failures.insert(sum.failures.begin() + sum.tested_failures, r);
        sum.tested_failures++;
        return;
    }
    sum.games++;
    sum.plies += static_cast<int>(r.moves.size());
    sum.replies += r.replies;
    sum.info_lines += r.info_lines;
    sum.counts[r.result][r.reason]++;
    for (int b = 0; b < LATE_BANDS; b++) sum.late_bands[b] += r.late_bands[b];
    if (r.replies && r.late_max > sum.late_max) {
        sum.late_max = r.late_max;
        sum.late_max_game = r.number;
    }
    for (int who = TESTED; who <= OPPONENT; who++) {
        const long long received = set.base + static_cast<long long>(set.inc) * r.made[who];
        if (r.made[who] == 0) continue;
        sum.used[who] += r.used[who];
        sum.received[who] += received;
        sum.lowest_clock[who] = std::min(sum.lowest_clock[who], r.lowest_clock[who]);
        const double share = static_cast<double>(r.used[who]) / static_cast<double>(received);
        if (share < sum.lowest_share[who]) {
            sum.lowest_share[who] = share;
            sum.lowest_share_game[who] = r.number;
        }
    }
    const int white = side_of(r.number, WHITE);
    if (r.result == DRAW) sum.score[1]++;
    else sum.score[(r.result == WHITE_WINS) == (white == TESTED) ? 0 : 2]++;
    if (r.reason >= FIRST_FAILURE) {
        if (r.reason == TIME_LOSS && r.failed >= 0) sum.time_losses[r.failed]++;
        if (r.failed == OPPONENT) {
            sum.failures.push_back(r);
        } else {
            sum.failures.insert(sum.failures.begin() + sum.tested_failures, r);
            sum.tested_failures++;
        }
    }
}

// The tested engine's score against the opponent, and the Elo difference it stands for with
// that figure's 95 % error (from the spread of the game results, by the logistic curve).
static void print_score(const Summary &sum) {
    const int w = sum.score[0], d = sum.score[1], l = sum.score[2], n = w + d + l;
    if (n == 0) return;
    const double score = (w + 0.5 * d) / n;
    const double var = (w * (1 - score) * (1 - score) + d * (0.5 - score) * (0.5 - score) +
                        l * score * score) / n;
    const double margin = 1.959964 * std::sqrt(var / n);
    auto elo = [](double s) {
        s = std::clamp(s, 1e-6, 1 - 1e-6);
        return -400.0 * std::log10(1 / s - 1);
    };
    if (w + d == 0 || l + d == 0) {  // every game won or every one lost: no finite figure
        std::printf("engine against opponent: +%d =%d -%d, score %.1f %%, Elo unbounded\n", w, d,
                    l, 100 * score);
        return;
    }
    std::printf("engine against opponent: +%d =%d -%d, score %.1f %%, Elo %+.1f +- %.1f (95 %%)\n",
                w, d, l, 100 * score, elo(score),
                (elo(score + margin) - elo(score - margin)) / 2);
}

static void print_summary(const Summary &sum, const Settings &set, long long ms) {
    std::printf("soak: %d games, %d plies, %d engine replies, %d info lines checked\n", sum.games,
                sum.plies, sum.replies, sum.info_lines);
    std::printf("clock %d ms + %d ms a move, margin %d ms, %d games at once, seed %" PRIu64
                ", %lld.%03lld s\n",
                set.base, set.inc, set.margin, set.jobs, set.seed, ms / 1000, ms % 1000);
    for (int res = 0; res < RESULT_COUNT; res++) {
        int total = 0;
        std::string parts;
        for (int why = 0; why < REASON_COUNT; why++) {
            total += sum.counts[res][why];
            if (sum.counts[res][why])
                parts += std::string(parts.empty() ? "" : ", ") + reason_name[why] + " " +
                         std::to_string(sum.counts[res][why]);
        }
        std::printf("%s %d%s%s%s\n", result_name[res], total, parts.empty() ? "" : " (",
                    parts.c_str(), parts.empty() ? "" : ")");
    }
    std::printf("replies by ms after the budget:");
    for (int b = 0; b < LATE_BANDS; b++) {
        if (b == 0) std::printf(" <=0: %d", sum.late_bands[b]);
        else if (b < LATE_BANDS - 1) std::printf(", %d-%d: %d", late_band_top[b - 1] + 1,
                                                 late_band_top[b], sum.late_bands[b]);
        else std::printf(", >%d: %d", late_band_top[b - 1], sum.late_bands[b]);
    }
    std::printf("\n");
    if (sum.late_max_game >= 0)
        std::printf("latest reply: %d ms after the budget (game %d)\n", sum.late_max,
                    sum.late_max_game);
    // in self-play both sides are the engine: their figures are added up
    const bool self_play = set.opponent.empty();
    for (int who = TESTED; who <= (self_play ? TESTED : OPPONENT); who++) {
        const int other = self_play ? OPPONENT : who;
        const long long used = sum.used[who] + (self_play ? sum.used[other] : 0);
        const long long received = sum.received[who] + (self_play ? sum.received[other] : 0);
        const int lowest = sum.lowest_share[other] < sum.lowest_share[who] ? other : who;
        if (!received) continue;
        std::printf("%s: %.1f %% of the clock used (%lld of %lld ms), lowest %.1f %% (game %d), "
                    "%d time losses, lowest clock after a move %d ms\n",
                    self_play ? "both sides" : who == TESTED ? "engine" : "opponent",
                    100.0 * static_cast<double>(used) / static_cast<double>(received), used, received,
                    100.0 * sum.lowest_share[lowest], sum.lowest_share_game[lowest],
                    sum.time_losses[who] + (self_play ? sum.time_losses[other] : 0),
                    std::min(sum.lowest_clock[who], sum.lowest_clock[other]));
    }
    if (!set.opponent.empty()) print_score(sum);
    std::printf("failures: %zu\n", sum.failures.size());
    for (const GameReport &r : sum.failures) {
        if (r.number < 0) {
            std::printf("FAILURE at the end of a worker: %s\n", r.failure.c_str());
            continue;
        }
        std::printf("FAILURE in game %d (%s, after %zu plies): %s\n", r.number,
                    reason_name[r.reason], r.moves.size(), r.failure.c_str());
        Game g;
        g.moves = r.moves;
        std::printf("  %s\n", position_command(g).c_str());
    }
}

// ---- the command line ----------------------------------------------------------------

static bool read_option(int argc, char **argv, int &i, const char *name, long long low,
                        long long high, long long &value) {
    if (std::strcmp(argv[i], name) != 0) return false;
    char *end = nullptr;
    bool good = i + 1 < argc;
    if (good) {
        errno = 0;
        value = std::strtoll(argv[i + 1], &end, 10);
        good = *argv[i + 1] && *end == '\0' && errno == 0 && value >= low && value <= high;
    }
    if (!good) {
        std::fprintf(stderr, "%s needs a number from %lld to %lld\n", name, low, high);
        std::exit(2);
    }
    i++;
    return true;
}

static Settings read_settings(int argc, char **argv) {
    Settings set;
    for (int i = 1; i < argc; i++) {
        long long v;
        if (read_option(argc, argv, i, "--games", 1, 10000000, v)) set.games = static_cast<int>(v);
        else if (read_option(argc, argv, i, "--jobs", 1, 256, v)) set.jobs = static_cast<int>(v);
        else if (read_option(argc, argv, i, "--seed", 0, INT64_MAX, v)) set.seed = static_cast<uint64_t>(v);
        else if (read_option(argc, argv, i, "--base", 1, 3600000, v)) set.base = static_cast<int>(v);
        else if (read_option(argc, argv, i, "--inc", 0, 60000, v)) set.inc = static_cast<int>(v);
        else if (read_option(argc, argv, i, "--margin", 0, 60000, v)) set.margin = static_cast<int>(v);
        else if (read_option(argc, argv, i, "--hang", 100, 3600000, v)) set.hang = static_cast<int>(v);
        else if (read_option(argc, argv, i, "--ply-cap", 1, MAX_PLY_CAP, v)) set.ply_cap = static_cast<int>(v);
        else if (!std::strcmp(argv[i], "--engine") && i + 1 < argc) set.engine = argv[++i];
        else if (!std::strcmp(argv[i], "--opponent") && i + 1 < argc) set.opponent = argv[++i];
        else if (!std::strcmp(argv[i], "--option") && i + 1 < argc) set.options[TESTED].push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--opponent-option") && i + 1 < argc)
            set.options[OPPONENT].push_back(argv[++i]);
        else {
            const bool asked = !std::strcmp(argv[i], "--help");
            std::fprintf(asked ? stdout : stderr,
                         "usage: %s [--games N] [--jobs J] [--seed S] [--engine PATH] [--base MS]\n"
                         "       [--inc MS] [--margin MS] [--hang MS] [--ply-cap N] [--opponent PATH]\n"
                         "       [--option NAME[=VALUE]] [--opponent-option NAME[=VALUE]]\n",
                         argv[0]);
            std::exit(asked ? 0 : 2);
        }
    }
    set.jobs = std::min(set.jobs, set.games);
    return set;
}

int main(int argc, char **argv) {
    const Settings set = read_settings(argc, argv);
    signal(SIGPIPE, SIG_IGN);  // a dead engine shows as a failed write and a closed output
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const long long started = steady_ms();

    std::vector<pid_t> workers;
    std::vector<int> inputs;
    for (int w = 0; w < set.jobs; w++) {
        int fds[2];
        if (pipe(fds) != 0) {
            std::perror("pipe");
            return 2;
        }
        std::fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            for (int fd : inputs) close(fd);
            // the engine's routines print nothing here but keep its output off the summary
            int null_fd = open("/dev/null", O_WRONLY);
            if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
            run_worker(w, set.jobs, set, fds[1]);
            _exit(0);
        }
        close(fds[1]);
        workers.push_back(pid);
        inputs.push_back(fds[0]);
    }

    // gather the reports as they come, with a progress line every hundred games
    Summary sum;
    std::vector<std::string> pending(inputs.size());
    size_t open_count = inputs.size();
    while (open_count > 0) {
        std::vector<struct pollfd> polls;
        for (int fd : inputs) polls.push_back({ fd, POLLIN, 0 });
        if (poll(polls.data(), polls.size(), -1) < 0 && errno != EINTR) break;
        for (size_t i = 0; i < polls.size(); i++) {
            if (inputs[i] < 0 || !(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[65536];
            ssize_t n = read(inputs[i], chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(inputs[i]);
                inputs[i] = -1;
                open_count--;
                continue;
            }
            pending[i].append(chunk, static_cast<size_t>(n));
            for (size_t nl; (nl = pending[i].find('\n')) != std::string::npos;) {
                GameReport r;
                if (decode(pending[i].substr(0, nl), r)) {
                    add_report(sum, r, set);
                    if (r.number < 0 || r.reason >= FIRST_FAILURE)  // at once, not only at the end
                        std::fprintf(stderr, "soak: failure in game %d: %s\n", r.number,
                                     r.failure.c_str());
                }
                pending[i].erase(0, nl + 1);
                if (r.number >= 0 && sum.games % 100 == 0)
                    std::fprintf(stderr, "soak: %d of %d games, %zu failures, %lld s\n", sum.games,
                                 set.games, sum.failures.size(), (steady_ms() - started) / 1000);
            }
        }
    }
    int worker_faults = 0;
    for (pid_t pid : workers) {
        int st;
        waitpid(pid, &st, 0);
        worker_faults += !WIFEXITED(st) || WEXITSTATUS(st) != 0;
    }
    print_summary(sum, set, steady_ms() - started);
    if (worker_faults || sum.games != set.games) {
        std::printf("the soak itself failed: %d workers ended badly, %d of %d games reported\n",
                    worker_faults, sum.games, set.games);
        return 1;
    }
    return sum.tested_failures == 0 ? 0 : 1;
}
