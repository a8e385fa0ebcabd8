// SPDX-License-Identifier: GPL-3.0-or-later
// syzygy.cpp -- the endgame tables: loading them (the SyzygyPath option), the root's choice
// of the moves that keep the tables' result, and the win/draw/loss probes of the search.
//
// The probing itself is Debian's Syzygy prober (libfathom). Its guarantees, which this file
// relies on: tb_init and tb_free must not run while anything probes; tb_probe_wdl may run
// from every thread at once; tb_probe_root may not (it keeps state of its own), so only the
// main thread calls it, before the helpers start. Every command runs with the helpers parked
// (settle_helpers), and "setoption" is refused during a search, so the tables only ever
// change between searches and nothing here needs a lock.
//
// Writes syzygy_options, syzygy_probe_pieces, syzygy_hits and, at the start of a search,
// search_limits' root move list.

#include <cstdio>

#include "quenox.h"

#ifdef QUENOX_SYZYGY
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

#include <tbprobe.h>
#endif

SyzygyOptions syzygy_options;
int syzygy_probe_pieces;
int syzygy_root_result = SYZYGY_ROOT_UNKNOWN;
std::atomic<uint64_t> syzygy_hits;

#ifdef QUENOX_SYZYGY

static int tables_largest;  // pieces of the largest table loaded, 0 without tables

void syzygy_update_limits() {
    int n = syzygy_options.probe_limit < tables_largest ? syzygy_options.probe_limit
                                                        : tables_largest;
    syzygy_probe_pieces = n;
}

// The folders of a path: separated by ':' (';' is taken too, as Windows users write it).
static int next_folder(const char *&p, std::string &folder) {
    folder.clear();
    if (!*p) return 0;
    while (*p && *p != ':' && *p != ';') folder += *p++;
    if (*p) p++;
    return 1;
}

// What a folder holds of tables: files named *.rtbw, and of those the ones that look sound
// (the prober's own first checks: the magic bytes, and a size of 16 bytes of header plus
// whole 64-byte blocks). A damaged file that passes both is not detected here, nor by the
// prober: the tables carry no checksum.
struct FolderCount {
    int table_files = 0, sound = 0;
};

static FolderCount count_tables(const std::string &folder) {
    FolderCount c;
    DIR *d = opendir(folder.c_str());
    if (!d) return c;
    static const unsigned char WDL_MAGIC[4] = { 0x71, 0xe8, 0x23, 0x5d };
    while (const dirent *e = readdir(d)) {
        const size_t len = std::strlen(e->d_name);
        if (len < 6 || std::strcmp(e->d_name + len - 5, ".rtbw") != 0) continue;
        c.table_files++;
        const std::string file = folder + "/" + e->d_name;
        struct stat st;
        if (stat(file.c_str(), &st) != 0 || st.st_size < 16 || (st.st_size - 16) % 64 != 0) continue;
        FILE *f = std::fopen(file.c_str(), "rb");
        if (!f) continue;
        unsigned char magic[4] = {};
        const size_t got = std::fread(magic, 1, 4, f);
        std::fclose(f);
        if (got == 4 && std::memcmp(magic, WDL_MAGIC, 4) == 0) c.sound++;
    }
    closedir(d);
    return c;
}

// NOTE: the tables are never freed: Debian's prober crashes in the tb_init that follows a
// tb_free. A tb_init drops the tables it held before, and until the next one loads any the
// engine leaves the old ones unread (tables_largest 0).
void syzygy_set_path(const char *path) {
    tables_largest = 0;
    syzygy_update_limits();
    std::snprintf(syzygy_options.path, sizeof syzygy_options.path, "%s", path);
    if (!*path) return;  // no path: no tables, and nothing to say

    int folders = 0, existing = 0;
    FolderCount total;
    std::string folder, missing;
    for (const char *p = path; next_folder(p, folder);) {
        if (folder.empty()) continue;
        folders++;
        struct stat st;
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            if (missing.empty()) missing = folder;
            continue;
        }
        existing++;
        const FolderCount c = count_tables(folder);
        total.table_files += c.table_files;
        total.sound += c.sound;
    }
    if (existing == 0) {
        std::printf("info string no Syzygy tables: no such folder: %s\n",
                    folders ? missing.c_str() : path);
        return;
    }
    if (total.table_files == 0) {
        std::printf("info string no Syzygy tables: no table files (*.rtbw) in %s\n", path);
        return;
    }
    std::fflush(stdout);  // the prober writes its own complaints about a file to stdout
    if (total.sound == 0 || !tb_init(path) || TB_LARGEST == 0) {
        std::printf("info string no Syzygy tables: no readable table file in %s\n", path);
        return;
    }
    tables_largest = static_cast<int>(TB_LARGEST);
    syzygy_update_limits();
    std::printf("info string found %d table%s of up to %d pieces\n", total.sound,
                total.sound == 1 ? "" : "s", tables_largest);
}

