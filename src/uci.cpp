// SPDX-License-Identifier: GPL-3.0-or-later
// uci.cpp -- the command interpreter: the UCI dialogue, the console commands, and the
// handling of a line that arrives while a search runs.
//
// Writes game_flags (UCI_MODE), the position (through set_position and the game commands),
// kept_clock (cmd_go, from the budget's result alone) and inputline, whose start each command
// overwrites with the rest of its line.

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

// Cuts the carriage returns off the end of a line: a front end that ends its lines with
// CR LF means the CR as part of the line ending, not as the last character of a position
// text (whose board field would refuse it) or of a word echoed back in a refusal. A CR
// inside a line stays, and separates words like any other blank.
static void drop_line_end_cr(char *line) {
    size_t len = std::strlen(line);
    while (len > 0 && line[len - 1] == '\r') line[--len] = '\0';
}

// ---- game commands: the move list of "position", "move", the bare move, "undo" ----------
//
// Moves typed or sent here are checked for legality (a generated move that leaves the mover's
// king attacked is refused like one that is not generated), and a refused move changes
// nothing: not the board, not the order of the piece lists, not the per-ply records.
//
// Capacities: a console move is refused at ply MAX_PLY - 2 (58) or beyond, before its text is
// read, so ply never passes 58 and every command that generates at the current ply stays
// inside know_stack; any move is refused when it would leave fewer than SEARCH_HIST_ROOM
// entries of move_hist above gameply for a search to write into.

constexpr int MAX_CONSOLE_PLY = MAX_PLY - 2;
static_assert(MAX_CONSOLE_PLY == 58, "generation at ply 58 writes know_stack[59], the last record");

static const char *const NO_PLY_ROOM = " (no room for more moves; undo or search first)";
static const char *const NO_HIST_ROOM = " (the game history is full)";

// 1 when one more move leaves room in move_hist for a search above it.
static int history_has_room() {
    return board.gameply + 1 + SEARCH_HIST_ROOM <= MAX_GAME_PLY - 1;
}

// 1 when `move` does not leave the mover's king attacked. The trial is undone by restoring
// everything it touched rather than by unmake_move, because taking back a capture would
// reorder the captured side's piece list (and with it the generation order).
static int is_legal_move(int move) {
    static Board saved_board;  // static: a Board is large; this is no hot path
    saved_board = board;
    const int saved_ply = ply;
    const Knowledge saved_know[2] = { know_stack[ply], know_stack[ply + 1] };
    const MoveHist saved_hist = move_hist[board.gameply + 1];
    make_move(move);
    const int legal = !in_check(board.xside);
    board = saved_board;
    ply = saved_ply;
    know_stack[ply] = saved_know[0];
    know_stack[ply + 1] = saved_know[1];
    move_hist[board.gameply + 1] = saved_hist;
    return legal;
}

// Makes `move` at the current ply if it does not leave the mover's king attacked; 1 when
// made, and a refused move changes nothing.
static int make_legal_move(int move) {
    if (!is_legal_move(move)) return 0;
    make_move(move);
    return 1;
}

// A console move ("move" or a bare move) at the current ply; `refusal` prefixes every
// refusal ("illegal move: " or "illegal command: ").
static void console_move(char *rest, const char *refusal) {
    if (ply >= MAX_CONSOLE_PLY) {
        std::printf("%s%s%s\n", refusal, rest, NO_PLY_ROOM);
        return;
    }
    if (!history_has_room()) {
        std::printf("%s%s%s\n", refusal, rest, NO_HIST_ROOM);
        return;
    }
    int move = parse_move(rest);
    if (!move || !make_legal_move(move)) std::printf("%s%s\n", refusal, rest);
}

// A line whose word is no command is tried as a move of the current position.
static void unknown_word(char *rest) {
    console_move(rest, "illegal command: ");
}

// Plays the move list that follows "moves" (scan points just past that word). Every move is
// made at ply 0, so only the last one's undo record survives (in know_stack[0]). The first
// move that is not a legal move of the position stops the list; the moves before it stay.
static void play_move_list(const char *scan) {
    for (;;) {
        scan = skip_blanks(scan);
        if (*scan == '\0') return;
        if (!history_has_room()) {
            std::printf("Error, Invalid move: %s%s \n", scan, NO_HIST_ROOM);
            return;
        }
        int move = parse_move(scan);
        const int saved_ply = ply;
        if (move) {
            ply = 0;
            if (!make_legal_move(move)) {
                ply = saved_ply;
                move = 0;
            }
        }
        if (!move) {
            std::printf("Error, Invalid move: %s \n", scan);
            return;
        }
        while (std::isalnum(static_cast<unsigned char>(*scan))) scan++;
    }
}

