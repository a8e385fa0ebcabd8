// SPDX-License-Identifier: GPL-3.0-or-later
// quenox.h -- every type, global table and routine of the engine, grouped by module.
//
// Quenox keeps all of its state in global, statically sized tables (no classes, no
// exceptions). A search may run on several threads at once: the state one search thread works
// on is per thread (thread_local), the rest is shared or the main thread's alone (the globals'
// section says which is which). This header is the table of contents: constants and layout
// facts first, then the records, then the globals (defined in data.cpp unless noted), then
// the routines one block per module.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- fixed-width names -------------------------------------------------------
typedef uint8_t uint8;
typedef int8_t int8;
typedef uint16_t uint16;
typedef int16_t int16;
typedef uint32_t uint32;
typedef uint64_t HashKey;  // Zobrist key of a position

static_assert(sizeof(HashKey) == 8, "keys are 64 bits");

// ---- identity ----------------------------------------------------------------
constexpr const char *ENGINE_NAME = "Quenox";
constexpr const char *ENGINE_VERSION = "0.5.1";
constexpr const char *ENGINE_AUTHOR = "Tolvaren";
constexpr const char *START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 2";

// ---- colours, piece codes, square contents -------------------------------------
// A piece code is colour * 8 + type: code & 7 is the type, code >> 3 the colour
// (2 for EMPTY, 4 for OFFBOARD, so "square[s] >> 3 == xside" means an enemy piece).
constexpr int WHITE = 0, BLACK = 1;
constexpr int PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6;
constexpr int EMPTY = 16, OFFBOARD = 32;  // square contents that are not pieces
// Centipawn values by type, the one source of piece_value and of the evaluation's material.
constexpr int PAWN_VALUE = 100, KNIGHT_VALUE = 330, BISHOP_VALUE = 330, ROOK_VALUE = 530,
              QUEEN_VALUE = 1050, KING_VALUE = 10000;

constexpr int make_code(int colour, int type) { return colour * 8 + type; }
static_assert((make_code(BLACK, KING) >> 3) == BLACK, "colour is code >> 3");
static_assert((make_code(BLACK, KING) & 7) == KING, "type is code & 7");
static_assert((EMPTY & 7) == 0 && (OFFBOARD & 7) == 0, "EMPTY and OFFBOARD carry no type");
static_assert((EMPTY >> 3) == 2 && (OFFBOARD >> 3) == 4, "neither reads as a colour");

// ---- squares (0x88) ------------------------------------------------------------
// square = 16 * rank + file; columns 8..15 of every rank lie off the board, so
// (s & 0x88) != 0 exactly when s (0..127) is off the board; every value >= 128 fails too.
enum Square {
    A1, B1, C1, D1, E1, F1, G1, H1, I1, J1, K1, L1, M1, N1, O1, P1,
    A2, B2, C2, D2, E2, F2, G2, H2, I2, J2, K2, L2, M2, N2, O2, P2,
    A3, B3, C3, D3, E3, F3, G3, H3, I3, J3, K3, L3, M3, N3, O3, P3,
    A4, B4, C4, D4, E4, F4, G4, H4, I4, J4, K4, L4, M4, N4, O4, P4,
    A5, B5, C5, D5, E5, F5, G5, H5, I5, J5, K5, L5, M5, N5, O5, P5,
    A6, B6, C6, D6, E6, F6, G6, H6, I6, J6, K6, L6, M6, N6, O6, P6,
    A7, B7, C7, D7, E7, F7, G7, H7, I7, J7, K7, L7, M7, N7, O7, P7,
    A8, B8, C8, D8, E8, F8, G8, H8, I8, J8, K8, L8, M8, N8, O8, P8
};
enum File { A_FILE, B_FILE, C_FILE, D_FILE, E_FILE, F_FILE, G_FILE, H_FILE };

constexpr int NO_SQUARE = 192;  // board.enpassant when no double step was just made
static_assert((H8 & 0x88) == 0 && (I8 & 0x88) != 0, "h8 is on the board, the next cell is not");
static_assert(H8 == 119 && P8 == 127 && E1 == 4 && E8 == 116, "square numbering");

constexpr int on_board(int s) { return (s & ~0x77) == 0; }  // also false for s < 0 or s > 127

// Square sets: bit 8 * rank + file of a 64-bit word for each square of the board.
// The one-bit set of each square; 0 off the board.
// NOTE: a look-up rather than the shift it stands for: computing the bit cost make and unmake
// 7 million more instructions on the signature at depth 6 (callgrind).
inline constexpr std::array<uint64_t, 128> square_bit_tab = [] {
    std::array<uint64_t, 128> t{};
    for (int s = 0; s < 128; s++)
        if (on_board(s)) t[s] = uint64_t{1} << ((s >> 4) * 8 + (s & 7));
    return t;
}();
static_assert(square_bit_tab[A1] == 1 && square_bit_tab[H8] == uint64_t{1} << 63 &&
                  square_bit_tab[I1] == 0,
              "a1 is bit 0, h8 bit 63, off-board squares have none");
// The squares the pawns of `pawns` (a set of one colour's) attack toward the a-file and toward
// the h-file: White's up the board (s + 15, s + 17), Black's down (s - 17, s - 15). A pawn on
// the a-file has no capture to its left, one on the h-file none to its right.
constexpr uint64_t FILE_A_SQUARES = 0x0101010101010101ull, FILE_H_SQUARES = FILE_A_SQUARES << 7;
constexpr uint64_t pawn_reach_left(int colour, uint64_t pawns) {
    return colour == WHITE ? (pawns & ~FILE_A_SQUARES) << 7 : (pawns & ~FILE_A_SQUARES) >> 9;
}
constexpr uint64_t pawn_reach_right(int colour, uint64_t pawns) {
    return colour == WHITE ? (pawns & ~FILE_H_SQUARES) << 9 : (pawns & ~FILE_H_SQUARES) >> 7;
}
// The squares of the rank from which a colour's pawns promote: White's seventh, Black's second.
constexpr uint64_t promotion_rank_squares(int colour) {
    return colour == WHITE ? uint64_t{0xFF} << 48 : uint64_t{0xFF} << 8;
}
static_assert(pawn_reach_left(WHITE, square_bit_tab[A2] | square_bit_tab[B2]) == square_bit_tab[A3] &&
                  pawn_reach_right(BLACK, square_bit_tab[H7]) == 0 &&
                  pawn_reach_right(BLACK, square_bit_tab[A7]) == square_bit_tab[B6],
              "pawn captures stay on the board");

// The square of bit b of a set, 8 * rank + file -> 16 * rank + file, and back.
constexpr int bit_square(int b) { return b + (b & ~7); }
constexpr int square_bit_index(int s) { return (s + (s & 7)) >> 1; }
static_assert(square_bit_index(H8) == 63 && bit_square(square_bit_index(C6)) == C6,
              "the two numberings convert both ways");

// ---- piece lists -----------------------------------------------------------------
// Index kinds of plist[]: 0..127 the node of the piece on that square; LIST_END ends a walk
// (a walk stops at the first index >= 128); LIST_HEAD | code is the head of that code's list.
constexpr int LIST_END = 128;
constexpr int LIST_HEAD = 0xB0;
static_assert((LIST_HEAD | 15) < 192, "list heads fit inside plist[-64..191]");

// ---- the move word -----------------------------------------------------------------
// bits 0-7 to-square, bits 8-15 from-square, 16-19 promotion nibble (see `promoted`),
// 20-23 flags derived from the position by the generators, 24-31 always 0.  0 = no move.
constexpr int PROMO_KNIGHT = 0x10000;
constexpr int PROMO_BISHOP = 0x20000;
constexpr int PROMO_ROOK = 0x40000;
constexpr int PROMO_QUEEN = 0x80000;
constexpr int PROMO_MASK = 0xF0000;
constexpr int CAPTURE = 0x100000;
constexpr int EN_PASSANT = 0x200000;
constexpr int PAWN_MOVE = 0x400000;
constexpr int CASTLE = 0x800000;
constexpr int MOVE_KEY_MASK = 0xFFFFF;  // squares and promotion: what identifies a move

constexpr int move_to(int m) { return m & 0xFF; }
constexpr int move_from(int m) { return (m >> 8) & 0xFF; }
// The move word of a move from `from` to `to` with the promotion nibble and flags `flags`.
constexpr int move_word(int from, int to, int flags = 0) { return (from << 8) | to | flags; }
static_assert(move_from(move_word(H8, A1, CAPTURE | PROMO_QUEEN)) == H8 &&
                  move_to(move_word(H8, A1)) == A1,
              "the builder and the readers agree");

static_assert((CAPTURE | PAWN_MOVE) == 0x500000, "capture-or-pawn-move mask");
static_assert((PROMO_MASK | CAPTURE) == 0x1F0000, "capture-or-promotion mask");

