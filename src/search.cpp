// SPDX-License-Identifier: GPL-3.0-or-later
// search.cpp -- the searches: the root search, the alpha-beta search below it (PVS with
// null move, internal iterative deepening, futility pruning and fractional extensions) and
// the quiescence search, with the node bookkeeping they share.
//
// Writes nodes, pv, pv_length, root_pv_length, best_root_value, root_moves, search_stats,
// the extend fields of know_stack, attack_tab (re-pointed after child searches), and through
// the ordering and table routines the killers, history, the transposition table and the
// quiet marks of the evaluation's score cache.

#include <cassert>

#include "quenox.h"

constinit thread_local int best_root_value{};
constinit thread_local int root_pv_length{};
constinit thread_local uint64_t node_stop{ UINT64_MAX };

// ---- parameters ----------------------------------------------------------------------------
// Depths and extensions are in quarter plies (ONE_PLY = 4), margins in centipawns.

constexpr int POLL_MASK = 8191;               // clock and console every 8,192 nodes
constexpr int HORIZON_DEPTH = 3;              // at this depth or less the quiescence search runs
// Null move: the reduction follows the pieces (besides king and pawns) of the side that gets
// the extra move, as counted by the node's evaluation; against few pieces it is smaller.
constexpr int NULL_REDUCTION_MANY = 14;       // 3.5 plies when that side has more than 2 pieces
constexpr int NULL_REDUCTION_FEW = 12;        // 3 plies otherwise
constexpr int NULL_MANY_PIECES = 2;           // "more than 2 pieces" above
// Internal iterative deepening and futility meet at one depth: from three plies on a PV node
// without a table move searches for one, below three a null-window node may prune.
constexpr int IID_MIN_DEPTH = 11;             // deepening when depth is above it
constexpr int IID_REDUCTION = 2 * ONE_PLY;    // the deepening search is two plies shallower
constexpr int FUTILITY_MAX_DEPTH = 11;        // futility when depth is at most this
constexpr int FUTILITY_WIDE_DEPTH = 7;        // above it (two plies left) the wider margins
// Margins by material and depth: in the endgame (a king walk, a passed pawn) one quiet move
// can swing the score further than with many pieces on the board, and two plies left allow
// twice the swing of one.
constexpr int FUTILITY_MIDDLE_WIDE = 300;
constexpr int FUTILITY_MIDDLE_NARROW = 150;
constexpr int FUTILITY_END_WIDE = 400;
constexpr int FUTILITY_END_NARROW = 200;
// Fractional extensions: a check and the trade into an ending earn a full ply, the other
// forcing signs three quarters each, so one of those alone lengthens a line by less than a
// ply and any two reach the cap of one ply.
constexpr int CHECK_EXTENSION = ONE_PLY;
constexpr int MATE_THREAT_EXTENSION = 3;
constexpr int QUEEN_PROMOTION_EXTENSION = 3;
constexpr int PAWN_SEVENTH_EXTENSION = 3;
constexpr int SINGLE_REPLY_EXTENSION = 3;
constexpr int SIMPLIFICATION_EXTENSION = ONE_PLY;  // the last piece is traded into an ending
constexpr int MAX_EXTENSION = ONE_PLY;
static_assert(FUTILITY_MAX_DEPTH == IID_MIN_DEPTH, "deepening and futility depths meet");