// The position's sets as the prober takes them (its squares are this engine's set bits).
struct ProbeSets {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool white_to_move;
};

static ProbeSets probe_sets() {
    ProbeSets s;
    const uint64_t *ps = board.piece_set;
    s.white = board.occupied[WHITE];
    s.black = board.occupied[BLACK];
    s.kings = ps[make_code(WHITE, KING)] | ps[make_code(BLACK, KING)];
    s.queens = ps[make_code(WHITE, QUEEN)] | ps[make_code(BLACK, QUEEN)];
    s.rooks = ps[make_code(WHITE, ROOK)] | ps[make_code(BLACK, ROOK)];
    s.bishops = ps[make_code(WHITE, BISHOP)] | ps[make_code(BLACK, BISHOP)];
    s.knights = ps[make_code(WHITE, KNIGHT)] | ps[make_code(BLACK, KNIGHT)];
    s.pawns = ps[make_code(WHITE, PAWN)] | ps[make_code(BLACK, PAWN)];
    const int ep = board.enpassant;
    s.ep = on_board(ep) && ep_square_valid() ? static_cast<unsigned>((ep >> 4) * 8 + (ep & 7)) : 0;
    s.white_to_move = board.side == WHITE;
    return s;
}

int syzygy_piece_count() {
    return __builtin_popcountll(board.occupied[WHITE] | board.occupied[BLACK]);
}

int syzygy_probe_wdl(int *score) {
    const ProbeSets s = probe_sets();
    const unsigned r = tb_probe_wdl(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops,
                                    s.knights, s.pawns, 0, 0, s.ep, s.white_to_move);
    if (r == TB_RESULT_FAILED) return HASH_MISS;
    syzygy_hits.fetch_add(1, std::memory_order_relaxed);
    const int rule = syzygy_options.rule50;
    if (r == TB_WIN || (r == TB_CURSED_WIN && !rule)) {
        *score = TB_WIN_SCORE - ply;
        return HASH_LOWER;
    }
    if (r == TB_LOSS || (r == TB_BLESSED_LOSS && !rule)) {
        *score = ply - TB_WIN_SCORE;
        return HASH_UPPER;
    }
    *score = 0;
    return HASH_EXACT;
}

// The result class of a prober result: with the fifty-move rule on, a win or loss that the
// rule spoils is a draw; with it off, it is a win or loss like any other.
static int result_class(unsigned wdl) {
    if (wdl == TB_CURSED_WIN) return syzygy_options.rule50 ? TB_DRAW : TB_WIN;
    if (wdl == TB_BLESSED_LOSS) return syzygy_options.rule50 ? TB_DRAW : TB_LOSS;
    return static_cast<int>(wdl);
}

int syzygy_root_moves(int *moves, int *dtz, int *result) {
    if (!tables_largest || board.castle || syzygy_piece_count() > tables_largest) return -1;
    const ProbeSets s = probe_sets();
    static unsigned results[TB_MAX_MOVES];  // main thread only
    const unsigned r = tb_probe_root(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops,
                                     s.knights, s.pawns, static_cast<unsigned>(board.fifty), 0,
                                     s.ep, s.white_to_move, results);
    if (r == TB_RESULT_FAILED || r == TB_RESULT_CHECKMATE || r == TB_RESULT_STALEMATE) return -1;
    syzygy_hits.fetch_add(1, std::memory_order_relaxed);
    int best = -1;
    for (const unsigned *p = results; *p != TB_RESULT_FAILED; p++) {
        const int c = result_class(TB_GET_WDL(*p));
        if (c > best) best = c;
    }
    if (best < 0) return -1;
    // the prober's moves, matched with the generated ones (no castling: no rights)
    know_stack[ply].ms = &move_stack[0];
    generate_moves();
    int n = 0;
    for (const unsigned *p = results; *p != TB_RESULT_FAILED; p++) {
        if (result_class(TB_GET_WDL(*p)) != best) continue;
        const unsigned from = TB_GET_FROM(*p), to = TB_GET_TO(*p);
        int promo = 0;
        switch (TB_GET_PROMOTES(*p)) {
        case TB_PROMOTES_QUEEN: promo = PROMO_QUEEN; break;
        case TB_PROMOTES_ROOK: promo = PROMO_ROOK; break;
        case TB_PROMOTES_BISHOP: promo = PROMO_BISHOP; break;
        case TB_PROMOTES_KNIGHT: promo = PROMO_KNIGHT; break;
        default: break;
        }
        const int key = move_word(static_cast<int>((from / 8) * 16 + from % 8),
                                  static_cast<int>((to / 8) * 16 + to % 8)) | promo;
        for (const Move *m = know_stack[ply].ms; m < know_stack[ply + 1].ms; m++)
            if ((m->move & MOVE_KEY_MASK) == key) {
                dtz[n] = static_cast<int>(TB_GET_DTZ(*p));
                moves[n++] = m->move;
                break;
            }
    }
    *result = best == TB_WIN ? 1 : best == TB_LOSS ? -1 : 0;
    return n;
}

