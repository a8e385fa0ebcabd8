// test.cpp -- the engine's own test commands: the move-path counter and the benchmark.
//
// Writes nodes (perft) and the benchmark totals; leaves the last test position set up.

#include <cassert>

#include "quenox.h"

// ---- perft -------------------------------------------------------------------------------

// Counts into `nodes` every legal move sequence of length 1 to depth from the current
// position, the inner ones included (so the start position gives 20, 420, 9322, ... for
// depths 1, 2, 3). In check it walks the evasion list, which proves that generator too.
// Generates at plies ply .. ply + depth - 1: the caller keeps that within the per-ply
// records and move_hist. Leaves the position as it found it.
int perft(int depth) {
    if (depth == 0) return 0;
    assert(ply + depth <= MAX_PLY - 1);
    evaluate();  // the evasion generator reads the attack maps
    if (in_check(board.side)) generate_evasions();
    else generate_moves();
    for (Move *m = know_stack[ply].ms; m < know_stack[ply + 1].ms; m++) {
        make_move(m->move);
        if (!in_check(board.xside)) {
            nodes++;
            perft(depth - 1);
        }
        unmake_move(m->move);
    }
    return 0;
}

// ---- benchmark ---------------------------------------------------------------------------