// "move TEXT": the list is generated from the bottom of the stack; ply rises by one, so a run
// of such moves can be taken back one by one.
static void cmd_move(char *rest) {
    if (ply < MAX_CONSOLE_PLY) know_stack[ply].ms = &move_stack[0];
    console_move(rest, "illegal move: ");
}

// "undo": takes back the newest move of the game from the undo record below ply. Refused when
// there is none: nothing was made since the last search or set-up (ply or gameply 0).
static void cmd_undo(char *rest) {
    (void)rest;
    if (ply == 0 || board.gameply == 0) {
        std::printf("undo: no move to take back\n");
        return;
    }
    const int move = move_hist[board.gameply].move;
    std::printf("unmaking move: 0x%x\n", static_cast<unsigned>(move));
    unmake_move(move);
}

// ---- diagnostic commands: "eval", "attacks", "hung", "moves", "evasions", "captures", "perft"

// Resets the search state as a search would, then evaluates; the score is not shown.
static void cmd_eval(char *rest) {
    (void)rest;
    init_search();
    evaluate();
}

// Prints one colour's attack map of the current ply, rank 8 first, a byte per square.
static void print_attack_map(int colour) {
    for (int rank = 7; rank >= 0; rank--) {
        for (int file = 0; file < 8; file++) std::printf("%02x ", attack_tab[colour][rank * 16 + file]);
        std::printf("\n");
    }
}

static void cmd_attacks(char *rest) {
    (void)rest;
    evaluate();
    std::printf("white attacks\n");
    print_attack_map(WHITE);
    std::printf("\n");
    std::printf("black attacks\n");
    print_attack_map(BLACK);
}

static void cmd_hung(char *rest) {
    (void)rest;
    evaluate();
    std::printf("hung value: %d\n", hung_value(board.side));
}

// "moves": every generated move of the current position, in generation order, each marked
// '+' when isa_check predicts a check.
static void cmd_moves(char *rest) {
    (void)rest;
    know_stack[ply].ms = &move_stack[0];
    generate_moves();
    for (const Move *m = know_stack[ply].ms; m < know_stack[ply + 1].ms; m++) {
        std::printf("%s ", lan_move(m->move));
        if (isa_check(m->move)) std::printf("+");
        std::printf("\n");
    }
}

// The evasion generator reads the attack maps, so the position is evaluated first. Outside a
// check the list holds only the free king steps and a possible en-passant capture.
static void cmd_evasions(char *rest) {
    (void)rest;
    ply = 0;
    std::printf("generating evasions ... \n");
    evaluate();
    generate_evasions();
    for (Move *m = know_stack[ply].ms; m < know_stack[ply + 1].ms; m++)
        std::printf("%s \n", lan_move(m->move));
}

static void cmd_captures(char *rest) {
    (void)rest;
    know_stack[ply].ms = &move_stack[0];
    std::printf("generating captures ... \n");
    evaluate();
    generate_captures();
    for (Move *m = know_stack[ply].ms; m < know_stack[ply + 1].ms; m++) {
        const int value = quicksee(m->move);
        std::printf(" %s (%d)\n", lan_move(m->move), value);
    }
}

// Reads the leading integer of text (blanks and a sign allowed before the digits) into
// *value, clamped into the 32-bit range however many digits follow; 0 when there is none.
static int read_integer(const char *text, int *value) {
    const char *p = skip_blanks(text);
    int negative = 0;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    long long v = 0;
    constexpr long long LIMIT = 2147483648LL;  // |INT32_MIN|
    for (; std::isdigit(static_cast<unsigned char>(*p)); p++)
        if (v < LIMIT) v = v * 10 + (*p - '0');
    if (v > LIMIT) v = LIMIT;
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    *value = static_cast<int>(v);
    return 1;
}

