// SPDX-License-Identifier: GPL-3.0-or-later
// order.cpp -- move ordering: scoring a ply's list once, handing its moves out best first,
// and learning from the cut-offs of quiet moves (killers and history).
//
// Writes the score fields of the current ply's list, know_stack[ply].ml_last, the picker's
// bound of the ply, the killer fields of know_stack[ply], history and maxhist.

#include <cassert>

#include "quenox.h"

// A quiet move without a killer's place scores its history counter scaled to the largest of
// this search (maxhist) into 0 .. HISTORY_SCORE_RANGE - 1, below every other band.
constexpr uint32 HISTORY_SCORE_RANGE = 256;
// A history counter is a sum of cut-off depths. The quiet-move score multiplies it by
// HISTORY_SCORE_RANGE in 32-bit unsigned arithmetic, so a counter above 2^24 - 1 would make
// the product wrap and the move fall to the bottom of the list. Counters therefore saturate
// at that value (and so does maxhist, which keeps maxhist + 1 from wrapping too). No normal
// search comes near the cap, so the ordering is unchanged wherever it is not reached.
constexpr int HISTORY_CAP = static_cast<int>(0xFFFFFFFFu / HISTORY_SCORE_RANGE);
static_assert(HISTORY_CAP == 0xFFFFFF, "the capped history score cannot wrap its 32-bit product");

// Ordering bands (see the table in order_moves).
constexpr int PRIMO_SCORE = 1000000;
constexpr int MATE_KILLER_SCORE = 900000;
constexpr int WINNING_CAPTURE_SCORE = 800000;   // victim dearer than the attacker
constexpr int EVEN_CAPTURE_SCORE = 750000;      // victim as dear as the attacker
constexpr int SAFE_CAPTURE_SCORE = 600000;      // cheaper victim, exchange says it gains
constexpr int UNSAFE_CAPTURE_SCORE = 550000;    // cheaper victim, exchange says it does not
constexpr int KILLER1_SCORE = 500000;
constexpr int KILLER2_SCORE = 400000;
constexpr int Q_CAPTURE_SCORE = 100000;
constexpr int PICKED = -1;                       // never handed out (picked or shut out)

// By ply, a score no entry of that ply's list still to be handed out exceeds: the scorers set
// it to the list's best score, and each pick to the score it hands out, since the picks come
// out best first. The first entry that reaches it is the best one nearest the start, so the
// picker's scan can stop there instead of reading the rest of the list. Per thread.
static constinit thread_local int pick_bound[MAX_PLY]{};

// By ply, where the picker's next scan starts (scan_start) and the best entry before that
// point (scan_prefix_best, null for none): a scan that stops at the bound leaves every entry
// before the one it hands out scoring below the bound, and a pick changes only the entry it
// hands out and the list's last one, so the next scan need not read those entries again. A
// scan that reads to the end leaves no such point: the next one starts at the list's start.
// The scorers set the start. Per thread.
// NOTE: the scans read the start of the lists again and again, most of all where the quiet
// moves tie on the same history score (callgrind, signature at depth 6: 935.5 -> 927.7
// million instructions).
static constinit thread_local Move *scan_start[MAX_PLY]{};
static constinit thread_local Move *scan_prefix_best[MAX_PLY]{};

// The scorers' last step: the list's best score is the picker's bound, its cursor the list's
// last entry, and its scan starts at the list's start.
static inline void start_picking(Knowledge *know, Move *end, int top) {
    pick_bound[ply] = top;
    scan_start[ply] = know->ms;
    scan_prefix_best[ply] = nullptr;
    know->ml_last = know->ms < end ? end - 1 : nullptr;
}

// Scores the current ply's list for the alpha-beta and root searches (and the evasions of
// the quiescence search) and sets ml_last to its last entry. Reads the killers of this ply,
// history and maxhist; asks quicksee only about captures of a cheaper piece, so the attack
// maps of this ply must describe the position.
//   primo_move                        1,000,000
//   capture, victim dearer            800,000 + v - a
//   capture, victim as dear           750,000 + v
//   capture, victim cheaper, SEE > 0  600,000 + v - a
//   capture, victim cheaper, SEE <= 0 550,000 + v - a
//   quiet: mate killer 900,000, killer1 500,000, killer2 400,000, else history in 0..255
//   (HISTORY_SCORE_RANGE)
// The score of a capture in order_moves' table.
// NOTE: apart, and the killers and the side's history read once before the loop, so that the
// loop, which sees mostly quiet moves, keeps to what they need: the exchange test's registers
// and reloads went with it (callgrind, signature at depth 6: order_moves 51.1 -> 47.7 million
// instructions, the calls of this included).
[[gnu::noinline]] static int capture_score(int move) {
    const int a = piece_value[board.square[move_from(move)]];
    const int v = piece_value[board.square[move_to(move)]];  // 0 for en passant
    if (v > a) return WINNING_CAPTURE_SCORE + v - a;
    if (v == a) return EVEN_CAPTURE_SCORE + v;
    if (quicksee(move) > 0) return SAFE_CAPTURE_SCORE + v - a;
    return UNSAFE_CAPTURE_SCORE + v - a;
}