// What the searches' callers guarantee, checked at entry in builds with asserts. A window
// lies inside the score bounds with alpha below beta (the searches return scores beyond
// them, from a stand pat of an absurd position, but never pass one down). Depth never grows
// along a path (a move spends a ply and earns at most one), so it stays within the root's,
// and the deepest call is a null move's reply at depth ONE_PLY + 1 - NULL_REDUCTION_MANY.
// The path ends one ply past MAX_SEARCH_PLY, where both searches return at once.
[[maybe_unused]] constexpr int MIN_SEARCH_DEPTH = ONE_PLY + 1 - NULL_REDUCTION_MANY;
[[maybe_unused]] constexpr int MAX_ROOT_DEPTH = MAX_ITERATIONS * ONE_PLY;
static_assert(MAX_SEARCH_PLY + 1 < MAX_PLY - 1, "the deepest node can still make a move");
[[maybe_unused]] static inline bool window_is_sound(int alpha, int beta) {
    return -INF_SCORE <= alpha && alpha < beta && beta <= INF_SCORE;
}
[[maybe_unused]] static inline bool ply_is_sound() { return ply >= 0 && ply <= MAX_SEARCH_PLY + 1; }

// When the king of the side to move is not attacked, a move can only leave it attacked through
// the square it vacates, and exposes_own_king tests that with one ray walk instead of visiting
// every enemy piece. Whether the king is attacked is read off the attack map of the node's
// evaluation, and a 0 there proves it is not unless enough marks wrapped the byte back to 0:
// a mark sets its kind's bit and then adds one (mark, eval.cpp). The kings never stand side by
// side, and without a king's mark no order of fewer than sixteen marks brings a byte back to
// 0 (marks_to_read_zero). A square takes at most two pawn attacks and one from each other
// piece, so against at most thirteen pieces besides king and pawns the map decides; against
// more, the board does.
constexpr int marks_to_read_zero() {  // fewest pawn, minor, rook and queen marks that read 0
    bool left[256] = { true };        // the byte values some sequence of k marks leaves
    for (int k = 1; k < 64; k++) {
        bool next[256] = {};
        for (int x = 0; x < 256; x++)
            if (left[x])
                for (int bit : { ATTACK_PAWN, ATTACK_MINOR, ATTACK_ROOK, ATTACK_QUEEN })
                    next[((x | bit) + 1) & 255] = true;
        if (next[0]) return k;
        for (int x = 0; x < 256; x++) left[x] = next[x];
    }
    return 64;
}
constexpr int MAP_EXACT_PIECES = 13;
static_assert(2 + MAP_EXACT_PIECES < marks_to_read_zero(), "the map cannot wrap to 0 there");

// 1 when the king of the side to move is not attacked; incheck is its square's byte in the
// node's attack map. Asks the board only against more than MAP_EXACT_PIECES pieces.
static inline int king_safe_here(int incheck, const Knowledge *know) {
    return !incheck && (know->pieces[board.xside] <= MAP_EXACT_PIECES || !in_check(board.side));
}

// The legality test of the searches' move loops, after make_move(move): 1 when the mover's
// king is attacked. by_line: the node's king was safe (king_safe_here) or the list holds the
// evasions, and exposes_own_king answers; their_map: the other colour's map at the node when
// the king was safe and its zeros are exact (MAP_EXACT_PIECES), for the king's steps. A node
// whose king the board found attacked despite a 0 in the map (a wrapped byte) generated every
// move, not the evasions, and asks the board after each.
// NOTE: the king's steps and the evasions asked the whole board before: color_attacks_square
// took 11.1 million instructions of the signature at depth 6, 4.2 million now, and the whole
// 927.7 -> 925.0 million (callgrind).
static inline int leaves_king_attacked(int move, int by_line, const uint8 *their_map) {
    const int attacked = by_line ? exposes_own_king(move, their_map) : in_check(board.xside);
    assert(attacked == in_check(board.xside));
    return attacked;
}

// The map of the other colour for leaves_king_attacked: the node's (the children leave it
// alone), when the king is safe and the map's zeros are exact.
static inline const uint8 *exact_enemy_map(int king_safe, const Knowledge *know) {
    return king_safe && know->pieces[board.xside] <= MAP_EXACT_PIECES
               ? &allattack_tab[ply][board.xside][64]
               : nullptr;
}

