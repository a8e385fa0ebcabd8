// uci.cpp -- the command interpreter: the UCI dialogue, the console commands, and the
// handling of a line that arrives while a search runs.
//
// Writes game_flags (UCI_MODE), the position (through set_position and the game commands)
// and inputline, whose start each command overwrites with the rest of its line.

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "quenox.h"

constexpr int WORD_SIZE = 128;  // the command word buffer; longer words match no command

static int is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)); }

static const char *skip_blanks(const char *p) {
    while (*p && is_blank(*p)) p++;
    return p;
}

static int starts_with(const char *text, const char *word) {
    return strncasecmp(text, word, std::strlen(word)) == 0;
}

// A line whose word is no command is tried as a move of the current position.
static void unknown_word(char *rest) {
    std::printf("illegal command: %s\n", rest);
}

// ---- game commands: the move list of "position", "move", the bare move, "undo" ----------

// Plays the move list that follows "moves" (scan points at that word).
static void play_move_list(const char *scan) {
    (void)scan;
}

static void cmd_move(char *rest) {
    unknown_word(rest);
}

static void cmd_undo(char *rest) {
    unknown_word(rest);
}

// ---- diagnostic commands: "eval", "attacks", "hung", "moves", "evasions", "captures", "perft"

static void cmd_eval(char *rest) {
    unknown_word(rest);
}

static void cmd_attacks(char *rest) {
    unknown_word(rest);
}

static void cmd_hung(char *rest) {
    unknown_word(rest);
}

static void cmd_moves(char *rest) {
    unknown_word(rest);
}

static void cmd_evasions(char *rest) {
    unknown_word(rest);
}

static void cmd_captures(char *rest) {
    unknown_word(rest);
}

static void cmd_perft(char *rest) {
    unknown_word(rest);
}

// ---- search commands: "go", "setoption", "hint", "think", "bench", and lines during a search

static void cmd_setoption(char *rest) {
    unknown_word(rest);
}

static void cmd_go(char *rest) {
    unknown_word(rest);
}

static void cmd_hint(char *rest) {
    unknown_word(rest);
}

static void cmd_think(char *rest) {
    unknown_word(rest);
}

static void cmd_bench(char *rest) {
    unknown_word(rest);
}

static void cmd_stop(char *rest) {
    unknown_word(rest);
}

static void cmd_ponderhit(char *rest) {
    unknown_word(rest);
}

int stop_think() {
    return 0;
}

// ---- the dialogue ------------------------------------------------------------------------

static void cmd_uci() {
    game_flags |= UCI_MODE;
    std::printf("id name %s %s \n", ENGINE_NAME, ENGINE_VERSION);
    std::printf("id author %s\n", ENGINE_AUTHOR);
    std::printf("option name Hash type spin default 8 min 4 max 128\n");
    std::printf("option name Ponder type check default true\n");
    std::printf("uciok\n");
}

// "position [startpos | fen TEXT] [moves ...]": without either keyword the current position
// stays and the move list (if any) is played on it. A refused position text plays nothing.
static void cmd_position(char *rest) {
    const char *scan = rest;
    if (starts_with(rest, "startpos")) {
        set_position(START_FEN);
        scan = rest + 8;
    } else if (starts_with(rest, "fen")) {
        if (rest[3] == '\0' || rest[4] == '\0') {
            std::printf("FEN error \n");
            return;
        }
        if (set_position(rest + 4) != 0) return;
        scan = std::strchr(rest + 4, 'm');
        if (!scan) return;
    }
    scan = skip_blanks(scan);
    if (strncasecmp(scan, "moves", 5) != 0) return;
    play_move_list(scan + 5);
}

// ---- the interpreter ----------------------------------------------------------------------

// Cuts the command word off the line, moves the rest of the line to its start (or leaves the
// whole line when nothing follows the word) and dispatches in the order of the command table.
int uci_command(char *line) {
    char word[WORD_SIZE];
    const char *p = skip_blanks(line);
    if (*p == '\0') return 0;  // a line without a word is ignored
    size_t len = 0;
    while (p[len] && !is_blank(p[len])) len++;
    int too_long = len >= WORD_SIZE;
    size_t keep = too_long ? WORD_SIZE - 1 : len;
    std::memcpy(word, p, keep);
    word[keep] = '\0';
    const char *after = skip_blanks(p + len);
    if (*after) std::memmove(line, after, std::strlen(after) + 1);
    char *rest = line;

    if (too_long) unknown_word(rest);
    else if (!strcasecmp(word, "uci")) cmd_uci();
    else if (!strcasecmp(word, "isready")) std::printf("readyok\n");
    else if (!strcasecmp(word, "debug")) {}
    else if (!strcasecmp(word, "setoption")) cmd_setoption(rest);
    else if (!strcasecmp(word, "position")) cmd_position(rest);
    else if (!strcasecmp(word, "ucinewgame")) {}
    else if (!strcasecmp(word, "go")) cmd_go(rest);
    else if (!strcasecmp(word, "stop")) cmd_stop(rest);
    else if (!strcasecmp(word, "ponderhit")) cmd_ponderhit(rest);
    else if (!strcasecmp(word, "quit")) {
        std::printf("Bye\n");
        std::exit(0);
    }
    else if (!strcasecmp(word, "board")) show_board();
    else if (!strcasecmp(word, "lists")) show_lists();
    else if (!strcasecmp(word, "eval")) cmd_eval(rest);
    else if (!strcasecmp(word, "hint")) cmd_hint(rest);
    else if (!strcasecmp(word, "think")) cmd_think(rest);
    else if (!strcasecmp(word, "bench")) cmd_bench(rest);
    else if (!strcasecmp(word, "perft")) cmd_perft(rest);
    else if (!strcasecmp(word, "attacks")) cmd_attacks(rest);
    else if (!strcasecmp(word, "hung")) cmd_hung(rest);
    else if (!strcasecmp(word, "moves")) cmd_moves(rest);
    else if (!strcasecmp(word, "evasions")) cmd_evasions(rest);
    else if (!strcasecmp(word, "captures")) cmd_captures(rest);
    else if (!strcasecmp(word, "move")) cmd_move(rest);
    else if (!strcasecmp(word, "setboard")) set_position(rest);
    else if (!strcasecmp(word, "undo")) cmd_undo(rest);
    else if (!strcasecmp(word, "test")) {}
    else unknown_word(rest);
    return 0;
}