// ---- attacker kinds -------------------------------------------------------------------
// Two bit encodings of piece kinds. The geometry's kinds (Attack.type of attack_opportunity,
// threattype by code) say which kinds can attack along a square difference; the pawns differ
// by colour since they attack in one direction only, and a diagonal or a line also carries
// the queen's bit.
constexpr int REACH_BLACK_PAWN = 1, REACH_WHITE_PAWN = 2, REACH_KNIGHT = 4, REACH_BISHOP = 8,
              REACH_ROOK = 16, REACH_QUEEN = 32, REACH_KING = 64;
constexpr int REACH_LINE = REACH_BISHOP | REACH_ROOK;    // a difference along a ray
constexpr int REACH_SLIDER = REACH_LINE | REACH_QUEEN;
// The evaluation's attack-map byte (piece_attack by type): a count of attackers in the low
// bits and one bit per kind above it, knights and bishops sharing theirs.
constexpr int ATTACK_COUNT_MASK = 7, ATTACK_PAWN = 8, ATTACK_MINOR = 16, ATTACK_ROOK = 32,
              ATTACK_QUEEN = 64, ATTACK_KING = 128;
constexpr int ATTACK_KIND_SHIFT = 3;                    // kind bits >> this: 1 pawn .. 16 king
static_assert(ATTACK_PAWN == (ATTACK_COUNT_MASK + 1) && ATTACK_PAWN >> ATTACK_KIND_SHIFT == 1,
              "the kind bits start just above the count");
static_assert(ATTACK_KING == 128, "the kind bits fill the byte");

// ---- castle rights -------------------------------------------------------------------
constexpr unsigned CASTLE_WK = 1, CASTLE_WQ = 2, CASTLE_BK = 4, CASTLE_BQ = 8;

// ---- flags of game_flags and search_flags -----------------------------------------
constexpr int UCI_MODE = 1;
constexpr int SEARCH_INFINITE = 1, SEARCH_PONDER = 2;

// ---- the clock -----------------------------------------------------------------------------
// A reading of the engine's clock (gtime): milliseconds in 32 bits, counting up from
// CLOCK_START at start-up, so that the clock wraps after 2^32 ms (49.7 days) of running.
// The one rule for readings: the time from one reading to a later one is their difference
// in 32-bit unsigned arithmetic (clock_span), right across a wrap for any span below 2^32 ms;
// readings themselves are never compared, so no test of the clock depends on where it is.
typedef uint32 ClockTime;
constexpr ClockTime CLOCK_START = 1000000;  // the reading at start-up (why: gtime)
constexpr uint32 clock_span(ClockTime from, ClockTime to) { return to - from; }
static_assert(clock_span(0xFFFFFFF0u, 0x10u) == 0x20, "a span stays right across the wrap");

// ---- depth and score units --------------------------------------------------------------
constexpr int ONE_PLY = 4;          // depth is counted in quarter plies
constexpr int INF_SCORE = 32767;    // window bound; a side mated at ply q scores q - INF_SCORE
// Plies without a capture or a pawn move after which a position is drawn (unless it is mate).
constexpr int FIFTY_MOVE_PLIES = 100;
// Material (piece_value of all pieces but the kings, both colours): the full set of 32 pieces,
// and the one threshold of the phases. At or below ENDGAME_MATERIAL only the endgame score
// counts, the opening-only terms are skipped and the search makes no static cut; strictly
// below it the futility margins are the endgame's, a capture may earn the simplification
// extension and a passed pawn's value counts the kings' distances.
constexpr int START_MATERIAL = 8460;
constexpr int ENDGAME_MATERIAL = 2730;

// ---- capacities ----------------------------------------------------------------------------
constexpr int MAX_PLY = 60;            // know_stack, pv, allattack_tab; generation up to ply 58
constexpr int MAX_SEARCH_PLY = 50;     // the searches never generate beyond this ply
constexpr int MAX_GAME_PLY = 4096;     // move_hist entries
constexpr int SEARCH_HIST_ROOM = 64;   // move_hist entries a search may need above gameply
// The most moves any generator writes for one position: a side has at most 62 pieces
// besides its king, none reaches more than a queen's 27 squares (a pawn at most 12 with
// promotions), and the king adds 8 steps and 2 castlings: 62 * 27 + 10.
constexpr int MAX_POSITION_MOVES = 62 * 27 + 10;
// move_stack is sized for that worst case at every ply that can generate, so no position
// the engine accepts can make a generator run past its end at any depth.
constexpr int MOVE_STACK_SIZE = MAX_PLY * MAX_POSITION_MOVES;
// The longest game move_hist holds: every game ply but the room a search needs above it
// (4,031 plies).
constexpr int MAX_GAME_MOVES = MAX_GAME_PLY - 1 - SEARCH_HIST_ROOM;
static_assert(MAX_GAME_MOVES == 4031, "the longest game a front end can send");
// inputline: a line of up to INPUT_SIZE - 1 characters is kept whole; a longer one is
// refused whole, never cut.
constexpr int INPUT_SIZE = 16384;
// The most moves one line can carry: "position startposmoves" (the shortest head the command
// reads) and then moves of four characters, each after a blank: 3,272.
constexpr int SHORTEST_POSITION_HEAD = 22, SHORTEST_MOVE_TEXT = 5;
constexpr int MOST_LINE_MOVES = (INPUT_SIZE - 1 - SHORTEST_POSITION_HEAD) / SHORTEST_MOVE_TEXT;
static_assert(MOST_LINE_MOVES == 3272 && MOST_LINE_MOVES <= MAX_GAME_MOVES,
              "every game that fits on one \"position\" line fits the history");

// ---- mate scores ---------------------------------------------------------------------------
// A mate found at ply q scores INF_SCORE - q (negated for the mated side), and no search
// reaches ply MAX_PLY, so a mate lies within MAX_PLY of the window's bound and every other
// score far below it. The mate bounds of the report, the ordering and the table are set
// below INF_SCORE, each with room for every mate the search can find.
constexpr int MATE_REPORT = INF_SCORE - 200;  // |score| above it is reported as a mate
static_assert(MATE_REPORT == 32567, "a score beyond +-32567 is reported as a mate");
static_assert(INF_SCORE - MAX_PLY > MATE_REPORT, "every mate of the search is reported");
// A null-move result below it: the side that passed is mated, so its moves are extended.
constexpr int MATE_THREAT_BOUND = -MATE_REPORT;
static_assert(MATE_THREAT_BOUND == -32567, "the mate-threat bound");
// A cut-off above it makes the move the ply's mate killer: a mate within 100 plies.
constexpr int MATE_KILLER_BOUND = INF_SCORE - 100;
static_assert(MATE_KILLER_BOUND == 32667, "the mate-killer bound");
static_assert(INF_SCORE - MAX_PLY > MATE_KILLER_BOUND, "every mate of the search is a killer's");
// The table moves a stored score at or beyond it by the ply (hash.cpp). Its margin holds any
// mate of the search moved by up to another MAX_PLY plies: that still reads as a mate.
constexpr int MATE_TABLE_BOUND = INF_SCORE - 299;
static_assert(MATE_TABLE_BOUND == 32468, "the table's mate bound");
static_assert(INF_SCORE - 2 * MAX_PLY >= MATE_TABLE_BOUND, "a stored mate reads back as one");
// The moves to the mate of a mate score of magnitude mag: a mate at ply q is q half-moves
// away, and the mating side's last move is its (q + 1) / 2-th.
constexpr int mate_in_moves(int mag) { return (INF_SCORE + 1 - mag) / 2; }
static_assert(mate_in_moves(INF_SCORE - 1) == 1 && mate_in_moves(MATE_REPORT + 1) == 100,
              "mate at ply 1 is mate in 1; the first reported mate is in 100");

// ---- records -------------------------------------------------------------------------------
struct PieceList {
    uint8_t n;  // next index
    uint8_t p;  // previous index
};

struct Board {
    uint8 all_squares[256];    // cells 0..63 and 192..255 are guard cells (OFFBOARD)
    PieceList piece_list[256];
    uint8 *square;             // &all_squares[64]: square[s] valid for s in -64..191
    PieceList *plist;          // &piece_list[64]: plist[i] valid for i in -64..191
    unsigned castle;           // CASTLE_* bits, 0..15
    int side;                  // colour to move
    int xside;                 // side ^ 1
    int enpassant;             // square a pawn passed over on the last move, or NO_SQUARE
    int fifty;                 // plies since the last capture or pawn move
    int gameply;               // plies since set-up; index of the newest move_hist entry
    HashKey hash;              // Zobrist key
    uint64_t occupied[2];      // squares of each colour's pieces as sets (square_bit_tab)
    uint64_t piece_set[16];    // squares of the pieces of each code, likewise
    // The castling layout of the game, set with the position (set_castle_layout) and left
    // alone by the moves: the start square of each right's rook (index: the right's bit
    // number, CASTLE_WK first) and what a move from (keep_from) or to (keep_to) each square
    // keeps of the rights. castle960 is 1 when a right's king or rook starts elsewhere than
    // on e1/e8 and the corners: castling is then written as the king taking its own rook
    // (the king's destination may be its own square) and made by the Chess960 rules.
    uint8 castle_rook[4];
    uint8 castle960;
    uint8 keep_from[128];
    uint8 keep_to[128];
};