// Counts the node, notes how deep it stands and empties its line.
// NOTE: the node limit is one compare here rather than a test at the periodic check, which
// let a search run up to 8,191 nodes past it; the test itself (reach_node_stop) runs once
// per share of nodes.
int init_node() {
    if (++nodes >= node_stop) reach_node_stop();
    if (ply > sel_depth) sel_depth = ply;
    pv_length[ply] = ply;
    return 0;
}

// Makes line ply the move (already taken back) followed by the line the child left at
// ply + 1. At the root it also remembers the line's length: pv_length[0] is emptied by the
// next root search's init_node while pv[0] keeps its moves, and the entries beyond a line's
// end are stale moves of other lines, so the reports and the ponder move read root_pv_length.
int update_pv(int move) {
    assert(ply + 1 < MAX_PLY);
    int *line = pv[ply];
    const int *child = pv[ply + 1];
    int end = pv_length[ply + 1];
    line[ply] = move;
    for (int i = ply + 1; i < end; i++) line[i] = child[i];
    pv_length[ply] = end;
    if (ply == 0) root_pv_length = end;
    return 0;
}

// 1 when the fifty-move count (reached, the caller has seen) makes the position a draw: it
// does unless the side to move is mated, for a move that mates wins even as it reaches the
// count. Generates at this ply, whose list no move has been handed out of yet.
// NOTE: kept out of line: inlined into both searches it took the place of other inlining
// and cost 5.3 million instructions on the signature at depth 6 (callgrind).
[[gnu::noinline, gnu::cold]] static int fifty_move_draw() {
    if (!in_check(board.side)) return 1;
    generate_moves();
    for (const Move *m = know_stack[ply].ms; m < know_stack[ply + 1].ms; m++) {
        make_move(m->move);
        const int legal = !in_check(board.xside);
        unmake_move(m->move);
        if (legal) return 1;
    }
    return 0;
}

// NOTE: the line a search leaves ends at the first node the table decided, so a position
// searched again (the game's next move, a restarted analysis, a ponder search) reported the
// first move alone at every depth and no ponder move; the table's moves carry it on. The
// moves are played and the state put back by copies rather than taken back: a take-back of
// a capture would reorder the piece lists, and with them the search's generation order.
int complete_line(int *moves, int length, int max_length) {
    if (max_length > MAX_SEARCH_PLY) max_length = MAX_SEARCH_PLY;
    if (length < 1 || length >= max_length) return length;
    static_assert(MAX_SEARCH_PLY < SEARCH_HIST_ROOM, "a line fits the game history's room");
    static Board saved_board;  // static: a Board is large, and reports come one at a time
    static Knowledge saved_know[MAX_PLY];
    static MoveHist saved_hist[MAX_SEARCH_PLY + 1];
    const int base = ply, gameply = board.gameply;
    assert(base + max_length + 1 < MAX_PLY);
    saved_board = board;
    for (int p = base; p <= base + max_length + 1; p++) saved_know[p] = know_stack[p];
    for (int g = 1; g <= max_length; g++) saved_hist[g] = move_hist[gameply + g];
    // every list generated here starts past the current ply's, which a root search that
    // reports is still working through
    Move *const free_list = know_stack[base + 1].ms;

    for (int j = 0; j < length; j++) make_move(moves[j]);
    int n = length;
    while (n < max_length && !repetition() && board.fifty < FIFTY_MOVE_PLIES) {
        const int stored = hash_move_here() & MOVE_KEY_MASK;
        if (!stored) break;
        know_stack[ply].ms = free_list;
        generate_moves();
        int move = 0;
        for (const Move *m = know_stack[ply].ms; m < know_stack[ply + 1].ms && !move; m++)
            if ((m->move & MOVE_KEY_MASK) == stored) move = m->move;
        if (!move) break;
        make_move(move);
        if (in_check(board.xside)) break;
        moves[n++] = move;
    }

    board = saved_board;
    board.square = &board.all_squares[64];
    board.plist = &board.piece_list[64];
    ply = base;
    for (int p = base; p <= base + max_length + 1; p++) know_stack[p] = saved_know[p];
    for (int g = 1; g <= max_length; g++) move_hist[gameply + g] = saved_hist[g];
    return n;
}