// "perft N". The recursion only stops at depth 0 and generates at plies 0 .. N - 1, each
// move taking one more move_hist entry, so a missing, negative or too large depth is
// refused before anything is touched.
static void cmd_perft(char *rest) {
    int depth;
    if (!read_integer(rest, &depth)) {
        std::printf("perft needs a depth: perft N\n");
        return;
    }
    if (depth < 0) {
        std::printf("perft depth must not be negative: %d\n", depth);
        return;
    }
    int deepest = MAX_PLY - 1;  // generation runs up to ply 58
    if (MAX_GAME_PLY - 1 - board.gameply < deepest) deepest = MAX_GAME_PLY - 1 - board.gameply;
    if (depth > deepest) {
        std::printf("perft depth %d is too deep: at most %d here\n", depth, deepest);
        return;
    }
    std::printf("perft for depth %d\n", depth);
    const ClockTime start = gtime();
    ply = 0;
    nodes = 0;
    perft(depth);
    uint32 elapsed = clock_span(start, gtime());
    if (elapsed == 0) elapsed = 1;
    std::printf("Nodes: %llu   time: %u.%03u   Nodes/sec: %llu\n",
                static_cast<unsigned long long>(nodes), elapsed / 1000, elapsed % 1000,
                static_cast<unsigned long long>(nodes / elapsed * 1000));
}

// ---- search commands: "go", "setoption", "hint", "think", "bench", and lines during a search

// The first occurrence of word in text, ignoring letter case, or null.
static const char *find_word(const char *text, const char *word) {
    size_t len = std::strlen(word);
    for (; *text; text++)
        if (strncasecmp(text, word, len) == 0) return text;
    return nullptr;
}

// The number after a keyword of "go": found anywhere in the rest, read from one character
// past the keyword. A keyword with no number after it (the line ends, or no digit follows)
// is ignored as if it were absent. Returns 1 and stores the number, or 0.
static int go_number(const char *rest, const char *word, int *value, const char **number = nullptr) {
    const char *p = find_word(rest, word);
    if (!p) return 0;
    p += std::strlen(word);
    if (*p == '\0' || !read_integer(p + 1, value)) return 0;
    if (number) *number = skip_blanks(p + 1);
    return 1;
}

// The text after option name `option` at the start of text, or null when text names
// another option. Letters compare ignoring case, a blank of the name matches any run of
// blanks, and the name must end where a blank or the line's end follows.
static const char *after_option_name(const char *text, const char *option) {
    for (; *option; option++) {
        if (*option == ' ') {
            if (!is_blank(*text)) return nullptr;
            text = skip_blanks(text);
        } else if (std::tolower(static_cast<unsigned char>(*text)) !=
                   std::tolower(static_cast<unsigned char>(*option))) {
            return nullptr;
        } else {
            text++;
        }
    }
    return *text == '\0' || is_blank(*text) ? text : nullptr;
}

// The value of a "setoption" line, after its option name: the text after the word "value",
// or null when there is none.
static const char *option_value(const char *after_name) {
    const char *p = skip_blanks(after_name);
    if (strncasecmp(p, "value", 5) != 0 || (p[5] != '\0' && !is_blank(p[5]))) return nullptr;
    p = skip_blanks(p + 5);
    return *p ? p : nullptr;
}

// The value of a check option's line, after its name: 1 for "true", 0 for "false" (any
// letter case), -1 for anything else.
static int check_value(const char *after_name) {
    const char *v = option_value(after_name), *end;
    if (!v) return -1;
    if ((end = after_option_name(v, "true")) && !*skip_blanks(end)) return 1;
    if ((end = after_option_name(v, "false")) && !*skip_blanks(end)) return 0;
    return -1;
}

// ---- the options -------------------------------------------------------------------------

// "Hash": a size the machine cannot give leaves the table as it was, and says so.
static void resize_table(int mb) {
    if (set_hash_size(mb) == 0) std::printf("setting hash size to %d\n", mb);
    else std::printf("cannot allocate %d MB for the hash table: keeping the %d MB table\n", mb,
                     table_megabytes());
}

static void press_clear_hash(int) {
    clear_search_memory();
}

// "Move Overhead": a value set is kept through "uci", which otherwise sets the dialogue's
// default.
static void set_move_overhead(int ms) {
    play_options.move_overhead = ms;
    play_options.move_overhead_set = 1;
}

// "SyzygyProbeLimit": the search's probing bound follows it at once.
[[maybe_unused]] static void set_probe_limit(int pieces) {
    syzygy_options.probe_limit = pieces;
    syzygy_update_limits();
}