struct Move {
    int move;   // move word
    int score;  // ordering score
};

struct MoveHist {
    int move;          // move that produced this game ply (0 for a null move)
    HashKey hash_key;  // key of the position after it
};

struct Undo {
    int enpassant;    // board.enpassant before the move
    unsigned castle;  // board.castle before the move
    int fifty;        // board.fifty before the move
    int capture;      // code taken (EMPTY when none; the pawn's code for en passant; 0 for null)
    HashKey hash;     // board.hash before the move
};

// The record of one ply of the current path, know_stack[ply]. Who writes each field, and when:
//   material            make_move and make_null_move, into the child's record (ply + 1), as
//                       the parent's less what the move took and plus what it promoted to;
//                       init_search at ply 0; read by the evaluation (the blend of the
//                       phases) and the search (static cut, futility, simplification)
//   extend              the searching parent (root_search, search), into the child's record
//                       right after the move is made; read by the child's static cut
//   king_threat         the evaluation of this ply (kings_eval; the reply to a null move
//                       copies the ply below's); read only by that copy
//   pawns .. pieces     the evaluation of this ply (a null move's reply copies them); read by
//                       the search (null move, extensions) and the evaluation's terms
//   move, undo          make_move and make_null_move at this ply; read by the take-back
//   killer1 .. mate_killer  update_ordering at a cut-off of a quiet move; read by
//                       order_moves; they outlive searches (cleared by clear_search_memory)
//   ms                  the start of this ply's move list (below)
//   ml_last             the ordering's scorers (order_moves, order_q) and next_move
//   check, mate_threat  declared, never written or read
// The move lists of every ply on the path share move_stack, and the one rule for them is
// that the next ply's list starts where this ply's ends: the list of ply p runs from
// know_stack[p].ms up to, not including, know_stack[p + 1].ms. Each generator writes from
// know_stack[ply].ms on and stores its end into know_stack[ply + 1].ms; a null move, tried
// before its node generates, starts the next ply's list where this ply's starts. A command
// that generates at the current ply first sets that ply's start to the bottom of the stack.
struct Knowledge {
    int material;        // piece_value of all pieces but kings, both colours
    int check;           // declared; nothing writes or reads it
    int extend;          // extension (quarter plies) of the move that led to this ply
    int king_threat[2];  // king danger count of each colour (evaluation)
    int mate_threat[2];  // declared; nothing writes or reads it
    int pawns[2], knights[2], bishops[2], rooks[2], queens[2];  // counted by the evaluation
    int pieces[2];       // knights + bishops + rooks + queens
    int move;            // the move made from this ply
    int killer1, killer2, mate_killer;
    Move *ms;            // first entry of this ply's move list
    Move *ml_last;       // picker cursor: last entry not yet handed out
    Undo undo;           // what the move made from this ply saved
};

// A slot of the transposition table, which every search thread reads and writes: two 64-bit
// words, each read and written whole (relaxed atomics, plain moves on x86-64). data packs
// what the slot holds (HashSlot); check is the stored position's key XOR data (lockless
// hashing). Two threads that write one slot at once may leave the check word of one beside
// the data word of the other; the key a probe recovers from such a pair is neither
// position's, so a torn slot answers no probe (hash.cpp).
struct HashEntry {
    std::atomic<uint64_t> check;  // key of the stored position XOR data
    std::atomic<uint64_t> data;   // depth, score and move field of a HashSlot, packed
};
static_assert(sizeof(HashEntry) == 16, "a table slot is 16 bytes");
static_assert(std::atomic<uint64_t>::is_always_lock_free, "a slot's words are written whole");

// What one slot holds, unpacked from its two words (read_slot).
struct HashSlot {
    HashKey hkey;   // key of the stored position (0 in a cleared slot)
    int16 depth;    // remaining depth, quarter plies
    int16 score;    // side to move's view
    uint32 move;    // bits 0-23 move word, 24-25 bound type, 26-31 generation
};

struct SearchStats {  // ext and kt are never counted: printed as 0 (kt) or not at all (ext)
    int ext, prom, pawn7, single, mthreat, kt, check, simple, iid_cnt;
};

// One line of the root: a first move and the line that follows it, with its score
// (centipawns, root side's view) and the iteration that found it.
struct RootLine {
    int score;
    int depth;          // plies
    int length;         // moves in moves[]
    int moves[MAX_PLY];
};

struct Attack {
    uint16 type;    // piece-kind bits that attack along this difference
    int16 vector;   // unit step from the target toward the attacker, 0 if no line
};

struct AttackList {
    int count;
    int square[16];
};

// ---- transposition-table constants ---------------------------------------------------------
constexpr int HASH_MISS = 0, HASH_UPPER = 1, HASH_LOWER = 2, HASH_EXACT = 3, HASH_NO_CUT = 4;
// The start-up table: 4 MB, every byte a slot's. The "Hash" option's tables hold two slots
// fewer than fit, so the same key may map to another slot after a resize.
constexpr size_t START_HASH_BYTES = 0x400000;
constexpr int START_HASH_ENTRIES = 0x40000;
static_assert(START_HASH_BYTES / sizeof(HashEntry) == START_HASH_ENTRIES, "the 4 MB fill exactly");
constexpr int MAX_HASH_MB = 65536;  // the largest table "Hash" asks for

// ---- global state (data.cpp) -----------------------------------------------------------------
// Every global is of one of three kinds, and its comment says which:
//   per thread  the state one search thread works on: each thread has its own (thread_local).
//               The main thread's is the one every command sees; a helper thread copies the
//               root position and the game history into its own at the start of each search
//               (pool.cpp) and keeps the rest (killers, caches) from search to search.
//   shared      one for all threads: set up at start-up or between searches and only read
//               while one runs, or written by several threads under a rule its comment gives
//               (the table's slots, the stop flag).
//   main        the main thread's alone: the command interpreter, the clock of "go", the
//               reports. No helper thread reads or writes it.
// NOTE: the per-thread globals are constinit: declared so, every module knows that they need
// no initialisation at run time and reads them at a fixed offset from the thread's base.
// Without it clang calls an initialisation wrapper at every access: 22.6 % more instructions on
// the signature at depth 6 (callgrind, 977.0 M against 1,197.5 M); with it 0.4 % fewer than
// as plain globals. So a per-thread global has a constant initialiser ({}), and one that
// points into another per-thread global (attack_tab, board.square and board.plist) is set by
// the thread's own initialisers (init_thread_vars, init_board) before it is read.
// Per thread:
extern constinit thread_local Board board;                    // the position
extern constinit thread_local Knowledge know_stack[MAX_PLY];  // per-ply records, index = ply
// The move lists of the path's plies: MOVE_STACK_SIZE entries (see the NOTE in data.cpp).
extern constinit thread_local Move *move_stack;
extern constinit thread_local MoveHist move_hist[MAX_GAME_PLY];  // game history, index = gameply
extern constinit thread_local int pv[MAX_PLY][MAX_PLY];       // triangular principal variations
extern constinit thread_local int pv_length[MAX_PLY];         // one past each line's last move
extern constinit thread_local int ply;                        // current search depth in plies
// The nodes of this thread's current search or perft; searched_nodes (pool.cpp) sums every
// thread's for the reports and the node limit.
extern constinit thread_local uint64_t nodes;
extern constinit thread_local int idepth;                     // plies of the current iteration
// The deepest ply a node of the current iteration stood at (init_node), for the reports.
extern constinit thread_local int sel_depth;
extern constinit thread_local int root_moves;                 // legal moves, last root search
extern constinit thread_local unsigned maxhist;               // largest history counter
extern constinit thread_local SearchStats search_stats;       // search counters
extern constinit thread_local int history[2][128][128];       // cut-off depths: colour, from, to
// Shared: 1 ends the running search in every thread. Written by the main thread (init_search
// clears it, checkup and the end of a search set it) and, while a search runs, by whichever
// thread finds the node limit reached (reach_node_stop); read by every searching thread at
// every node, where the searches read it with relaxed loads (plain loads on x86-64).
extern std::atomic<int> stop_search;
// Main thread:
extern int game_flags;                           // UCI_MODE
// The mode of the running search: set_search_limits starts it at the flags asked for, "stop"
// clears both and "ponderhit" SEARCH_PONDER (stop_think).
extern int search_flags;                         // SEARCH_INFINITE | SEARCH_PONDER
// What the last budget from a clock left of it (ms): the clock of a later "go" that gives
// none for the side to move (0 at start-up). Written by "go" from clock_budget's result alone,
// read by "go" alone, into the clock request of its search.
extern int kept_clock;
extern char inputline[INPUT_SIZE];               // the console input line
extern char move_str[32];                        // text buffer of lan_move

// Tables by piece code (initialised data).
extern const char piece_symbol[16];              // "PNBRQK" at 1..6, "pnbrqk" at 9..14
extern const int piece_value[18];                // centipawns; EMPTY (16) is 0
extern const int promoted[9];                    // promotion nibble -> piece type
extern const int threattype[18];                 // REACH_* bit by code