// Captures (queen promotions too) until the position is quiet, standing pat on the static
// score; in check every evasion. Fail-soft upward; never below the alpha it receives except
// for a mate. Leaves the position, ply and gameply as it found them.
int q_search(int alpha, int beta) {
    assert(window_is_sound(alpha, beta));
    assert(ply_is_sound());
#ifdef __EMSCRIPTEN__
    if ((nodes & POLL_MASK) == 0) checkup_clock();  // the input waits for search (checkup_clock)
#else
    if ((nodes & POLL_MASK) == 0) checkup();
#endif
    if (stop_search.load(std::memory_order_relaxed)) return 0;
    init_node();
    if (ply > MAX_SEARCH_PLY) return evaluate();
    if (repetition() == 1) return 0;
    if (board.fifty >= FIFTY_MOVE_PLIES && fifty_move_draw()) return 0;

    // stand pat. A cached score spares the evaluation when it fails high, or when the node
    // was found quiet before (not in check, no capture to hand out): the answer is then
    // the stand pat alone, and returning reads nothing else of the evaluation. The reply to
    // a null move copies the evaluation below instead.
    int value, quiet;
    if (!null_move_evaluation && cached_score(&value, &quiet)) {
        if (value >= beta) return value;
        if (quiet) return value > alpha ? value : alpha;
    }
    value = evaluate();
    if (value >= beta) return value;
    if (value > alpha) alpha = value;

    // the evaluation has just rebuilt the maps: the in-check test reads them
    assert(attack_maps_are_current());
    const int incheck = attack_tab[board.xside][king_square(board.side)];
    if (incheck) {
        generate_evasions();
        if (know_stack[ply + 1].ms == know_stack[ply].ms) return ply - INF_SCORE;
        order_moves(0);
    } else {
        generate_captures();
        order_q();
    }

    // NOTE: the legality test after each capture took 30 million of the 1,204 million
    // instructions of the signature at depth 6 (callgrind) as a full in_check, 4 million now.
    const Knowledge *know = &know_stack[ply];
    const int king_safe = king_safe_here(incheck, know);
    const int by_line = king_safe || incheck;
    const uint8 *const their_map = exact_enemy_map(king_safe, know);
    int move = next_move();
    // NOTE: only a node that hands out no move at all is marked. Making and taking back a
    // capture that turns out illegal reorders the piece lists (unmake_move puts the taken
    // piece at the front of its list), and later generation orders follow the lists; marking
    // such nodes too skipped those reorderings and changed the signature at depth 10.
    if (!move && !incheck) mark_quiet_position();
    for (; move; move = next_move()) {
        make_move_inlined(move);
        if (leaves_king_attacked(move, by_line, their_map)) {
            unmake_move_inlined(move);
            continue;
        }
        value = -q_search(-beta, -alpha);
        unmake_move_inlined(move);
        if (value > alpha) {
            alpha = value;
            if (value >= beta) return value;
        }
    }
    return alpha;
}

// The futility margin of a null-window node of depth at most FUTILITY_MAX_DEPTH with this
// material: how far below alpha the static score must lie for a quiet move to be pruned.
static inline int futility_margin_for(int depth, int material) {
    if (material >= ENDGAME_MATERIAL)
        return depth > FUTILITY_WIDE_DEPTH ? FUTILITY_MIDDLE_WIDE : FUTILITY_MIDDLE_NARROW;
    return depth > FUTILITY_WIDE_DEPTH ? FUTILITY_END_WIDE : FUTILITY_END_NARROW;
}

