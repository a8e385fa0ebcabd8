// SPDX-License-Identifier: GPL-3.0-or-later
// util.cpp -- position text (FEN), the hash key from scratch, move notation, repetition.
//
// Writes board (set_position), move_str (lan_move) and the move list of the
// current ply (parse_move).

#include <cassert>

#include "quenox.h"

static int piece_code_of(char c) {
    switch (c) {
    case 'P': return make_code(WHITE, PAWN);
    case 'N': return make_code(WHITE, KNIGHT);
    case 'B': return make_code(WHITE, BISHOP);
    case 'R': return make_code(WHITE, ROOK);
    case 'Q': return make_code(WHITE, QUEEN);
    case 'K': return make_code(WHITE, KING);
    case 'p': return make_code(BLACK, PAWN);
    case 'n': return make_code(BLACK, KNIGHT);
    case 'b': return make_code(BLACK, BISHOP);
    case 'r': return make_code(BLACK, ROOK);
    case 'q': return make_code(BLACK, QUEEN);
    case 'k': return make_code(BLACK, KING);
    default: return 0;
    }
}

static int list_length(int code) {
    int n = 0;
    for ([[maybe_unused]] int s : squares_of(code)) n++;
    return n;
}

// Reads the board field into the (freshly cleared) board. 0 on success with *cursor just
// past the field; -1 for text the engine refuses: a character outside the field's alphabet,
// a rank of more than eight squares, or text that ends before the last rank is reached.
static int read_board_field(const char **cursor) {
    const char *p = *cursor;
    int rank = 7, file = 0;
    for (;;) {
        char c = *p;
        if (c == '\0') {
            // The text may stop right after the last rank; missing fields then default.
            if (rank != 0) return -1;
            break;
        }
        p++;
        if (c == '/' || c == ' ') {
            rank--;
            file = 0;
            if (rank < 0) break;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return -1;  // the squares were EMPTY already
        } else if (int code = piece_code_of(c)) {
            if (file > 7) return -1;
            int s = rank * 16 + file;
            board.square[s] = static_cast<uint8>(code);
            plist_insert(code, s);
            file++;
        } else {
            return -1;
        }
    }
    *cursor = p;
    return 0;
}

// Beyond the fifty-move count every clock means the same; the cap keeps the count far from
// overflowing however long the game goes on from there.
constexpr int FIFTY_CLOCK_CAP = 10000;

static int refuse_position(const Board &saved) {
    board = saved;
    std::printf("FEN error \n");
    return -1;
}

int chess960_mode = 0;

void set_chess960_mode(int on) { chess960_mode = on != 0; }

// The castling field as Chess960 reads it, into board.castle and the layout (castle_rook,
// castle960), the board already set up; *p at the field, left just past it. K, Q, k and q
// name the outermost rook on that side of the king (X-FEN), a file letter the rook on that
// file (Shredder-FEN, and X-FEN for a rook that is not the outermost): upper case White's,
// lower case Black's, on its first rank with the king between the rooks. Null on success,
// else why the field is refused.
static const char *read_castling960(const char **cursor) {
    const char *p = *cursor;
    unsigned rights = 0;
    uint8 rook_of[4] = {};
    for (; *p && *p != ' '; p++) {
        const char c = *p;
        if (c == '-') continue;
        const int colour = (c >= 'a' && c <= 'z') ? BLACK : WHITE;
        const char letter = static_cast<char>(colour == BLACK ? c - 'a' + 'A' : c);
        if (!(letter == 'K' || letter == 'Q' || (letter >= 'A' && letter <= 'H')))
            return "a castling letter is K, Q or a file A to H";
        const int rank = colour == WHITE ? 0 : 0x70, rook = make_code(colour, ROOK);
        const int k = king_square(colour);
        if ((k & 0x70) != rank) return "castling needs the king on its first rank";
        int rf = -1;
        if (letter == 'K') {
            for (int s = rank + H_FILE; s > k && rf < 0; s--)
                if (board.square[s] == rook) rf = s;
        } else if (letter == 'Q') {
            for (int s = rank + A_FILE; s < k && rf < 0; s++)
                if (board.square[s] == rook) rf = s;
        } else if (board.square[rank + letter - 'A'] == rook) {
            rf = rank + letter - 'A';
        }
        if (rf < 0) return "the castling field names a rook that is not there";
        const int r = colour * 2 + (rf > k ? 0 : 1);
        if ((rights & (1u << r)) && rook_of[r] != rf)
            return "two castling rooks on one side of the king";
        rights |= 1u << r;
        rook_of[r] = static_cast<uint8>(rf);
    }
    *cursor = p;
    constexpr uint8 corners[4] = { H1, A1, H8, A8 };
    board.castle = rights;
    board.castle960 = 0;
    for (int r = 0; r < 4; r++) {
        if (!(rights & (1u << r))) continue;
        board.castle_rook[r] = rook_of[r];
        const int king_home = r < 2 ? E1 : E8;
        if (rook_of[r] != corners[r] || king_square(r / 2) != king_home) board.castle960 = 1;
    }
    if (!board.castle960)
        for (int r = 0; r < 4; r++) board.castle_rook[r] = corners[r];
    return nullptr;
}