// The rows (their contract is in quenox.h). "Ponder" is a check box whose value is kept
// nowhere: pondering is what "go ponder" asks for. "Move Overhead" comes off every clock
// budget (time.cpp); "MultiPV", "UCI_LimitStrength", "UCI_Elo" and "Strength Seed" shape the
// lines and the strength of the next searches (think.cpp); "Threads" restarts the pool;
// "UCI_Chess960" switches how position texts and castling are read and written (util.cpp).
// NOTE: like every "setoption", "Threads" is read between searches only: during a search it is
// an unexpected command (stop_think), so the pool never changes under a running search.
// NOTE: "setoption" takes the first row whose name the line begins with, and Hash's fixed form
// matches any word that begins with "hash": an option named so would never be reached.
constexpr UciOption uci_options[] = {
    { "Hash", OPTION_SPIN, OPTION_COLUMNS, 4, 4, MAX_HASH_MB, nullptr, resize_table, nullptr,
      nullptr },
    { "Ponder", OPTION_CHECK, OPTION_WORDS, 1, 0, 1, nullptr, nullptr, "the value true or false",
      nullptr },
    { "Move Overhead", OPTION_SPIN, OPTION_WORDS, UCI_MOVE_OVERHEAD, 0, MAX_MOVE_OVERHEAD,
      &play_options.move_overhead, set_move_overhead, "a number of milliseconds", nullptr },
    { "Clear Hash", OPTION_BUTTON, OPTION_WORDS, 0, 0, 0, nullptr, press_clear_hash, nullptr,
      nullptr },
    { "MultiPV", OPTION_SPIN, OPTION_WORDS, 1, 1, MAX_MULTIPV, &play_options.multipv, nullptr,
      "a number", nullptr },
    { "UCI_LimitStrength", OPTION_CHECK, OPTION_WORDS, 0, 0, 1, &play_options.limit_strength,
      nullptr, "the value true or false", nullptr },
    { "UCI_Elo", OPTION_SPIN, OPTION_WORDS, FULL_STRENGTH_ELO, MIN_STRENGTH_ELO, FULL_STRENGTH_ELO,
      &play_options.elo, nullptr, "a number", nullptr },
    { "Strength Seed", OPTION_SPIN, OPTION_WORDS, 0, 0, INT32_MAX, &play_options.seed, nullptr,
      "a number", nullptr },
    { "Threads", OPTION_SPIN, OPTION_WORDS, 1, 1, MAX_THREADS, &thread_count, set_thread_count,
      "a number of search threads", nullptr },
    { "UCI_ShowWDL", OPTION_CHECK, OPTION_WORDS, 0, 0, 1, &play_options.show_wdl, nullptr,
      "the value true or false", nullptr },
    { "UCI_Chess960", OPTION_CHECK, OPTION_WORDS, 0, 0, 1, &chess960_mode, set_chess960_mode,
      "the value true or false", nullptr },
#ifdef QUENOX_SYZYGY
    { "SyzygyPath", OPTION_STRING, OPTION_WORDS, 0, 0, 0, nullptr, nullptr, nullptr,
      syzygy_set_path },
    { "SyzygyProbeDepth", OPTION_SPIN, OPTION_WORDS, 1, 1, 100, &syzygy_options.probe_depth,
      nullptr, "a number of plies", nullptr },
    { "Syzygy50MoveRule", OPTION_CHECK, OPTION_WORDS, 1, 0, 1, &syzygy_options.rule50, nullptr,
      "the value true or false", nullptr },
    { "SyzygyProbeLimit", OPTION_SPIN, OPTION_WORDS, 7, 0, 7, &syzygy_options.probe_limit,
      set_probe_limit, "a number of pieces", nullptr },
#endif
};
static_assert(std::size(uci_options) == UCI_OPTION_COUNT, "the count names every row");
static_assert(uci_options[0].default_value * 1024 * 1024 == START_HASH_BYTES,
              "Hash declares the size of the start-up table");

// The text after the name of option o at the start of text (the line after "setoption
// name"), or null when text names another option; the forms are OptionForm's.
static const char *after_name_of(const UciOption &o, const char *text) {
    if (o.form == OPTION_WORDS) return after_option_name(text, o.name);
    const size_t len = std::strlen(o.name);
    return strncasecmp(text, o.name, len) == 0 ? text + len : nullptr;
}