// Futility pruning, the one rule for both places that ask it: at a node whose static score
// lies more than the futility margin below alpha (futile_node), a move that neither captures
// nor promotes and earns no extension cannot lift the score to alpha, so it is not searched.
static inline int is_futile(int futile_node, int extended, int move) {
    return futile_node && !extended && !(move & (PROMO_MASK | CAPTURE));
}

// 1 when `move` of `mover` is a pawn's step onto its seventh rank.
static inline int reaches_seventh(int mover, int move) {
    return (move & PAWN_MOVE) && pawn_rank[mover][move_to(move)] == SEVENTH_RANK;
}

// 1 when a move that neither captures nor promotes earns an extension, known before it is
// made: it checks, meets a mate threat, pushes a pawn to the seventh or is the single reply
// to a check (the promotion and simplification extensions need what such a move lacks).
// extension() asserts that it agrees.
static inline int quiet_move_extends(int mover, int move, int givescheck, int mate_threat,
                                     int single_reply) {
    return givescheck || mate_threat || reaches_seventh(mover, move) || single_reply;
}

// The extension of a legal move just made at the node whose record is know (quarter plies,
// at most one ply), counted into search_stats. The move is made: the mover is board.xside,
// ply is the child's and know_stack[ply] holds the material after the move.
static inline int extension(const Knowledge *know, int move, int givescheck, int mate_threat,
                            int single_reply) {
    int ext = 0;
    if (givescheck) {
        ext = CHECK_EXTENSION;
        search_stats.check++;
    }
    if (mate_threat) {
        ext += MATE_THREAT_EXTENSION;
        search_stats.mthreat++;
    }
    if (move & PROMO_QUEEN) {
        ext += QUEEN_PROMOTION_EXTENSION;
        search_stats.prom++;
    }
    if (reaches_seventh(board.xside, move)) {
        ext += PAWN_SEVENTH_EXTENSION;
        search_stats.pawn7++;
    }
    if (single_reply) {
        ext += SINGLE_REPLY_EXTENSION;
        search_stats.single++;
    }
    // the last piece besides kings and pawns taken, into an ending
    if (know_stack[ply].material < ENDGAME_MATERIAL && (move & CAPTURE) &&
        know->pieces[0] + know->pieces[1] == 1 && piece_value[know->undo.capture] > PAWN_VALUE) {
        ext += SIMPLIFICATION_EXTENSION;
        search_stats.simple++;
    }
    assert((move & (PROMO_MASK | CAPTURE)) ||
           (ext != 0) ==
               quiet_move_extends(board.xside, move, givescheck, mate_threat, single_reply));
    return ext > MAX_EXTENSION ? MAX_EXTENSION : ext;
}

// Generates this node's moves: all evasions in check, every pseudo-legal move otherwise.
// Returns 1 when the evasion generator wrote exactly one move (legal or not).
static int generate_node_moves(int incheck) {
    if (!incheck) {
        generate_moves();
        return 0;
    }
    generate_evasions();
    return know_stack[ply + 1].ms - know_stack[ply].ms == 1;
}

