// SPDX-License-Identifier: GPL-3.0-or-later
// board_check.h -- position images for make/unmake round trips, and boards built square by
// square for the positions the position text refuses.
#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

#include "fixtures.h"

// Everything make and unmake must restore: cells, list nodes and the scalar fields.
struct PositionImage {
    uint8 squares[256];
    PieceList nodes[256];
    unsigned castle;
    int side, xside, enpassant, fifty, gameply, ply;
    HashKey hash;
};

inline PositionImage take_image() {
    PositionImage im;
    std::memcpy(im.squares, board.all_squares, sizeof im.squares);
    std::memcpy(im.nodes, board.piece_list, sizeof im.nodes);
    im.castle = board.castle;
    im.side = board.side;
    im.xside = board.xside;
    im.enpassant = board.enpassant;
    im.fifty = board.fifty;
    im.gameply = board.gameply;
    im.ply = ply;
    im.hash = board.hash;
    return im;
}

// Whether the position equals the image: cells byte for byte, scalar fields, a consistent
// board (so each list holds exactly the squares of its code: the lists are equal as sets),
// and, when same_order is set, every list node as before. The node of LIST_END is skipped:
// its `p` is scratch that the list edits overwrite.
inline testing::AssertionResult same_position(const PositionImage &im, bool same_order) {
    if (std::memcmp(im.squares, board.all_squares, sizeof im.squares) != 0)
        return testing::AssertionFailure() << "square contents differ";
    if (im.castle != board.castle || im.side != board.side || im.xside != board.xside ||
        im.enpassant != board.enpassant || im.fifty != board.fifty ||
        im.gameply != board.gameply || im.ply != ply || im.hash != board.hash)
        return testing::AssertionFailure() << "a scalar field differs";
    if (!board_is_consistent()) return testing::AssertionFailure() << "board inconsistent";
    if (same_order)
        for (int i = 0; i < 256; i++)
            if (i != LIST_END + 64 && (im.nodes[i].n != board.piece_list[i].n ||
                                       im.nodes[i].p != board.piece_list[i].p))
                return testing::AssertionFailure() << "list order changed at node " << i - 64;
    return testing::AssertionSuccess();
}

// The squares of a piece code in list order.
inline std::vector<int> list_order(int code) {
    std::vector<int> v;
    for (int s = board.plist[LIST_HEAD | code].n; s < LIST_END && v.size() < 64; s = board.plist[s].n)
        v.push_back(s);
    return v;
}

struct Placement {
    int code;
    int square;
};

// A board the position text would refuse (adjacent kings, the side not to move in check),
// built square by square with the list edits and keyed from scratch.
inline void place_pieces(std::initializer_list<Placement> pieces, int side) {
    init_board();
    for (const Placement &p : pieces) {
        board.square[p.square] = static_cast<uint8>(p.code);
        plist_insert(p.code, p.square);
    }
    board.side = side;
    board.xside = side ^ 1;
    board.hash = gen_hashkey();
    ply = 0;
    know_stack[0].ms = &move_stack[0];
}

// The move words of the list the latest generator wrote at the current ply.
inline std::vector<int> current_list() {
    std::vector<int> v;
    for (const Move *m = know_stack[ply].ms; m < know_stack[ply + 1].ms; m++) v.push_back(m->move);
    return v;
}
inline std::vector<int> all_moves() {
    generate_moves();
    return current_list();
}
inline std::vector<int> all_captures() {
    generate_captures();
    return current_list();
}