// The value of o's line (text, whose name ends at after_name) into *value: 1 when there is
// one to set, read and clamped into o's range; 0 after answering a bad value, or silently
// for a line of the fixed form with another shape.
static int read_option_value(const UciOption &o, const char *text, const char *after_name,
                             int *value) {
    int n = 0;
    if (o.type == OPTION_BUTTON || o.type == OPTION_STRING) {
        *value = 0;
        return 1;
    }
    if (o.type == OPTION_CHECK) {
        n = check_value(after_name);
        if (n < 0) {
            std::printf("%s takes %s: %s\n", o.name, o.takes, text);
            return 0;
        }
        *value = n;
        return 1;
    }
    if (o.form == OPTION_COLUMNS) {
        // the name and one separator, then "value" and one separator, then the number
        const char *p = after_name;
        if (*p == '\0' || std::strlen(p + 1) < 5 || strncasecmp(p + 1, "value", 5) != 0) return 0;
        if (p[6] == '\0' || !read_integer(p + 7, &n)) return 0;  // no number: nothing to set
        if (n == 1) n = 16;
    } else {
        const char *v = option_value(after_name);
        if (!v || !read_integer(v, &n)) {
            std::printf("%s takes %s, %d to %d: %s\n", o.name, o.takes, o.min, o.max, text);
            return 0;
        }
    }
    *value = n < o.min ? o.min : n > o.max ? o.max : n;
    return 1;
}

// A string option's line: the text after "value", its trailing blanks cut; "<empty>", or no
// value, is the empty text.
static void set_text_option(const UciOption &o, const char *after_name) {
    static char text[INPUT_SIZE];
    const char *v = option_value(after_name);
    size_t len = v ? std::strlen(v) : 0;
    while (len > 0 && is_blank(v[len - 1])) len--;
    if (len >= sizeof text) len = sizeof text - 1;
    if (len) std::memcpy(text, v, len);
    text[len] = '\0';
    if (!std::strcmp(text, "<empty>")) text[0] = '\0';
    o.apply_text(text);
}

// "setoption name NAME [value VALUE]": the option of the table that NAME names, read,
// clamped and answered by its row (a front end expects a value beyond the declared range to
// be taken as its end). Other option names are refused with a line; a line without "name"
// does nothing.
static void cmd_setoption(char *rest) {
    const char *p = skip_blanks(rest);
    const char *word_end = p;
    while (*word_end && !is_blank(*word_end)) word_end++;
    if (word_end - p != 4 || strncasecmp(p, "name", 4) != 0) return;
    const char *name = skip_blanks(word_end);
    for (const UciOption &o : uci_options) {
        const char *after = after_name_of(o, name);
        if (!after) continue;
        int value;
        if (o.type == OPTION_STRING) {
            set_text_option(o, after);
            return;
        }
        if (!read_option_value(o, name, after, &value)) return;
        if (o.apply) o.apply(value);
        else if (o.value) *o.value = value;
        return;
    }
    std::printf("unsupported option: %s\n", name);
}

// The first generated move of the current position that is legal, or 0 when it has none.
static int first_legal_move() {
    know_stack[ply].ms = &move_stack[0];
    generate_moves();
    for (const Move *m = know_stack[ply].ms; m < know_stack[ply + 1].ms; m++)
        if (is_legal_move(m->move)) return m->move;
    return 0;
}

// The words of "go" that end a "searchmoves" list.
static const char *const GO_KEYWORDS[] = { "ponder", "infinite", "wtime", "btime", "winc", "binc",
                                           "movestogo", "depth", "nodes", "mate", "movetime",
                                           "searchmoves" };

// The moves of "searchmoves m1 m2 ..." (text points past that word) into the limits: every
// word up to the next keyword of "go" that names a legal move of the position, each once.
// Words that name no legal move are ignored; when none does, the list stays empty and the
// root searches every move.
static void read_search_moves(const char *text, SearchLimits &limits) {
    know_stack[ply].ms = &move_stack[0];
    for (;;) {
        text = skip_blanks(text);
        if (!*text) return;
        const char *end = text;
        while (*end && !is_blank(*end)) end++;
        for (const char *k : GO_KEYWORDS)
            if (static_cast<size_t>(end - text) == std::strlen(k) && starts_with(text, k)) return;
        const int move = end - text <= 5 ? parse_move(text) : 0;
        if (move && is_legal_move(move)) {
            int seen = 0;
            for (int i = 0; i < limits.search_move_count; i++) seen |= limits.search_moves[i] == move;
            if (!seen && limits.search_move_count < MAX_POSITION_MOVES)
                limits.search_moves[limits.search_move_count++] = move;
        }
        text = end;
    }
}