// The fail-soft principal-variation search below the root. depth is in quarter plies (3 or
// less hands over to the quiescence search); do_null is 0 for the reply to a null move.
// Leaves the position, ply and gameply as it found them; attack_tab is left at the deepest
// ply evaluated. After stop_search is set the result means nothing and callers drop it.
// NOTE: both searches read the stop flag at every node, and a relaxed load is all it takes:
// a thread need only see the flag soon, nothing it reads afterwards depends on it.
int search(int depth, int alpha, int beta, int do_null) {
    int hash_move = 0, single_reply = 0, hash_flag = HASH_UPPER;
    int value = -INF_SCORE, bestvalue = -INF_SCORE, best_move = 0;
    int mate_threat = 0, moves_searched = 0, try_futility_cut = 0, futility_margin = 0;
    int pv_node = beta - alpha > 1;
    Knowledge *know = &know_stack[ply];
    assert(window_is_sound(alpha, beta));
    assert(depth >= MIN_SEARCH_DEPTH && depth <= MAX_ROOT_DEPTH);
    assert(ply_is_sound());
    assert(do_null == 0 || do_null == 1);

#ifdef __EMSCRIPTEN__
    if (((nodes & POLL_MASK) == 0) | input_due) checkup();
#else
    if ((nodes & POLL_MASK) == 0) checkup();
#endif
    if (stop_search.load(std::memory_order_relaxed)) return 0;

    if (repetition() == 1 || (board.fifty >= FIFTY_MOVE_PLIES && fifty_move_draw())) {
        pv_length[ply] = ply;
        return 0;
    }

    // horizon
    if (depth <= HORIZON_DEPTH || ply > MAX_SEARCH_PLY) return q_search(alpha, beta);

    init_node();

    // transposition table
    switch (probe_hash(depth, &alpha, &beta, &hash_move, &do_null)) {
    case HASH_UPPER:
    case HASH_EXACT:
        return alpha;
    case HASH_LOWER:
        return beta;
    default:
        break;
    }

    // endgame tables: after a capture or a pawn move (the prober needs the fifty-move count
    // at 0), without castling rights, with few enough pieces and depth enough left. The
    // result enters the table as the bound it is; a bound that does not cut leaves the node
    // to its search.
    if (syzygy_probe_pieces && board.fifty == 0 && !board.castle &&
        depth >= syzygy_options.probe_depth * ONE_PLY &&
        syzygy_piece_count() <= syzygy_probe_pieces) {
        int tb_value;
        const int flag = syzygy_probe_wdl(&tb_value);
        if (flag != HASH_MISS &&
            (flag == HASH_EXACT || (flag == HASH_LOWER && tb_value >= beta) ||
             (flag == HASH_UPPER && tb_value <= alpha))) {
            store_hash(depth, tb_value, flag, 0);
            return tb_value;
        }
    }

    int ev = evaluate();
    assert(attack_maps_are_current());
    int incheck = attack_tab[board.xside][king_square(board.side)];

    // null move (depth above one ply) and static cut (exactly one ply left)
    if (do_null && !incheck && know->pieces[board.side] && ev >= beta) {
        if (depth > ONE_PLY) {
            make_null_move();
            // board.side is the opponent now: three and a half plies against three or more
            // pieces, three plies otherwise
            int r = know->pieces[board.side] > NULL_MANY_PIECES ? NULL_REDUCTION_MANY
                                                                : NULL_REDUCTION_FEW;
            null_move_evaluation = 1;  // the reply may reuse the evaluation just made
            int nv = -search(depth - r, -beta, -beta + 1, 0);
            null_move_evaluation = 0;
            unmake_null_move();
            if (nv >= beta) return nv;
            if (nv < MATE_THREAT_BOUND) mate_threat = 1;
            point_attack_maps();
        } else if (depth == ONE_PLY) {
            if (!pv_node && know->extend == 0 && know->material > ENDGAME_MATERIAL &&
                ev - hung_value(board.side) >= beta)
                return beta;
        }
    }

    single_reply = generate_node_moves(incheck);
    Move *list_end = know_stack[ply + 1].ms;

    // internal iterative deepening: two plies shallower, at this same ply and position
    if (hash_move == 0 && depth > IID_MIN_DEPTH && pv_node) {
        search_stats.iid_cnt++;
        int v = search(depth - IID_REDUCTION, alpha, beta, 1);
        if (v <= alpha) search(depth - IID_REDUCTION, -INF_SCORE, beta, 1);
        point_attack_maps();
        // NOTE: the shallower search regenerates this list in place, so normally it is still
        // here (in the order its own picking left it). But when that search cuts off with its
        // own null move it returns before regenerating, and the pass has moved the next ply's
        // list start down onto this list: the subtree overwrote it and the list end now says
        // it is empty. This node would then find no move and score a mate or a stalemate, so
        // it generates its moves again in that case.
        if (know_stack[ply + 1].ms != list_end) generate_node_moves(incheck);
        hash_move = pv[ply][ply];
    }

    // futility set-up, only at null-window nodes near the horizon. A null window's alpha
    // never moves in the move loop (a move that raises it reaches beta and cuts off), so
    // whether the static score lies more than the margin below it is known once for all moves.
    // Not when a quiet move reaches the fifty-move count: it draws, however far below alpha
    // the static score lies.
    if (depth <= FUTILITY_MAX_DEPTH && !incheck && !pv_node &&
        board.fifty < FIFTY_MOVE_PLIES - 1) {
        try_futility_cut = 1;
        futility_margin = futility_margin_for(depth, know->material);
    }
    const int futile_node = try_futility_cut && alpha - futility_margin > ev;

    order_moves(hash_move);

    // NOTE: the legality tests of the search took half the instructions before (45 million of
    // 1,736 on the signature at depth 6, callgrind); these take 12 million and save 2 % in all.
    const int king_safe = king_safe_here(incheck, know);
    const int by_line = king_safe || incheck;
    const uint8 *const their_map = exact_enemy_map(king_safe, know);

    // move loop
    for (int move = next_move(); move; move = next_move()) {
        int givescheck = isa_check(move);

        // futility decided before the move is made: a futile move would be pruned below once
        // found legal, and for a move of a piece other than the king (castling is the king's)
        // with the king safe, legality is one ray walk on this board. It counts as searched,
        // as it would below; no counter moves, as none would for a move with no extension.
        // NOTE: 208,088 moves of the signature at depth 6 are pruned so; making and taking
        // them back cost 55 million of its 1,585 million instructions, and this way it takes
        // 1,547 million (callgrind).
        // NOTE: futile_node comes first although is_futile tests it too: at most nodes it is
        // 0, and the extension's conditions are then not even worked out (1.2 million of the
        // 976 million instructions of the signature at depth 6, callgrind).
        if (futile_node && king_safe &&
            is_futile(futile_node,
                      quiet_move_extends(board.side, move, givescheck, mate_threat, single_reply),
                      move) &&
            move_from(move) != king_square(board.side)) {
            // NOTE: a futile node has a null window, where the count of moves searched only
            // tells whether the node has a legal move (without one it is a mate or a
            // stalemate): the first move searched gets the same window as the others and no
            // re-search. So once a move has counted, a pruned one needs no legality test
            // (callgrind, signature at depth 6: 971.6 -> 966.7 million instructions).
            if (!moves_searched && would_expose_own_king(move)) {
                if (stop_search.load(std::memory_order_relaxed)) return bestvalue;
                continue;
            }
            // Nothing is written into the child's record: its extend is read only by a child
            // searched from this loop (or the root's), which writes it first; the reply to a
            // null move, the one other way down, never reaches the static cut.
            moves_searched++;
            continue;
        }

        make_move_inlined(move);
        if (leaves_king_attacked(move, by_line, their_map)) {
            unmake_move_inlined(move);
            if (stop_search.load(std::memory_order_relaxed)) return bestvalue;
            continue;
        }
        moves_searched++;

        const int ext = extension(know, move, givescheck, mate_threat, single_reply);
        know_stack[ply].extend = ext;

        // futility, for the moves not decided before they were made
        if (is_futile(futile_node, ext, move)) {
            unmake_move_inlined(move);
            continue;
        }

        // principal-variation search: full window first, then null windows
        int d = depth + ext - ONE_PLY;
        if (moves_searched == 1) {
            value = -search(d, -beta, -alpha, 1);
        } else {
            value = -search(d, -alpha - 1, -alpha, 1);
            if (value > alpha && value < beta) value = -search(d, -beta, -alpha, 1);
        }
        unmake_move_inlined(move);
        if (stop_search.load(std::memory_order_relaxed)) return bestvalue;

        if (value > bestvalue) {
            bestvalue = value;
            best_move = move;
            if (value > alpha) {
                alpha = value;
                update_pv(move);
                hash_flag = HASH_EXACT;
                if (bestvalue >= beta) {
                    update_ordering(best_move, depth, bestvalue);
                    store_hash(depth, bestvalue, HASH_LOWER, best_move);
                    return bestvalue;
                }
            }
        }
    }

    // no legal move: mated or stalemate; nothing is stored
    if (moves_searched == 0) return incheck ? ply - INF_SCORE : 0;

    store_hash(depth, bestvalue, hash_flag, hash_flag == HASH_EXACT ? best_move : 0);
    return bestvalue;
}