// Step tables; the piece tables end with 0, the pawn tables (captures first, push third) do not.
// The generators write moves in the order of these entries, so the order is binding.
// NOTE: defined here rather than in data.cpp so that every module sees the steps: a loop over
// a known table unrolls into moves with the step as an immediate offset: 1.5 % fewer
// instructions on the signature (callgrind, depth 6), a fifth fewer in make and unmake.
inline constexpr int knight_move_vec[9] = { 14, 31, 33, 18, -14, -31, -33, -18, 0 };
inline constexpr int king_move_vec[9] = { -1, 1, 16, -16, 15, 17, -15, -17, 0 };
inline constexpr int queen_move_vec[9] = { -1, 1, 16, -16, 15, 17, -15, -17, 0 };
inline constexpr int rook_move_vec[5] = { -1, 1, 16, -16, 0 };
inline constexpr int bishop_move_vec[5] = { 15, 17, -15, -17, 0 };
inline constexpr int whitepawn_move_vec[3] = { 15, 17, 16 };
inline constexpr int blackpawn_move_vec[3] = { -17, -15, -16 };
extern const int *const piece_vec_table[16];     // step table by piece code, or null
extern const std::array<std::array<int, 128>, 2> pawn_rank;  // rank from the colour's first rank
// pawn_rank values: where a colour's pawns start, its seventh rank (a push from there
// promotes) and its last rank.
constexpr int PAWN_START_RANK = 1, SEVENTH_RANK = 6, LAST_RANK = 7;

// Zobrist keys, fixed at build time.
extern const std::array<std::array<HashKey, 128>, 15> zobrist_board;  // by code and square
extern const std::array<HashKey, 16> zobrist_castle;  // by the whole castle value
extern const std::array<HashKey, 2> zobrist_side;     // [0] is black to move; [1] unused

// Geometry filled at start-up (init.cpp fills, data.cpp defines): shared, read-only once set.
extern uint8 distance[128];                      // king distance by |a - b|
extern Attack attack_opportunity_[256];
extern Attack *attack_opportunity;               // &attack_opportunity_[128]: index -128..127
// Per thread: the answer squares of the latest find_checks.
extern constinit thread_local uint64_t check_set;

// The squares each 0x88 square reaches, as sets (square_bit_tab): a king's and a knight's
// steps, each colour's two pawn captures, and the eight rays in queen_move_vec's order to the
// edge (genmoves.cpp defines it, at build time).
struct Reach {
    uint64_t king[128], knight[128], pawn_capture[2][128], ray[128][8];
};
extern const Reach reach_tab;
// The bit of the piece of `pieces` (some of reach_tab.ray[s][i], not none) nearest to s: the
// lowest along a positive step, the highest along a negative one.
inline int nearest_on_ray(int i, uint64_t pieces) {
    return queen_move_vec[i] > 0 ? std::countr_zero(pieces) : 63 - std::countl_zero(pieces);
}

// Attack maps of the evaluation: one pair per ply; attack_tab points 64 bytes into the pair
// of the latest evaluation, so attack_tab[c][s] is valid for s in -64..191.
// Byte: ATTACK_COUNT_MASK the attacker count, ATTACK_PAWN .. ATTACK_KING the kinds. Every
// cell off the board reads 0: the evaluation writes the off-board half of each rank as 0 and
// nothing writes the margins, so a reader may take a run of bytes across the edge.
// Both per thread.
extern constinit thread_local uint8 allattack_tab[MAX_PLY][2][256];
extern constinit thread_local uint8 *attack_tab[2];
// Points attack_tab at the maps of the current ply: an evaluation does so first, and a search
// again after a child search has evaluated deeper plies.
inline void point_attack_maps() {
    attack_tab[WHITE] = &allattack_tab[ply][WHITE][64];
    attack_tab[BLACK] = &allattack_tab[ply][BLACK][64];
}
#ifndef NDEBUG
// Builds with asserts only: the key of the position each ply's maps were last built for,
// stamped by the evaluation (data.cpp defines it). Per thread.
extern constinit thread_local HashKey attack_maps_key[MAX_PLY];
#endif
// What every reader of "the maps of the latest evaluation" (the searches' in-check tests, the
// evasion generator, quicksee, hung_value) assumes, for its asserts: attack_tab points at the
// current ply's maps and, in builds with asserts, they were built for the position on the
// board. A child search that evaluated deeper plies, or a position set up without an
// evaluation, fails it.
inline bool attack_maps_are_current() {
#ifndef NDEBUG
    if (attack_maps_key[ply] != board.hash) return false;
#endif
    return attack_tab[WHITE] == &allattack_tab[ply][WHITE][64] &&
           attack_tab[BLACK] == &allattack_tab[ply][BLACK][64];
}

// Exchange evaluation. quicksee_tab is shared, filled at start-up.
extern const int see_value[18];                  // exchange units by code
extern int8 quicksee_tab[6][65536];              // [type - 1][hi * 256 + lo]

// Transposition table (hash.cpp owns its routines; init.cpp allocates at start-up). Shared:
// the pointer and the size change only between searches ("Hash", a reset); the slots are
// written by every searching thread (HashEntry says how).
extern HashEntry *tt;
extern int64_t hash_entries;                     // slots in use

// ---- module routines -------------------------------------------------------------------------

// main.cpp -- program entry (main only).

// uci.cpp -- the command interpreter and the handling of lines during a search
int uci_command(char *line);                     // dispatch one input line; 0
int stop_think();                                // read one line during a search; 1 = stop now
// The UCI options, one row each in the order "uci" declares them: "uci" prints every row's
// declaration, and "setoption" finds the row by the option's name, reads the value, clamps it
// and answers by the row alone, so that an option's bounds are written once, here.
// A string option's value is the rest of the line after "value" (its blanks kept, the trailing
// ones cut), "<empty>" or nothing at all meaning the empty text.
enum OptionType { OPTION_SPIN, OPTION_CHECK, OPTION_BUTTON, OPTION_STRING };
// How "setoption" reads the text after "name" (letters compare ignoring case):
//   OPTION_WORDS    the name word by word (a blank of it matches any run of blanks, and the
//                   name ends where a blank or the line's end follows), then the word "value"
//                   and the value. A spin value that is no number, or a check value other than
//                   "true" and "false", is answered "NAME takes TAKES[, MIN to MAX]: TEXT" with
//                   the text after "name", and changes nothing.
//   OPTION_COLUMNS  the name's letters begin the text (a longer word still matches), then one
//                   separator, "value", one separator and the number, each at its fixed place,
//                   and a value of 1 reads as 16; a line of any other shape changes nothing and
//                   is not answered. The reading of the oldest option, Hash, which front ends
//                   have been sending from the first version on.
enum OptionForm { OPTION_WORDS, OPTION_COLUMNS };
struct UciOption {
    const char *name;                            // as "uci" declares it
    OptionType type;
    OptionForm form;
    int default_value;                           // the start-up value (a check's: 1 true, 0 false)
    int min, max;                                // a spin's range; a value beyond it is clamped
    int *value;                                  // where the value lives, or null: kept nowhere
    // What a change does, given the value read and clamped (0 for a button): when set it makes
    // the change and keeps the value itself (set_thread_count writes thread_count); when null
    // the change is the store into *value.
    void (*apply)(int value);
    const char *takes;                           // what a bad value's reply names, or null
    void (*apply_text)(const char *text);        // a string option's change (its default is empty)
};
#ifdef QUENOX_SYZYGY
constexpr int UCI_OPTION_COUNT = 15;
#else
constexpr int UCI_OPTION_COUNT = 11;
#endif
extern const UciOption uci_options[UCI_OPTION_COUNT];

// io.cpp -- line reader, input polling, printouts
// Reads one line into s: the characters stored, or -1 (and s empty) when the line held more
// than size - 1 characters, all of which are read and dropped. Ends the process (status 1) at
// the end of input.
int readline(char *s, int size, FILE *fp);
int refuse_long_line();                          // the reply to a line readline refused
// Ends the process with `status`: after "quit", at the end of input, when the table cannot be
// allocated. A fuzzing build (QUENOX_FUZZ) leaves it to the harness, which goes back to its
// next input instead, so that those paths can be fuzzed like any other.
[[noreturn]] void end_process(int status);
int is_input();                                  // non-zero when input waits (or input closed)
int wait_for_input(int ms);                      // is_input, after waiting up to ms for a byte
// Non-zero while the searches must not read standard input at all (is_input answers 0): the
// command-line benchmark sets it, so that its node counts do not depend on what its input
// holds or whether it is closed.
extern int input_ignored;
int show_board();
int show_lists();
// What a reported score is: the search's exact result, or the bound an aspiration window's
// failure gave (the score is then at least, or at most, that).
enum ReportBound { BOUND_EXACT, BOUND_LOWER, BOUND_UPPER };
// The root line at depth idepth, completed first from the table (complete_line: pv[0] and
// root_pv_length take the completed line, so the ponder move is its second move).
int show_pv(int score, ReportBound bound = BOUND_EXACT);
// A line of a MultiPV search (or the one a limited strength chose): as show_pv, at the line's
// own depth, with "multipv k" when k > 0; the caller completes it (complete_root_line).
int show_line(const RootLine &line, int k);
int show_update();
// The root move the search takes up next, number (from 1) in this root search's order: an
// "info ... currmove" line, UCI mode only. root_search calls it once current_move_reports is
// set (checkup sets it a second into a search).
int show_current_move(int move, int number);
extern constinit thread_local int current_move_reports;
// A new search starts: the line printed last belongs to the one before, and a line of the new
// search equal to it is printed (the reports drop a line equal to the one just printed).
void forget_last_report();
int show_search_stats();
// The win, draw and loss chances, per mille and summing to 1,000, of the side to move with
// score (centipawns, or a mate score) and material (board_material) on the board.
void wdl_of(int score, int material, int wdl[3]);