// What the options ask of every search that plays or analyses ("go", "hint", "think"): the
// number of lines, and the strength (UCI_Elo at its top is the full strength).
static void ask_play_options(SearchLimits &limits) {
    limits.lines = play_options.multipv;
    if (play_options.limit_strength && play_options.elo < FULL_STRENGTH_ELO) {
        limits.strength_elo = play_options.elo;
        limits.strength_seed = play_options.seed;
    }
}

static int stop_received;  // 1 once stop_think has read "stop" in this search

// Holds the reply of "go" back: while pondering or searching without limit, until "stop"
// (or "ponderhit" for pondering); then, when wait_budget is 1 and the search has a clock
// budget, until that budget has run, handling the lines that come meanwhile as during the
// search ("stop" ends the wait). A limited strength searches a node count that takes less
// than a full search, and would otherwise answer at once: this spends the time a full
// search would.
static void wait_for_reply(int wait_budget) {
    for (;;) {
        if (search_flags & (SEARCH_INFINITE | SEARCH_PONDER)) {
            stop_think();
            continue;
        }
        const SearchLimits &limits = search_limits;
#ifdef QUENOX_FUZZ
        wait_budget = 0;  // one input runs in milliseconds, whatever time it gives
#endif
        if (!wait_budget || stop_received || !limits.timed) return;
        const ClockTime now = gtime();
        if (budget_spent(limits, now)) return;
        const int64_t left = limits.budget - clock_span(limits.start_time, now);
        if (wait_for_input(left < 1000 ? static_cast<int>(left) : 1000) && stop_think()) return;
    }
}

// "go [ponder] [infinite] [wtime T] [btime T] [winc T] [binc T] [movestogo N] [depth N]
// [movetime T] [nodes N] [mate N] [searchmoves m1 m2 ...]": sets the limits of this one
// search (every keyword binds it and no later one), hands its clock request to clock_budget
// (which decides the budget and which limit binds), keeps what that leaves of the clock,
// searches (the lines and the strength the options ask), waits for "stop" (or "ponderhit")
// after a pondering or infinite search, and answers "bestmove" with the root line's first
// move and "ponder" with its second when the line has one.
static void cmd_go(char *rest) {
    SearchLimits limits;
    ClockRequest &clock = limits.clock;
    int n;
    const char *text;
    if (find_word(rest, "ponder")) limits.flags = SEARCH_PONDER;
    if (find_word(rest, "infinite")) limits.flags |= SEARCH_INFINITE;
    clock.time_given[WHITE] = go_number(rest, "wtime", &clock.time[WHITE]);
    clock.time_given[BLACK] = go_number(rest, "btime", &clock.time[BLACK]);
    go_number(rest, "winc", &clock.increment[WHITE]);
    go_number(rest, "binc", &clock.increment[BLACK]);
    if (go_number(rest, "movestogo", &n, &text)) {
        clock.moves_to_go = n;
        std::printf("got %d from line %s\n", n, text);
    }
    if (go_number(rest, "depth", &n)) {
        // a depth of 0 or less would run no iteration and answer no move
        limits.max_search_depth = n < 1 ? 1 : n > MAX_ITERATIONS ? MAX_ITERATIONS : n;
        clock.depth_given = 1;
    }
    clock.movetime_given = go_number(rest, "movetime", &clock.movetime);
    clock.nodes_given = go_number(rest, "nodes", &clock.nodes);
    // "mate N": a mate in at most N moves, 1 .. 100 (the longest a report shows); like a
    // depth it binds a search without a clock by itself.
    if (go_number(rest, "mate", &n)) {
        limits.mate = n < 1 ? 1 : n > 100 ? 100 : n;
        clock.mate_given = 1;
    }
    if ((text = find_word(rest, "searchmoves"))) read_search_moves(text + 11, limits);
    ask_play_options(limits);
    clock.overhead = play_options.move_overhead;
    clock.kept = kept_clock;
    const ClockBudget budget = clock_budget(clock, limits.flags, board.side, board.gameply);
    limits.timed = budget.timed;
    limits.budget = budget.budget;
    limits.node_limit = budget.node_limit;
    kept_clock = budget.clock_left;
    const ClockTime now = gtime();
    if (budget.from_clock) show_budget(budget, now);
    set_search_limits(limits, now);
    stop_received = 0;
    think();
    wait_for_reply(limits.strength_elo != 0);
    int best = pv[0][0], ponder = root_pv_length > 1 ? pv[0][1] : 0;
    if (!best) {
        // A search stopped before it finished its first root move has no line (in a
        // position whose first iteration alone is long, "stop" can come that early); it
        // still answers a legal move when there is one, and one of the moves the search was
        // confined to when "searchmoves" named any (they are legal and distinct).
        best = search_limits.search_move_count > 0 ? search_limits.search_moves[0]
                                                   : first_legal_move();
        ponder = 0;
    }
    // Without a legal move (mate or stalemate on the board) the answer is UCI's null move.
    std::printf("bestmove %s ", best ? lan_move(best) : "0000");
    if (ponder) std::printf("ponder %s\n", lan_move(ponder));
    else std::printf("\n");
}