// Sets up the position of a FEN text. Missing side, castling and en-passant fields read as
// "w", "-" and "-"; the half-move clock is fifty (0 when missing or not a number, at most
// FIFTY_CLOCK_CAP), the move number is ignored (gameply restarts at 0). A refused text (see read_board_field; also one king of each colour is
// required, and the side not to move must not be in check) prints "FEN error " and leaves
// the previous position, its key and its history exactly as they were.
int set_position(const char *s) {
    static Board saved;  // static: a Board is large and this is not on a hot path
    saved = board;
    init_board();
    const char *p = s;
    if (read_board_field(&p) != 0 || list_length(make_code(WHITE, KING)) != 1 ||
        list_length(make_code(BLACK, KING)) != 1) {
        return refuse_position(saved);
    }

    // side field, then skip it and its blank
    board.side = (*p == 'b') ? BLACK : WHITE;
    board.xside = board.side ^ 1;
    for (int i = 0; i < 2 && *p; i++) p++;

    if (chess960_mode) {
        if (const char *why = read_castling960(&p)) {
            board = saved;
            std::printf("FEN error (%s)\n", why);
            return -1;
        }
    }
    // castling field: at most four characters, '-' clears what was read before it
    for (int i = 0; !chess960_mode && i < 4 && *p && *p != ' '; i++, p++) {
        switch (*p) {
        case 'K': board.castle |= CASTLE_WK; break;
        case 'Q': board.castle |= CASTLE_WQ; break;
        case 'k': board.castle |= CASTLE_BK; break;
        case 'q': board.castle |= CASTLE_BQ; break;
        case '-': board.castle = 0; break;
        default: break;
        }
    }
    if (*p) p++;

    // en-passant field, taken as written; the generators check it before they use it
    if (*p == '\0' || *p == '-' || p[1] == '\0') board.enpassant = NO_SQUARE;
    else board.enpassant = (p[1] - '1') * 16 + (p[0] - 'a');

    // half-move clock: the field after the en-passant one
    while (*p && *p != ' ') p++;
    while (*p == ' ') p++;
    board.fifty = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        if (board.fifty < FIFTY_CLOCK_CAP) board.fifty = board.fifty * 10 + (*p - '0');
    if (board.fifty > FIFTY_CLOCK_CAP) board.fifty = FIFTY_CLOCK_CAP;

    // A side not to move that is in check could have its king taken, which empties a king
    // list every later routine reads.
    if (in_check(board.xside)) return refuse_position(saved);

    set_castle_layout();
    board.hash = gen_hashkey();
    assert(board_is_consistent());
    return 0;
}

// The material total of the board: piece_value of every piece but the kings, read from the
// squares (not the lists), so that the tests can also check the lists' upkeep against it.
int board_material() {
    int material = 0;
    for (int s = 0; s < 128; s++) {
        if (!on_board(s)) continue;
        const int c = board.square[s];
        if (c != EMPTY && (c & 7) != KING) material += piece_value[c];
    }
    return material;
}

// The Zobrist key of the current board from scratch: every piece's entry, the castle rights
// and the side to move. Returns it and writes nothing, so that the consistency check can
// compare it with board.hash without touching the board; set_position stores it.
HashKey gen_hashkey() {
    HashKey key = 0;
    for (int code = 1; code <= 14; code++) {
        if ((code & 7) == 0 || (code & 7) == 7) continue;
        for (int sq : squares_of(code))
            key ^= zobrist_board[code][sq];
    }
    key ^= zobrist_castle[board.castle];
    if (board.side == BLACK) key ^= zobrist_side[0];
    return key;
}