// platform_posix.cpp, platform_windows.cpp, platform_web.cpp -- the platform layer: the
// operating system's calls for standard input (a browser worker's input queue in the web
// build); the build compiles the one file for the target system
int read_stdin(char *buf, int size);             // bytes read (waits); 0 at end of input or error
int is_stdin_waiting();                          // non-zero when bytes wait (or input closed); no wait
int wait_stdin(int ms);                          // the same, after waiting up to ms for bytes
// Starts body(index) on a thread of its own, index 1 .. MAX_THREADS - 1 naming it: 1, or 0 when
// the system cannot start one (always in the browser build). join_thread(index) waits for the
// thread to end.
int start_thread(int index, void (*body)(int));
void join_thread(int index);
// The lock of the helper threads' pool (pool.cpp) and its two signals. wait_pool(signal),
// called holding the lock, releases it while it waits for the signal and takes it back before
// it returns; it may return without one, so a caller waits in a loop on what it waits for.
// wake_pool wakes every thread that waits for the signal. Nothing to destroy at exit, so a
// program may end while helpers wait.
constexpr int POOL_JOB_POSTED = 0, POOL_JOB_DONE = 1;
void lock_pool();
void unlock_pool();
void wait_pool(int signal);
void wake_pool(int signal);

// time.cpp -- clock and time budget
ClockTime gtime();                               // the monotonic clock's reading
extern ClockTime (*clock_override)();            // when set, gtime's answer (tests only)
constexpr int MAX_MOVE_OVERHEAD = 5000;          // ms, the top of the "Move Overhead" option
// Its default in a UCI dialogue: a front end reads the clock on its side of the pipes, and the
// time a reply spends there (process switches, the front end's own work) comes off the
// engine's clock. At the console, where no front end sits between, the default is 0.
constexpr int UCI_MOVE_OVERHEAD = 10;
// The clock inputs of one "go": everything that decides its budget, read from the line and
// the options when "go" is read (SearchLimits::clock). Indexed by colour where "go" names one
// for each side; the side to move picks.
struct ClockRequest {
    int time[2] = {};                            // ms on White's and Black's clocks ("wtime", "btime")
    int time_given[2] = {};                      // 1 when "go" gave that clock
    int increment[2] = {};                       // ms a move ("winc", "binc"), 0 when not given
    int moves_to_go = 0;                         // moves to the time control, 0 = not given
    int movetime = 0, movetime_given = 0;        // ms ("movetime")
    int nodes = 0, nodes_given = 0;              // "nodes"
    int depth_given = 0, mate_given = 0;         // "depth", "mate": bound without a clock
    int overhead = 0;                            // ms, "Move Overhead" as "go" was read
    int kept = 0;                                // ms, kept_clock as "go" was read
};
// What a clock request gives one search: the limits it binds and what is left of the clock.
struct ClockBudget {
    int timed = 0;                               // 1: the search stops once it has run budget ms
    int64_t budget = 0;                          // ms the search may run, when timed (0 or less: none)
    uint64_t node_limit = 0;                     // the node count the search stops at, 0 for none
    int from_clock = 0;                          // 1: budgeted from the own clock (the console shows it)
    int clock_left = 0;                          // ms: the own clock after the budget, the next kept_clock
};
// The budget of one search from its clock request, the flags it asks for (SEARCH_PONDER), the
// side to move and the game ply: a pure function, every rule of which limit binds and how
// much of the clock goes in one place (time.cpp). Reads and writes nothing else.
ClockBudget clock_budget(const ClockRequest &clock, int flags, int side, int gameply);
// In console mode, the two lines of a budget from the clock for a search starting at clock
// reading now (the reading at which it runs out, the budget and what is left); in UCI mode
// nothing.
void show_budget(const ClockBudget &budget, ClockTime now);

// test.cpp -- perft and the benchmark
int perft(int depth);                            // counts legal paths into nodes
int benchmark(int max_depth);                    // each position up to max_depth plies
// The search fingerprint: the ten benchmark positions in order, each searched by the
// benchmark's iteration loop to `depth` plies with no clock bound, the table and the killers
// carrying over; returns the sum of nodes. Deterministic in a fresh process.
uint64_t signature_nodes(int depth);
constexpr int SIGNATURE_POSITIONS = 10;          // the benchmark positions
// The nodes of benchmark position k (0 .. 9) alone; calling it for k = 0, 1, ... 9 in a fresh
// process is exactly signature_nodes.
uint64_t signature_position_nodes(int k, int depth);
constexpr int SIGNATURE_DEPTH = 10;              // plies: the benchmark's default depth
// The nodes of every thread that think searches in benchmark position k (0 .. 9) in ms
// milliseconds, on the threads set_thread_count left: the speed of the search that plays a
// game, for the benchmark program's timed runs (its reports go out as a search's do).
uint64_t timed_position_nodes(int k, int ms);
// think's search of benchmark position k (0 .. 9) to a fixed depth and no clock, on the threads
// set_thread_count left, as "go depth" runs it: it returns once the main thread has finished
// the last iteration, with the helpers still unwinding (settle_helpers waits for them). For
// the benchmark program's time to depth.
void depth_position_search(int k, int depth);
// "quenox bench" on the command line: the signature at SIGNATURE_DEPTH with each position's
// nodes and time, then "Nodes searched: N" and "Nodes/second: M" as the last two lines, the
// form that match-running frameworks read. Reads no input. Call it in a fresh process, right
// after init_quenox; returns the exit status, 0.
int bench_command_line();
// The driver signature: in an engine reset to its start-up state, on one thread, command
// lines sent through uci_command on the benchmark positions ("position", "setoption", "go" at
// fixed depths with one line and with several, a node limit, searchmoves, "go mate", a
// strength level and the reply to its answer) and the nodes of every search summed; then
// underpromotions as searchmoves, and a mate in two with "go mate" at one line and at three.
// Deterministic; reads no input. Leaves the options at their defaults and the mate position
// set up; the searches' replies go out.
uint64_t driver_nodes();

// init.cpp -- start-up and board initialisers, geometry, the table's first allocation
int init_quenox();
// Puts every piece of the engine's mutable state back to its start-up value: first the
// search threads (one, the helpers stopped and joined, a running search with them), then the
// per-ply records (killers included), the game history, the principal variation, the history
// counters, the scalars of init_vars (counters, stop flag, clock values of "go", option
// values), the board, the transposition table (its start-up size, empty, generation 0), the
// search limits and mode, the progress pacing, the evaluation's caches, the consistency
// check's sample count, and then the start position. Start-up runs it after the tables built
// once, and every unit test starts from it, so that no test depends on what ran before it.
int reset_engine();
int init_vars();                                 // the scalar globals at start-up values
// The calling thread's own scalars at their start-up values (the per-thread part of
// init_vars): no ply, no counts, the first two list starts at the bottom of its move stack and
// its attack maps at ply 0's. A helper thread runs it first.
void init_thread_vars();
int init_board();
int init_hash();                                 // allocates the start-up table (zero pages)
int init_distance();
int init_attack_opportunity();
int max_dist(int i, int j);                      // max(|drank|, |dfile|)
// Nothing calls min_dist or diag_dist; they complete the distance helpers for the tests.
int min_dist(int i, int j);                      // min(|drank|, |dfile|)
int diag_dist(int i, int j);                     // | |drank| - |dfile| |

// util.cpp -- FEN, hash key, move notation, repetition
// Main thread: "UCI_Chess960". While it is 1 a position text's castling field is read as
// X-FEN or Shredder-FEN (the rights tied to the rooks it names, a field naming no such rook
// refused) and castling is written and read as the king taking its own rook.
extern int chess960_mode;
void set_chess960_mode(int on);
int set_position(const char *s);                 // 0, or -1 after "FEN error "
int board_material();                            // piece_value of all pieces but the kings
HashKey gen_hashkey();                           // board's key from scratch; stores nothing
char *lan_move(int move);                        // text in move_str
int parse_move(const char *s);                   // generated move word named by s, or 0
int repetition();                                // 1 when the key occurred in the window