// A search that can probe keeps to the moves that keep the tables' best result. Moves that
// "searchmoves" named stay the bound: the root searches those of them that keep the result,
// or all of them when none does (the user asked for exactly those).
// NOTE: in a win, every winning move kept let the search dither: in KBNK against a weak
// defender it reached the fifty-move count with the mate two plies away. Of the winning
// moves it keeps those within a margin of the fastest way to the next zeroing move (the
// distance-to-zeroing, dtz), a quarter of the plies the fifty-move count leaves beyond it:
// the margin shrinks as the count grows, and each move spends at most a quarter of what
// is left, so the win always stays within the rule while the early moves stay free.
// 1 when move returns to a position of the game since its last capture or pawn move. The
// state is put back by copies, not by a take-back, which would reorder the piece lists.
static int move_repeats(int move) {
    static Board saved_board;  // static: a Board is large
    saved_board = board;
    const int saved_ply = ply;
    const Knowledge saved_know[2] = { know_stack[ply], know_stack[ply + 1] };
    const MoveHist saved_hist = move_hist[board.gameply + 1];
    make_move(move);
    const int repeats = repetition() != 0;
    board = saved_board;
    board.square = &board.all_squares[64];
    board.plist = &board.piece_list[64];
    ply = saved_ply;
    know_stack[ply] = saved_know[0];
    know_stack[ply + 1] = saved_know[1];
    move_hist[board.gameply + 1] = saved_hist;
    return repeats;
}

void syzygy_filter_root(SearchLimits &limits) {
    static int kept[MAX_POSITION_MOVES], dtz[MAX_POSITION_MOVES];
    int result;
    syzygy_root_result = SYZYGY_ROOT_UNKNOWN;
    int n = syzygy_root_moves(kept, dtz, &result);
    if (n <= 0) return;
    syzygy_root_result = result;
    if (result == 1) {
        // NOTE: a winning move back to a position of the game wastes the moves between, and
        // the search's repetition draws did not keep it away from a third time in KBNK: such
        // moves go first, unless every winning move repeats.
        int m = 0;
        for (int i = 0; i < n; i++)
            if (!move_repeats(kept[i])) {
                dtz[m] = dtz[i];
                kept[m++] = kept[i];
            }
        if (m > 0) n = m;
        int fastest = dtz[0];
        for (int i = 1; i < n; i++)
            if (dtz[i] < fastest) fastest = dtz[i];
        const int spare = FIFTY_MOVE_PLIES - board.fifty - fastest;
        const int margin = spare > 0 ? spare / 4 : 0;
        m = 0;
        for (int i = 0; i < n; i++)
            if (dtz[i] <= fastest + margin) kept[m++] = kept[i];
        n = m;
    }
    if (result == -1) {
        // NOTE: in a loss every move scores the tables' loss, and the search then chose among
        // them at random: against a weak attacker the engine held fewer lost endings with the
        // tables than without. It keeps the moves that put the zeroing move farthest away.
        int longest = dtz[0];
        for (int i = 1; i < n; i++)
            if (dtz[i] > longest) longest = dtz[i];
        int m = 0;
        for (int i = 0; i < n; i++)
            if (dtz[i] == longest) kept[m++] = kept[i];
        n = m;
    }
    if (limits.search_move_count == 0) {
        for (int i = 0; i < n; i++) limits.search_moves[i] = kept[i];
        limits.search_move_count = n;
        return;
    }
    int m = 0;
    for (int i = 0; i < limits.search_move_count; i++)
        for (int j = 0; j < n; j++)
            if (limits.search_moves[i] == kept[j]) limits.search_moves[m++] = kept[j];
    if (m > 0) limits.search_move_count = m;
}

// The root's result stands in the reports for a score the search has not proved beyond it: a
// table's win is reported as TB_WIN_SCORE until the search sees the mate, a draw as 0.
int syzygy_report_score(int score) {
    if (syzygy_root_result == SYZYGY_ROOT_UNKNOWN) return score;
    const int mag = score < 0 ? -score : score;
    if (mag > MATE_REPORT) return score;
    return syzygy_root_result * TB_WIN_SCORE;
}

#else  // a build without the prober: no options, no tables

void syzygy_update_limits() {}
void syzygy_set_path(const char *) {}
int syzygy_piece_count() { return 0; }
int syzygy_probe_wdl(int *) { return HASH_MISS; }
int syzygy_root_moves(int *, int *, int *) { return -1; }
void syzygy_filter_root(SearchLimits &) {}
int syzygy_report_score(int score) { return score; }

#endif