// A timed search of the console, budget ms from now, whose reports are the answer: with the
// lines and at the strength the options ask (a limited strength takes its whole time).
static void console_search(int64_t budget) {
    SearchLimits limits;
    limits.timed = 1;
    limits.budget = budget;
    ask_play_options(limits);
    set_search_limits(limits, gtime());
    stop_received = 0;
    think();
    wait_for_reply(limits.strength_elo != 0);
}

// "hint": a five-second search.
static void cmd_hint(char *) {
    console_search(5000);
}

// "think N": an N-second search (0 seconds without a number).
static void cmd_think(char *rest) {
    int seconds = 0;
    read_integer(rest, &seconds);
    console_search(static_cast<int64_t>(seconds) * 1000);
}

// "bench [N]": the ten benchmark positions, each for 10 seconds or up to N plies (a depth
// of its own: no earlier "go depth" bounds it). Without N, up to the depth of a search that
// names none.
static void cmd_bench(char *rest) {
    int depth = MAX_SEARCH_DEPTH;
    if (read_integer(rest, &depth))
        depth = depth < 1 ? 1 : depth > MAX_ITERATIONS ? MAX_ITERATIONS : depth;
    benchmark(depth);
}

// Outside a search "stop" and "ponderhit" have nothing to act on (during one, stop_think
// reads them).
static void cmd_stop(char *) {}

static void cmd_ponderhit(char *) {}

// Reads one line while a search runs (or while "go" waits to reply): "stop" ends the search
// (result 1) and clears the pondering and infinite flags, "ponderhit" turns pondering into a
// timed search, "quit" ends the process, "isready" is answered at once (a front end asks it
// at any time to see that the engine is alive); anything else is refused and the search goes
// on. Only the start of the line is compared, except for "isready", which must be the
// line's one word.
int stop_think() {
    if (readline(inputline, INPUT_SIZE, stdin) < 0) {
        refuse_long_line();
        return 0;
    }
    drop_line_end_cr(inputline);
    if (strncasecmp(inputline, "stop", 4) == 0) {
        search_flags &= ~(SEARCH_INFINITE | SEARCH_PONDER);
        stop_received = 1;
        return 1;
    }
    if (strncasecmp(inputline, "ponderhit", 9) == 0) {
        search_flags &= ~SEARCH_PONDER;
        return 0;
    }
    if (strncasecmp(inputline, "quit", 4) == 0) {
        std::printf("Quitting during think, bye\n");
        end_process(0);
    }
    const char *word = skip_blanks(inputline);
    if (strncasecmp(word, "isready", 7) == 0 && *skip_blanks(word + 7) == '\0') {
        std::printf("readyok\n");
        return 0;
    }
    std::printf("Unexpected command: %s\n", inputline);
    return 0;
}

// "help" or "?": what a person at the console can type, one command a line, and where the
// whole description is. Every other reply stays as it was; this one answered "illegal command"
// before, which left a newcomer nowhere.
static const char *const HELP_LINES[] = {
    "commands (words ignore letter case; moves as e2e4, e7e8q; the manual: man quenox):",
    "  uci                      switch to the UCI dialogue of chess front ends",
    "  isready                  answer readyok",
    "  setoption name N value V set an option (those that uci lists)",
    "  position startpos|fen F [moves M ...]  set up a position and play moves",
    "  go [depth N] [movetime MS] [nodes N] [wtime MS btime MS ...]  search, answer bestmove",
    "  stop, ponderhit          end the search, or go on from pondering",
    "  hint                     search five seconds and show the lines",
    "  think N                  search N seconds and show the lines",
    "  setboard F               set up the position of a FEN text",
    "  move M, or M alone       make a move",
    "  undo                     take back the last move made so",
    "  board, lists             show the board, the piece lists",
    "  moves, evasions, captures  list the moves of the position",
    "  attacks, hung, eval      show the attack maps, the hanging material; evaluate",
    "  perft N                  count the move sequences up to N plies",
    "  bench [N]                search ten positions, to N plies",
    "  ucinewgame, debug, test  accepted; they do nothing",
    "  help, ?                  this list",
    "  quit                     end the program",
};