// move.cpp -- piece-list edits, make and unmake, the consistency check
// The three list edits are defined here, inline, because make and unmake run them at every
// node of the search. They also keep board.occupied and board.piece_set: a piece is on its
// colour's set and its code's exactly while it is on a list, so an edit names the code.
inline void plist_insert(int code, int s) {      // put a piece at the front of its list
    PieceList *pl = board.plist;
    board.occupied[code >> 3] |= square_bit_tab[s];
    board.piece_set[code] |= square_bit_tab[s];
    int h = LIST_HEAD | code;
    pl[s].n = pl[h].n;
    pl[s].p = (uint8_t)h;
    pl[pl[s].n].p = (uint8_t)s;
    pl[h].n = (uint8_t)s;
}
inline void plist_remove(int s, int code) {      // unlink the piece of `code` on s
    PieceList *pl = board.plist;
    board.occupied[code >> 3] &= ~square_bit_tab[s];
    board.piece_set[code] &= ~square_bit_tab[s];
    pl[pl[s].p].n = pl[s].n;
    pl[pl[s].n].p = pl[s].p;
    pl[s] = PieceList{0, 0};
}
// The piece of `code` on from moves to to and keeps its place in its list.
inline void plist_relocate(int from, int to, int code) {
    PieceList *pl = board.plist;
    const uint64_t both = square_bit_tab[from] | square_bit_tab[to];
    board.occupied[code >> 3] ^= both;
    board.piece_set[code] ^= both;
    pl[to] = pl[from];
    pl[pl[to].p].n = (uint8_t)to;
    pl[pl[to].n].p = (uint8_t)to;
    pl[from] = PieceList{0, 0};
}
// The walk of one code's piece list, in list order: for (int s : squares_of(code)) visits
// the square of every piece with that code. The list is read as the walk goes, so a loop
// body must not unlink the piece it stands on. The pointer is taken once, as a hand-written walk
// would keep it in a local: the byte stores of the evaluation may alias anything.
struct PieceWalk {
    const PieceList *pl;
    int s;
    int operator*() const { return s; }
    PieceWalk &operator++() {
        s = pl[s].n;
        return *this;
    }
    bool operator!=(const PieceWalk &) const { return s < LIST_END; }
};
struct PieceRange {
    const PieceList *pl;
    int code;
    PieceWalk begin() const { return PieceWalk{ pl, pl[LIST_HEAD | code].n }; }
    PieceWalk end() const { return PieceWalk{ pl, LIST_END }; }
};
inline PieceRange squares_of(int code) { return PieceRange{ board.plist, code }; }
// The square of the king of `colour`: its list holds exactly that one piece.
// NOTE: read through piece_list, which plist points 64 entries into, rather than through the
// pointer: the address is then a constant and the load one instruction, and this runs several
// times at every node (callgrind, signature at depth 6: 1,000.1 -> 997.9 million).
inline int king_square(int colour) {
    return board.piece_list[64 + (LIST_HEAD | make_code(colour, KING))].n;
}
// Marks a routine that link-time optimisation is to inline into its callers in other units:
// the calls of the search's innermost loops, whose cost lies in the call and its register
// saves. g++ warns that a routine with the attribute but not declared inline might not be
// inlinable (the other units see only its declaration), yet its link-time inliner does inline
// it; its engine targets are built without that warning (cmake/flags.cmake).
#define QUENOX_INLINE_ACROSS [[gnu::always_inline]]

int make_move(int move);
int unmake_move(int move);
// The same two under the names the move loops of search and q_search call them by, inlined
// there (QUENOX_INLINE_ACROSS), and only there, so that the other callers keep a call.
// NOTE: the calls took 12.8 million of the 966.7 million instructions of the signature at
// depth 6 (callgrind); inlined at every caller instead, the engine's code grew by 39 KB.
int make_move_inlined(int move);
int unmake_move_inlined(int move);
// Fills the keep tables of board from its layout (castle960, castle_rook, the kings' squares):
// the standard tables when castle960 is 0, else a king's square clears both of its colour's
// rights and each right's rook square clears that right.
void set_castle_layout();
// The squares of the castling `move` as the Chess960 rules place the pieces: the king from
// and to, the rook from and to (the king's and the rook's start may be each other's
// destinations, or their own).
void castle_squares(int move, int *king_from, int *king_to, int *rook_from, int *rook_to);
int make_null_move();
int unmake_null_move();
int board_is_consistent();                       // 1 when lists, squares, sets, guards, key agree
// Builds with asserts check the position after every 16th make and take-back; this starts
// that count again, so that which moves are checked does not depend on what ran before.
void reset_consistency_sample();

// attack.cpp -- attack and check detection, hanging material
int color_attacks_square(int color, int sq);
int in_check(int side);
// in_check(board.xside) after a move made by a side that was not in check before it (or an
// evasion that is no king move), at the cost of one ray walk; the caller must know that
// precondition exactly. their_map: the other colour's exact attack map before the move, which
// answers for the king's steps, or null.
int exposes_own_king(int move, const uint8 *their_map = nullptr);
// The same answer asked before the move is made, for a move of board.side that neither moves
// the king nor takes en passant, when its king is not attacked.
int would_expose_own_king(int move);
int isa_check(int move);
int find_checks();                               // number of checkers; sets check_set
int hung_value(int side);                        // centipawns side has en prise

// genmoves.cpp -- the three generators
int generate_moves();
int generate_captures();
int generate_evasions();
// 1 when board.enpassant is a board square on the rank a double step passes, empty, with an
// enemy pawn behind it: the only field on which the generators write an en-passant capture.
int ep_square_valid();

// see.cpp -- static exchange evaluation
extern const std::array<uint8, 256> smallest_attacker;  // value of the cheapest attacker
extern const std::array<uint8, 256> smallest_removed;   // attack set after it has captured
int init_quicksee();
int quickswap(int atks, int defs, int v);        // what quicksee_tab holds; only tests call it
int quicksee(int move);                          // exchange units
// The board-walking exchange evaluator: nothing in the engine calls these three (the ordering
// uses quicksee); the tests check them on the same cases as quicksee.
int attack_list(int side, int from, int to, AttackList *al);
int swap_off(AttackList *atks, AttackList *defs, int s, int sv);
int see(int move);                               // centipawns

// eval.cpp -- the static evaluation
// The evaluation's working state is per thread (so are its score cache and pawn table).
extern constinit thread_local int valueOpen[2];  // opening score of each colour
extern constinit thread_local int valueEnd[2];   // endgame score of each colour
extern constinit thread_local int8 pawn_file[2][10];      // pawns per file, index file + 1
extern constinit thread_local int8 backward_pawn[2][10];  // rank of the rearmost pawn per file
// The squares each colour's pawns attack, [colour][0] toward the a-file, [colour][1] toward the
// h-file, as sets (square_bit_tab): written by pawns_eval, read by the piece pass.
extern constinit thread_local uint64_t pawn_capture_set[2][2];
extern const int piece_attack[8];                // ATTACK_* kind bit by piece type
// Shared: 1 when the evaluation writes both attack maps at once with AVX2 (and runs its piece
// pass compiled for such a processor): set at start-up when the processor has AVX2, BMI1, BMI2
// and POPCNT (x86-64 builds), else 0. A test clears it to check the other writer too.
extern int attack_maps_avx2;
// The evaluation's tables, declared here so that the tests can read them. Square tables are
// [colour][0x88 square], centipawns, 0 off the board; Black's half mirrors White's by rank.
typedef std::array<std::array<int, 128>, 2> SquareTable;
extern const SquareTable knight_tab;             // placement, both phases
extern const SquareTable bishop_tab;             // placement, both phases
extern const SquareTable rook_tab;               // placement, both phases
extern const SquareTable queen_tab;              // placement, both phases
extern const SquareTable king_tab;               // opening placement; black b8 is 4, not 5
extern const SquareTable king_end_tab;           // endgame placement
extern const SquareTable outposts;               // knight defended by an own pawn
extern const int bishop_mob[16];                 // by empty squares reached
extern const int rook_mob[16];                   // by empty squares reached
extern const SquareTable pawn_tab;               // pawn opening placement, kings on one wing
extern const SquareTable kingstorm_tab;          // own king a-d, enemy king f-h
extern const SquareTable queenstorm_tab;         // own king f-h, enemy king a-d
extern const SquareTable pawn_end_tab;           // pawn endgame placement, by rank
extern const int pawn_advance[2][8];             // passed-pawn base by colour and rank index
extern const std::array<std::array<int, OFFBOARD + 1>, 2> king_shield_value;  // by content
extern const SquareTable king_exposed;           // base king threat by square
extern const int king_pawnshield_threat[9];      // by own pawns on a file (up to 8)
extern const int8 attack_pattern[32];            // threat by enemy kinds near the king
extern const int development_penalty[12];        // by twice the undeveloped count
int init_eval();
// Set by the search between its null move and the reply's search: the first evaluation made
// then is of the position evaluated just before the pass with the other side to move, whose
// maps, counts and score (negated) it copies instead of recomputing. Cleared by that
// evaluation and by the search when the reply returns.
extern constinit thread_local int null_move_evaluation;  // per thread
// Empties the pawn-structure table. Its entries are keyed by the exact pawn placement, so no
// search needs this; a test does, to compare a first evaluation with a repeated one.
void clear_pawn_table();
// Empties the score cache (see cached_score). Its entries are exact too; only a reset needs it.
void clear_score_cache();
int evaluate();                                  // centipawns, side to move's view
// 1 and the side to move's score when a full evaluation of this position (board key and
// know_stack[ply].material) is still cached, with quiet 1 when mark_quiet_position has been
// called for it since and the position has no en-passant square; writes nothing else (no
// maps, no counts).
int cached_score(int *score, int *quiet);
// Records that the quiescence search found no capture to hand out in this position, not in
// check, if its evaluation is still cached and it has no en-passant square.
void mark_quiet_position();
void pawns_eval();
int passed_pawn(int color, int s, int rank);
void basic_eval();
void kings_eval();
void misc_eval();