// 1 when the root may search move: it is one of the moves "go searchmoves" named (when it
// named any) and not the first move of a better line already found in this iteration.
static int root_move_allowed(int move) {
    for (int i = 0; i < root_state.excluded_count; i++)
        if (root_state.excluded[i] == move) return 0;
    const SearchLimits &limits = search_limits;
    if (limits.search_move_count == 0) return 1;
    for (int i = 0; i < limits.search_move_count; i++)
        if (limits.search_moves[i] == move) return 1;
    return 0;
}

// Searches every legal root move with the window (alpha, beta), the first with the full
// window and the rest with null windows and a re-search; no table, no pruning, no killers.
// Only the moves root_move_allowed lets through count; the others are skipped before they
// are made. Returns best_root_value (0 in a stalemate). Prints each new best move (one other
// than the line's first) from FIRST_REPORTED_ITERATION on, unless the driver reports the
// lines itself (a MultiPV search).
int root_search(int depth, int alpha, int beta) {
    best_root_value = -INF_SCORE;
    root_moves = 0;
    int value = -INF_SCORE;
    const int side = board.side, xside = board.xside;

    init_node();
    evaluate();  // the score is not used: the ordering reads the maps and counts it builds
    generate_moves();
    order_moves(pv[0][0]);
    const int filtered = root_state.excluded_count > 0 || search_limits.search_move_count > 0;

    for (int move = next_move(); move; move = next_move()) {
        if (filtered && !root_move_allowed(move)) continue;
        make_move(move);
        if (in_check(side)) {
            unmake_move(move);
            if (stop_search) return best_root_value;
            continue;
        }
        root_moves++;
        if (current_move_reports) show_current_move(move, root_moves);

        // a checking move is searched one ply deeper; the node at ply 1 is told so
        int ext = in_check(xside) ? ONE_PLY : 0;
        know_stack[ply].extend = ext;

        int d = depth + ext - ONE_PLY;
        if (root_moves == 1) {
            value = -search(d, -beta, -alpha, 1);
        } else {
            value = -search(d, -alpha - 1, -alpha, 1);
            if (value > alpha && value < beta && !stop_search)
                value = -search(d, -beta, -alpha, 1);
        }
        unmake_move(move);
        if (stop_search) return best_root_value;  // the interrupted move's value is dropped

        if (value > best_root_value) {
            best_root_value = value;
            if (value > alpha) {
                alpha = value;
                if (idepth >= FIRST_REPORTED_ITERATION && move != pv[0][0]) {
                    update_pv(move);
                    // a move that reaches beta ends the search: its score is only a bound
                    if (!root_state.silent)
                        show_pv(best_root_value, value >= beta ? BOUND_LOWER : BOUND_EXACT);
                } else {
                    update_pv(move);
                }
                if (value >= beta) return best_root_value;
            }
        }
    }
    // No legal move: mated keeps -INF_SCORE (mated at ply 0); a stalemate is a draw and
    // scores 0, as it does below the root, so the report reads "cp 0" and not a mate.
    if (root_moves == 0 && !in_check(side)) best_root_value = 0;
    return best_root_value;
}