// ---- move notation -------------------------------------------------------------------------

// The to-square that a move's text names: its word's, but for a castling of the standard
// layout in Chess960 mode, written as the king taking its rook on the corner. (A Chess960
// layout's word already names the rook's square.) Reads nothing of the position but its
// layout, so a line of moves ahead of the board reads right.
static int text_to_square(int move) {
    const int t = move_to(move);
    if (!(move & CASTLE) || !chess960_mode || board.castle960) return t;
    return (t & 0x70) + ((t & 7) == G_FILE ? H_FILE : A_FILE);
}

// The long algebraic text of a move word (e2e4, e7e8q; castling as the king's move, or in
// Chess960 mode as the king taking its own rook: e1h1, b1a1) in the one buffer move_str,
// overwritten by the next call. The word 0 reads a1a1.
char *lan_move(int move) {
    const int f = move_from(move), t = text_to_square(move);
    char *s = move_str;
    *s++ = static_cast<char>('a' + (f & 15));
    *s++ = static_cast<char>('1' + (f >> 4));
    *s++ = static_cast<char>('a' + (t & 15));
    *s++ = static_cast<char>('1' + (t >> 4));
    if (move & PROMO_QUEEN) *s++ = 'q';
    else if (move & PROMO_ROOK) *s++ = 'r';
    else if (move & PROMO_BISHOP) *s++ = 'b';
    else if (move & PROMO_KNIGHT) *s++ = 'n';
    *s = '\0';
    return move_str;
}

// The generated move word (with all its flags) that the text s names (a castling as
// lan_move writes it), or 0. Only the first
// five characters are read (lower-case squares, a promotion letter in either case), so s may
// go on with more moves. Generates into the list of the current ply; whether the move leaves
// the mover's king attacked is not tested here.
int parse_move(const char *s) {
    for (int i = 0; i < 4; i += 2)
        if (s[i] < 'a' || s[i] > 'h' || s[i + 1] < '1' || s[i + 1] > '8') return 0;
    const int from = (s[1] - '1') * 16 + (s[0] - 'a');
    const int to = (s[3] - '1') * 16 + (s[2] - 'a');
    int key = move_word(from, to);
    switch (s[4]) {
    case 'n': case 'N': key |= PROMO_KNIGHT; break;
    case 'b': case 'B': key |= PROMO_BISHOP; break;
    case 'r': case 'R': key |= PROMO_ROOK; break;
    case 'q': case 'Q': key |= PROMO_QUEEN; break;
    default: break;
    }
    generate_moves();
    for (const Move *m = know_stack[ply].ms; m < know_stack[ply + 1].ms; m++) {
        const int word = m->move & MOVE_KEY_MASK;
        if ((m->move & CASTLE ? (word & ~0xFF) | text_to_square(m->move) : word) == key)
            return m->move;
    }
    return 0;
}

// ---- repetition ----------------------------------------------------------------------------

// 1 when the current key occurs among the positions since the last capture or pawn move
// (entries gameply - fifty up to gameply - 1) that the game history records: a clock read
// from a position text may count plies from before the set-up, which the history does not
// hold, so the scan starts at entry 0 at the earliest. Entry 0, the set-up position, is
// never written by a move, so it cannot match. The key holds the side to move, so only the
// entries an even number of plies back can hold it, and none two plies back: in two plies
// each side moves once, or passes, and a move's piece stays moved (the search never answers
// a null move with another). So the scan reads every second entry from four plies back.
// NOTE: most nodes of the search follow a capture or a pawn move within four plies and read
// no entry at all (callgrind, signature at depth 6: 925.0 -> 918.1 million instructions).
int repetition() {
    if (board.fifty < 4) return 0;
    const HashKey key = board.hash;
    const int first = board.gameply - board.fifty;
    const int oldest = first < 0 ? 0 : first;
    for (int i = board.gameply - 4; i >= oldest; i -= 2)
        if (move_hist[i].hash_key == key) return 1;
    return 0;
}