// hash.cpp -- transposition table
// Replaces the table by a cleared one of mb megabytes: 0, or -1 when the machine cannot give
// that much, and the table stays as it was.
int set_hash_size(int mb);
int table_megabytes();                           // the size of the table in use
// Per mille of the table holding an entry of the running (or the last) search, counted over
// a sample of its first slots.
int hash_full();
// The table as start-up leaves it: allocated afresh by init_hash when there is none or a
// "Hash" option replaced it, otherwise cleared; the generation back at 0.
int reset_hash();
int clear_hash();
int age_hash();
int probe_hash(int depth, int *alpha, int *beta, int *move, int *do_null);
int store_hash(int depth, int score, int flags, int move);
HashSlot read_slot(const HashEntry &e);          // what e holds, as one read of each word
// The move the table holds for the position on the board, 0 when its slot holds another
// position (or none); only a hint, as any table move: the caller tests it.
int hash_move_here();

// order.cpp -- move ordering
int order_moves(int primo_move);
int order_q();
int next_move();                                 // best remaining move word, or 0
int update_ordering(int move, int depth, int value);

// search.cpp -- root, alpha-beta and quiescence searches, node bookkeeping
// A search reports from this iteration on, as it goes: each new best root move (root_search)
// and each finished iteration (think). The first ones are over too soon for a line to help.
constexpr int FIRST_REPORTED_ITERATION = 3;
extern constinit thread_local int best_root_value;  // per thread: best score, running root search
// Per thread: moves in pv[0] as update_pv last set the root line. pv_length[0] is emptied by
// every root search and pv[0] keeps stale moves beyond its line, so reports and the ponder
// move read only the first root_pv_length entries.
extern constinit thread_local int root_pv_length;
// Per thread: the count of nodes at which init_node hands over to reach_node_stop, the node
// limit's test; the largest count there is when the search has no node limit. Set as each
// thread starts a search (from the limits) and by reach_node_stop.
extern constinit thread_local uint64_t node_stop;
// Counts the node (and stops the search when the node limit is reached) and empties its line.
int init_node();
int update_pv(int move);
// Completes a line of the position on the board (length moves of moves[], played from it)
// from the table, up to max_length moves in all (at most MAX_SEARCH_PLY): from where the
// line ends, the table's move of each position, if it is a legal move there, is added and
// played, until the table has none, a move is not legal, or a position repeats or reaches
// the fifty-move count (the move that does is the line's last). Returns the new length.
// The board, the per-ply records and the game history are left exactly as they were (the
// search's tree does not change), so any report may call it, even inside a root search.
int complete_line(int *moves, int length, int max_length);
int q_search(int alpha, int beta);
int search(int depth, int alpha, int beta, int do_null);
int root_search(int depth, int alpha, int beta);
// The score to keep of a root search that the stop interrupted, given the score of the last
// one that finished: its own best when it finished a root move (root_moves above 1: the
// stop came in a later move), else that last score, since the first move's was dropped.
inline int interrupted_root_value(int value, int last_value) {
    return root_moves > 1 ? value : last_value;
}

// think.cpp -- the search driver
// The limits of one search: what "go", "hint", "think", "bench" and the signature runs ask
// of the search they start. Each of them fills a record and hands it to set_search_limits,
// the one routine that writes search_limits (reset_engine empties it); the search only reads
// it, and the next search replaces it whole, so no limit outlives the search it was given for.
constexpr int MAX_SEARCH_DEPTH = 50;             // iterations of a search that names no depth
// Iterations beyond this would overflow the 16-bit depth of a table slot (4 units a ply);
// no search gets anywhere near it, so a larger "depth" means "no depth limit" in practice.
constexpr int MAX_ITERATIONS = 8000;
// Lines of a MultiPV search, at most.
constexpr int MAX_MULTIPV = 64;
// The range of UCI_Elo: the weakest level offered, and the engine's full strength on the
// rating scale of the strength-limited ladder it was measured against (see strength.cpp).
constexpr int MIN_STRENGTH_ELO = 1000;
constexpr int FULL_STRENGTH_ELO = 1990;
struct SearchLimits {
    int flags = 0;                               // SEARCH_INFINITE | SEARCH_PONDER as asked
    int max_search_depth = MAX_SEARCH_DEPTH;     // the last iteration, plies
    // What "go" was given for its clock (time.cpp): the source of timed, budget and
    // node_limit (clock_budget). The other searches leave it empty and set those three.
    ClockRequest clock;
    // 1: the search stops once it has run its budget (and neither flag is in force); 0: it
    // is bound by its depth and node_limit alone (and "stop", "quit"), as a "go depth N" or
    // "go nodes N" without a clock or a move time, or a fixed-depth signature run.
    int timed = 0;
    int64_t budget = 0;                          // ms the search may run, when timed
    // The node count at which the search stops, 0 for none. Tested at every node (init_node
    // and reach_node_stop): on one thread the search ends with exactly this many nodes, on
    // T threads with at least this many and fewer than T * NODE_SHARE_MAX more. Like the
    // clock, it binds only once think has finished its first iteration (or that iteration
    // has run FIRST_ITERATION_NODES).
    uint64_t node_limit = 0;
    // Beyond the search itself: what "go" asks with its keywords and the options.
    int lines = 1;                               // best lines to find (MultiPV), 1 .. MAX_MULTIPV
    int mate = 0;                                // moves: stop once a mate in at most this is proved
    // 0 for full strength, else the UCI_Elo level the search plays at, with the seed that
    // picks among its plausible moves (see strength.cpp).
    int strength_elo = 0;
    int strength_seed = 0;
    // The root searches only these moves (legal, distinct) when search_move_count > 0.
    int search_move_count = 0;
    int search_moves[MAX_POSITION_MOVES] = {};
    ClockTime start_time = 0;                    // when the search started: set_search_limits
};
// 1 when a search bound by these limits has run its budget at clock reading now: a budget of
// 0 or less is run at once (a spent clock still lets the search reach its first check).
inline int budget_spent(const SearchLimits &limits, ClockTime now) {
    return clock_span(limits.start_time, now) >= limits.budget;
}
// Shared: the running (or the last) search's limits, written between searches.
extern SearchLimits search_limits;
// Shared: the options that shape the search of a "go" (and of "hint" and "think"), as
// "setoption" left them; each search copies them into its limits (the overhead goes into its
// clock budget). The ranges are the option table's (uci_options).
struct PlayOptions {
    int multipv = 1;                             // "MultiPV", 1 .. MAX_MULTIPV
    int limit_strength = 0;                      // "UCI_LimitStrength"
    int elo = FULL_STRENGTH_ELO;                 // "UCI_Elo", MIN_STRENGTH_ELO .. FULL_STRENGTH_ELO
    int seed = 0;                                // "Strength Seed", 0 .. INT32_MAX
    // "Move Overhead": ms off each clock budget; 0 at the console, and "uci" makes it
    // UCI_MOVE_OVERHEAD unless a "setoption" has set it (move_overhead_set)
    int move_overhead = 0;
    int move_overhead_set = 0;
    int show_wdl = 0;                            // "UCI_ShowWDL": "wdl W D L" in the reports
};
extern PlayOptions play_options;
// The root's own state in one search: the first moves that the root search skips (those of
// the better lines already found in this iteration of a MultiPV search) and the lines the
// search has found. Per thread: a helper's stays empty (it searches the whole root, or the
// moves "go searchmoves" named, and reports nothing), the main thread's holds the lines.
struct RootState {
    // 1 while the driver reports the lines itself (several lines, or a limited strength):
    // root_search then prints no new best move.
    int silent;
    int excluded_count;
    int excluded[MAX_MULTIPV];
    int line_count;                              // lines in line[], best first
    RootLine line[MAX_MULTIPV];
    RootLine found[MAX_MULTIPV];                 // the lines of the iteration under way
};
extern constinit thread_local RootState root_state;
#ifdef QUENOX_FUZZ
// A fuzzing build stops every search at its first periodic check, and perft once it has
// counted as many nodes, so that one input runs in milliseconds whatever it asks for.
constexpr uint64_t FUZZ_NODE_LIMIT = 8192;
#endif
int init_search();
// The most nodes a thread searches between two looks at the node limit: the periodic check's
// interval. With T threads each takes at most a T-th of what is left of the limit at a time.
constexpr uint64_t NODE_SHARE_MAX = 8192;
// init_node's call when the thread's count reaches node_stop: publishes the count, stops the
// search (stop_search) once every thread's published nodes together reach the node limit,
// else sets node_stop at this thread's next share of what is left. During think's first
// iteration no limit stops it: node_stop only moves on by NODE_SHARE_MAX.
void reach_node_stop();
// Shared: 1 while think's first iteration runs on the main thread (written by the main
// thread, read by every thread's reach_node_stop and by checkup). Neither the node limit
// nor the clock ends that iteration before its threads have searched
// FIRST_ITERATION_NODES together, only "stop" and "quit": every answer is a move the search
// has scored, however small the limit. A first iteration takes a few hundred nodes in a
// game's positions, tens of thousands at most; the cap bounds the wait in a contrived one
// (62 queens and a single quiet root move: minutes), whose answer is then unscored.
extern std::atomic<int> first_iteration_running;
constexpr uint64_t FIRST_ITERATION_NODES = uint64_t{1} << 20;
// Makes request the limits of the next search (think, or the benchmark's iteration loops),
// started at clock reading now: sets its start time, and search_flags to the flags it asks
// for; a limited strength also binds the search by that level's node count and depth. The one
// writer of search_limits (but for the reset, which empties it).
void set_search_limits(const SearchLimits &request, ClockTime now);
// The driver's own state back at start-up: the limits of no search, no search mode, the
// root's lines, and the progress pacing as start-up leaves it (the first periodic check
// prints its line).
void reset_search_driver();
// Empties the transposition table, the killers, the history and the pawn-structure table
// (every thread's): what the next search finds is what it would find in a fresh process
// ("Clear Hash"). Between searches.
void clear_search_memory();
// The calling thread's share of it: its killers, its history and its pawn-structure table.
void clear_thread_memory();
int think();
// A helper thread's search of the root it has entered (enter_root), to the depth of the limits
// or the stop: iterations as think runs them for one line, in silence, each one past those
// that any thread has finished and those that a quarter of the threads already search. The
// pool runs it in each helper (pool.cpp).
void helper_search();
int checkup();
#ifdef __EMSCRIPTEN__
// The browser build's check in q_search: checkup but for the input, which it leaves to
// search's next node by setting input_due (checkup clears it).
int checkup_clock();
extern int input_due;
#endif

