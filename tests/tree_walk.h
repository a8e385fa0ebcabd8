// SPDX-License-Identifier: GPL-3.0-or-later
// tree_walk.h -- the well-known perft counts and the walk of the legal move tree, shared by
// every test that runs through positions move by move (unit and end-to-end tests alike).
#pragma once

#include <cstdint>
#include <type_traits>

#include "quenox.h"

// Positions whose leaf counts by depth are published and agreed by many engines. Each row
// names the rules its tree is full of; the depths keep the walks at a second or two under
// the sanitizers.
struct PerftCase {
    const char *what, *fen;
    int depths;
    uint64_t leaves[4];  // leaf counts at depths 1 .. depths
};

inline constexpr PerftCase perft_cases[] = {
    { "the start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4,
      { 20, 400, 8902, 197281 } },
    { "castling both ways, pins, en passant, promotions by capture",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3,
      { 48, 2039, 97862 } },
    { "en passant that would expose the king along the rank",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, { 14, 191, 2812, 43238 } },
    { "promotions of every kind, black castling only",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, { 6, 264, 9467 } },
    { "a pawn on the seventh that promotes by capture, white castling only",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, { 44, 1486, 62379 } },
    { "a symmetric middle game, no castling",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3,
      { 46, 2079, 89890 } },
    { "both sides promote, straight and by capture",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3, { 24, 496, 9483 } },
};

// Walks the tree of legal moves depth plies deep from the current position, as a perft
// does: at each node it generates every pseudo-legal move, makes each one, asks whether
// the mover's king is attacked (the move is then illegal), goes deeper after the legal
// ones and takes the move back. The visitor may have any of four hooks, each returning
// false to end the walk at once (the position is still restored):
//   bool node(int depth)                         on entering a node, depth plies still to go
//   bool trying(int move, int depth)             before the move is made, depth of its node
//   bool made(int move, bool legal, int depth)   with the move made, depth of its node
//   bool taken_back(int move, int depth)         right after the move is taken back
// Returns the number of legal paths of full length walked (the perft count when the walk
// was not ended early). Generates at plies ply .. ply + depth - 1.
template <class Visitor>
class LegalWalk {
public:
    explicit LegalWalk(Visitor &visitor) : v(visitor) {}
    bool ended = false;

    uint64_t run(int depth) {
        if constexpr (requires { v.node(depth); })
            if (!v.node(depth)) {
                ended = true;
                return 0;
            }
        if (depth == 0) return 1;
        generate_moves();
        uint64_t leaves = 0;
        for (const Move *m = know_stack[ply].ms; m < know_stack[ply + 1].ms && !ended; m++) {
            const int move = m->move;
            if constexpr (requires { v.trying(move, depth); })
                if (!v.trying(move, depth)) {
                    ended = true;
                    break;
                }
            make_move(move);
            const bool legal = !in_check(board.xside);
            if constexpr (requires { v.made(move, legal, depth); })
                if (!v.made(move, legal, depth)) ended = true;
            if (legal && !ended) leaves += run(depth - 1);
            unmake_move(move);
            if constexpr (requires { v.taken_back(move, depth); })
                if (!ended && !v.taken_back(move, depth)) ended = true;
        }
        return leaves;
    }

private:
    Visitor &v;
};

template <class Visitor>
uint64_t walk_legal(int depth, Visitor &&visitor) {
    LegalWalk<std::remove_reference_t<Visitor>> walk(visitor);
    return walk.run(depth);
}
