// move.cpp -- making and taking back moves and null moves, and the consistency check that
// recomputes from scratch what they keep up to date step by step.
//
// Writes board, ply, know_stack[ply].undo/move, know_stack[ply + 1].material/ms, move_hist.

#include <cassert>

#include "quenox.h"

// Recomputes everything make and unmake update incrementally: guard cells, square contents,
// both link directions of every list, list membership of every piece, one king per side,
// side/xside and the key. Costs nothing unless called; the tests call it after every make
// and unmake, and the setup asserts it.
int board_is_consistent() {
    for (int i = 0; i < 64; i++)
        if (board.all_squares[i] != OFFBOARD || board.all_squares[192 + i] != OFFBOARD) return 0;
    if (board.square != &board.all_squares[64] || board.plist != &board.piece_list[64]) return 0;
    int on_squares[16] = {};
    for (int s = 0; s < 128; s++) {
        int c = board.square[s];
        if (s & 0x88) {
            if (c != OFFBOARD) return 0;
            continue;
        }
        if (c == EMPTY) {
            if (board.plist[s].n != 0 || board.plist[s].p != 0) return 0;
            continue;
        }
        if (c > 14 || (c & 7) == 0 || (c & 7) == 7) return 0;
        on_squares[c]++;
    }
    for (int code = 1; code <= 14; code++) {
        if ((code & 7) == 0 || (code & 7) == 7) continue;
        int prev = LIST_HEAD | code, count = 0;
        for (int s = board.plist[prev].n; s < LIST_END; s = board.plist[s].n) {
            if ((s & 0x88) || board.square[s] != code || board.plist[s].p != prev) return 0;
            if (++count > 64) return 0;  // a cycle
            prev = s;
        }
        if (count != on_squares[code]) return 0;
    }
    for (int code : { 0, 7, 8, 15 })
        if (board.plist[LIST_HEAD | code].n != LIST_END) return 0;
    if (on_squares[make_code(WHITE, KING)] != 1 || on_squares[make_code(BLACK, KING)] != 1) return 0;
    if (board.side < 0 || board.side > 1 || board.xside != (board.side ^ 1)) return 0;
    if (board.castle > 15) return 0;
    HashKey key = board.hash;
    gen_hashkey();
    int ok = board.hash == key;
    board.hash = key;
    return ok;
}