// strength.cpp -- the strength levels
// A level searches this many lines and plays one of them (choose_weaker_line).
constexpr int STRENGTH_LINES = 4;
// The node count and the depth (sixteenths of a ply) that bound a search at a limited
// strength (strength_elo of the limits), and the spread in centipawns within which it picks
// one of its best lines; the depth in plies that the search of the position on the board
// gets with that seed (a fraction of a ply is a chance of one more).
uint64_t strength_nodes(int elo);
int strength_depth(int elo);
int strength_spread(int elo);
int strength_search_depth(int elo, int seed);
// The index of the line (of count, best first) that the level elo plays in the position on
// the board with that seed: the line whose score plus a draw of its own between 0 and the
// spread is highest, the draw made from the position's key, the seed and the line's rank.
int choose_weaker_line(const RootLine *lines, int count, int elo, int seed);

// pool.cpp -- the helper threads of a parallel search
// A search runs on thread_count threads ("Threads"): the main thread, which reads the input,
// answers the commands and prints every report, and thread_count - 1 helpers, which search the
// same root in silence with their iterations out of step with the main thread's and share only
// the table (lazy SMP). Between searches the helpers are parked, keeping their killers and
// caches. The browser build has one thread only.
#ifdef QUENOX_SINGLE_THREAD
constexpr int MAX_THREADS = 1;
#else
constexpr int MAX_THREADS = 256;
#endif
extern constinit thread_local int thread_index;  // per thread: 0 the main thread, 1 .. helpers
extern int thread_count;                         // main: threads a search runs on
// Makes n threads search (n clamped into 1 .. MAX_THREADS): stops and joins every helper, then
// starts n - 1 new ones; when the system cannot start them all, prints a line and keeps the
// ones it started. n equal to thread_count changes nothing. Main thread, between searches
// (end_process and the reset call it with a search perhaps still running: it is stopped).
void set_thread_count(int n);
// The gate between a search and the state its helpers read (the limits, the table, its
// generation, the stop flag, the pool): stops a search still running in the helpers and returns
// once every helper is parked. The command interpreter passes it before every command, and
// so does anything else that starts a search or writes that state outside a command (the
// benchmark program, the tests); the writers themselves assert that no helper searches.
// Nothing with one thread.
void settle_helpers();
int helpers_searching();                         // helpers now in a search (0 with one thread)
// Start the helpers on a search of the main thread's position (think calls it after
// init_search, the limits set) and stop them (think, once its own iterations are over): the
// stop raises the stop flag and returns, so the helpers unwind while the main thread answers.
// Nothing with one thread.
void start_helpers();
void stop_helpers();
// Every helper's clear_thread_memory, waited for (part of clear_search_memory).
void clear_helper_memory();
// The root a search's helpers start from: capture_root copies the position on the board and
// the game history up to it (main thread, before the helpers start); enter_root makes that
// copy the calling thread's own position and history (each helper, as its search starts).
void capture_root();
void enter_root();
// The calling thread's node count, published for the reports and the node limit (at its
// periodic check, at the end of a helper's search, and at every look at the node limit);
// clear_helper_nodes sets every published count back to 0, for a search that starts.
void publish_nodes();
void clear_helper_nodes();
// Every thread's count as each last published it (the main thread's too): what the node
// limit is compared with when several threads search.
uint64_t published_nodes();
// The nodes of the running (or the last) search in every thread: the main thread's own count
// and the helpers' as each last published its own (at its periodic check, and at its end).
uint64_t searched_nodes();

// syzygy.cpp -- the endgame tables (Debian's Syzygy prober; QUENOX_SYZYGY builds only).
// A table's win is scored TB_WIN_SCORE - ply, its loss ply - TB_WIN_SCORE: a band below every
// mate the search can prove and above every evaluation, so that "score cp" reports it (a
// win shows as cp 31940 .. 32000) and a proved mate still beats it. A draw, and a win or a
// loss that the fifty-move rule spoils while Syzygy50MoveRule is on, scores 0.
constexpr int TB_WIN_SCORE = 32000;
static_assert(TB_WIN_SCORE < MATE_TABLE_BOUND && TB_WIN_SCORE - MAX_PLY > 30000,
              "a table's result is stored unmoved by the ply, and far above any evaluation");
constexpr int SYZYGY_PATH_SIZE = INPUT_SIZE;
// The options, as "setoption" left them.
struct SyzygyOptions {
    char path[SYZYGY_PATH_SIZE] = "";             // "SyzygyPath": folders separated by ':'
    int probe_depth = 1;                          // "SyzygyProbeDepth", plies, 1 .. 100
    int rule50 = 1;                               // "Syzygy50MoveRule"
    int probe_limit = 7;                          // "SyzygyProbeLimit", pieces, 0 .. 7
};
extern SyzygyOptions syzygy_options;
// Shared, written between searches: the most pieces the search probes at, 0 without tables
// (the one test the search makes when no path is set).
extern int syzygy_probe_pieces;
// Shared: probes that found their position in the tables, in the running (or last) search.
extern std::atomic<uint64_t> syzygy_hits;
// Loads the tables of path (empty: none) and says in one line what it found, or why none.
void syzygy_set_path(const char *path);
void syzygy_update_limits();                     // after a change of SyzygyProbeLimit
int syzygy_piece_count();                        // pieces on the board, kings included
// The position's win/draw/loss (its fifty-move count is 0, it has no castling right): the
// table's flag for *score (HASH_LOWER a win, HASH_UPPER a loss, HASH_EXACT a draw), or
// HASH_MISS when the tables do not hold it. Thread-safe.
int syzygy_probe_wdl(int *score);
// The root moves that keep the tables' best result into moves, its count returned, each
// move's plies to the next capture, pawn move or mate into dtz, and that result (1 win, 0
// draw, -1 loss) into *result; -1 when the tables do not hold the position. Main thread
// only; generates at the current ply.
int syzygy_root_moves(int *moves, int *dtz, int *result);
// The tables' result at the root of the running (or last) search, when they hold it: 1 win,
// 0 draw, -1 loss; SYZYGY_ROOT_UNKNOWN otherwise. Main thread.
constexpr int SYZYGY_ROOT_UNKNOWN = 2;
extern int syzygy_root_result;
// The score a report shows for the search's score: the root's result from the tables when
// they hold it and the search has proved no mate.
int syzygy_report_score(int score);
// Confines the root of the search about to start to the moves that keep the tables' result.
void syzygy_filter_root(SearchLimits &limits);
