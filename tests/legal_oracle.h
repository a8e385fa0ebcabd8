// SPDX-License-Identifier: GPL-3.0-or-later
// legal_oracle.h -- the engine's own generator and legality test, run inside an end-to-end
// test process to judge the moves the binary prints.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quenox.h"
#include "tree_walk.h"

// Starts the in-process engine once.
inline void ensure_engine() {
    static int ready = 0;
    if (!ready) {
        init_quenox();
        ready = 1;
    }
}

// The legal moves (text) after playing moves from fen; an illegal move on the way gives an
// empty list and a failure.
inline std::vector<std::string> legal_moves(const std::string &fen,
                                            const std::vector<std::string> &moves = {}) {
    ensure_engine();
    std::vector<std::string> legal;
    if (set_position(fen.c_str()) != 0) {
        ADD_FAILURE() << "bad test position " << fen;
        return legal;
    }
    struct Collect {
        std::vector<std::string> &out;
        bool made(int move, bool is_legal, int) {
            if (is_legal) out.push_back(lan_move(move));
            return true;
        }
    };
    auto list = [&legal]() {
        legal.clear();
        ply = 0;
        know_stack[0].ms = &move_stack[0];
        walk_legal(1, Collect{ legal });
    };
    for (const std::string &text : moves) {
        list();
        if (std::find(legal.begin(), legal.end(), text) == legal.end()) {
            ADD_FAILURE() << "illegal move " << text;
            return {};
        }
        ply = 0;
        make_move(parse_move(text.c_str()));
    }
    list();
    return legal;
}