int order_moves(int primo_move) {
    Knowledge *know = &know_stack[ply];
    Move *first = know->ms, *end = know_stack[ply + 1].ms;
    const uint32 scale = maxhist + 1u;
    const int (*const side_history)[128] = history[board.side];
    const int mate_killer = know->mate_killer, killer1 = know->killer1, killer2 = know->killer2;
    int top = PICKED;
    for (Move *m = first; m < end; m++) {
        const int move = m->move;
        if (move == primo_move) {
            m->score = PRIMO_SCORE;
        } else if (move & CAPTURE) {
            m->score = capture_score(move);
        } else if (move == mate_killer) {
            m->score = MATE_KILLER_SCORE;
        } else if (move == killer1) {
            m->score = KILLER1_SCORE;
        } else if (move == killer2) {
            m->score = KILLER2_SCORE;
        } else {
            uint32 h = static_cast<uint32>(side_history[move_from(move)][move_to(move)]);
            m->score = static_cast<int>(h * HISTORY_SCORE_RANGE / scale);
        }
        top = m->score > top ? m->score : top;
    }
    start_picking(know, end, top);
    return 0;
}

// Scores the current ply's captures for the quiescence search: by victim and attacker alone,
// with -1 (never handed out) for a dearer piece taking a cheaper one that the exchange
// evaluation calls losing. Queen promotions without capture keep 0 and are searched.
QUENOX_INLINE_ACROSS int order_q() {
    Knowledge *know = &know_stack[ply];
    Move *first = know->ms, *end = know_stack[ply + 1].ms;
    const uint8 *sq = board.square;
    int top = PICKED;
    for (Move *m = first; m < end; m++) {
        int move = m->move;
        int a = piece_value[sq[move_from(move)]], v = piece_value[sq[move_to(move)]];
        m->score = 0;
        // NOTE: only a capture can be shut out. A queen promotion onto an empty square has
        // v = 0 < a too, and one onto a square the other side attacks has quicksee -1 for
        // the pawn, yet it must keep 0 and be searched.
        if (move & CAPTURE) {
            m->score = Q_CAPTURE_SCORE + v - a;
            if (a > v && quicksee(move) < 0) m->score = PICKED;
        }
        top = m->score > top ? m->score : top;
    }
    start_picking(know, end, top);
    return 0;
}

// Hands out the best remaining entry of the current ply's scored list (ties to the entry
// nearest the start), or 0 when none with a score of 0 or more is left. The picked entry
// changes places with the entry at ml_last, so the list shrinks from its end. A caller may
// lower scores (to PICKED, say) before the first pick, never between picks: the scan stops
// at the ply's bound and starts after entries it has already read (scan_start).
// NOTE: ml_last is null once the entry at ms has been handed out: at ply 0 the entry before
// ms would lie before move_stack.
// NOTE: stopping at the bound reads 3.9 million entries instead of 8.9 million on the
// signature at depth 6, and a bound below 0 answers "none left" without a scan.
QUENOX_INLINE_ACROSS int next_move() {
    Knowledge *know = &know_stack[ply];
    Move *last = know->ml_last;
    const int bound = pick_bound[ply];
    if (!last || bound <= PICKED) return 0;
    Move *best = scan_prefix_best[ply];
    int bestscore = best ? best->score : PICKED;
    Move *m = scan_start[ply];
    for (; m <= last; m++) {
        const int score = m->score;
        if (score == bound) break;  // nothing after it scores higher: it is the first best
        if (score > bestscore) {
            best = m;
            bestscore = score;
        }
    }
    if (m <= last) {
        scan_start[ply] = m;
        scan_prefix_best[ply] = best;
        best = m;
        bestscore = bound;
    } else {
        scan_start[ply] = know->ms;
        scan_prefix_best[ply] = nullptr;
    }
    if (!best) return 0;
    pick_bound[ply] = bestscore;
    Move picked = *best;
    *best = *last;
    *last = picked;
    last->score = PICKED;
    know->ml_last = last == know->ms ? nullptr : last - 1;
    return picked.move;
}

// Records that the quiet move `move` caused a beta cut-off with score `value` at a node of
// remaining depth `depth` (quarter plies). The move has been taken back: ply and board.side
// are the node's. Captures teach nothing.
int update_ordering(int move, int depth, int value) {
    if (move & CAPTURE) return 0;
    Knowledge *know = &know_stack[ply];
    if (value > MATE_KILLER_BOUND) {
        know->mate_killer = move;
    } else {
        know->killer2 = know->killer1;
        know->killer1 = move;
    }
    assert(depth > 0);
    int &h = history[board.side][move_from(move)][move_to(move)];
    h = h > HISTORY_CAP - depth ? HISTORY_CAP : h + depth;
    if (static_cast<unsigned>(h) > maxhist) maxhist = static_cast<unsigned>(h);
    return 0;
}