static void cmd_help() {
    for (const char *l : HELP_LINES) std::printf("%s\n", l);
}

// ---- the dialogue ------------------------------------------------------------------------

// "uci": the engine's name and options, and the dialogue's defaults where they differ from the
// console's (Move Overhead, unless a "setoption" has set it).
static void cmd_uci() {
    game_flags |= UCI_MODE;
    if (!play_options.move_overhead_set) play_options.move_overhead = UCI_MOVE_OVERHEAD;
    std::printf("id name %s %s \n", ENGINE_NAME, ENGINE_VERSION);
    std::printf("id author %s\n", ENGINE_AUTHOR);
    for (const UciOption &o : uci_options) {
        std::printf("option name %s type ", o.name);
        if (o.type == OPTION_SPIN)
            std::printf("spin default %d min %d max %d\n", o.default_value, o.min, o.max);
        else if (o.type == OPTION_CHECK)
            std::printf("check default %s\n", o.default_value ? "true" : "false");
        else if (o.type == OPTION_STRING)
            std::printf("string default <empty>\n");
        else
            std::printf("button\n");
    }
    std::printf("uciok\n");
}

// The words of a move list (scan points past "moves"): at least as many as the moves it
// can play.
static int count_list_words(const char *scan) {
    int n = 0;
    for (scan = skip_blanks(scan); *scan; scan = skip_blanks(scan)) {
        n++;
        while (*scan && !is_blank(*scan)) scan++;
    }
    return n;
}

// 1 (after a line saying so) when the move list of a "position" line (its text at rest) could
// take the game history beyond its room: played from the start of a game, or from the
// current position when the line names none. Every list that fits on a line fits from the
// start (MOST_LINE_MOVES); only a game carried on by such lines can run out of room.
static int move_list_overflows(const char *rest, int from_current) {
    const char *list = rest;
    if (starts_with(rest, "startpos")) list = rest + 8;
    else if (starts_with(rest, "fen")) list = std::strchr(rest, 'm');
    if (!list) return 0;
    list = skip_blanks(list);
    if (strncasecmp(list, "moves", 5) != 0) return 0;
    const int words = count_list_words(list + 5);
    const int room = MAX_GAME_MOVES - (from_current ? board.gameply : 0);
    if (words <= room) return 0;
    std::printf("Error, the game history is full: %d moves, room for %d; the position stays\n",
                words, room);
    return 1;
}

// "position [startpos | fen TEXT] [moves ...]": without either keyword the current position
// stays and the move list (if any) is played on it. A refused position text plays nothing,
// and so does a list longer than the game history has room for (the position stays).
static void cmd_position(char *rest) {
    const char *scan = rest;
    const int from_current = !starts_with(rest, "startpos") && !starts_with(rest, "fen");
    if (move_list_overflows(rest, from_current)) return;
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

// "ucinewgame": the next game starts from what a fresh process would search with. A front end
// sends it before each game of a match so that the games are independent, and an analysis
// tool when the game it looks at changes; a table kept from the game before would make every
// result depend on what was searched earlier. It clears what "Clear Hash" clears.
static void cmd_ucinewgame(char *) {
    clear_search_memory();
}

// ---- the interpreter ----------------------------------------------------------------------

// Cuts the line-ending carriage returns and the command word off the line, moves the rest of
// the line to its start (or leaves the whole line when nothing follows the word) and
// dispatches in the order of the command table. Every command runs with the helpers of the
// search before parked (settle_helpers): no handler has to remember that they may still be
// unwinding while it writes what they read.
int uci_command(char *line) {
    char word[WORD_SIZE];
    settle_helpers();
    drop_line_end_cr(line);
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
    else if (!strcasecmp(word, "ucinewgame")) cmd_ucinewgame(rest);
    else if (!strcasecmp(word, "go")) cmd_go(rest);
    else if (!strcasecmp(word, "stop")) cmd_stop(rest);
    else if (!strcasecmp(word, "ponderhit")) cmd_ponderhit(rest);
    else if (!strcasecmp(word, "quit")) {
        std::printf("Bye\n");
        end_process(0);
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
    else if (!strcasecmp(word, "help") || !strcmp(word, "?")) cmd_help();
    else unknown_word(rest);
    return 0;
}
