// SPDX-License-Identifier: GPL-3.0-or-later
// legal_oracle.h -- the engine's own generator and legality test, run inside an end-to-end
// test process to judge the moves the binary prints.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quenox.h"
#include "support.h"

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
    if (set_position(fen.c_str()) != 0) {
        ADD_FAILURE() << "bad test position " << fen;
        return {};
    }
    for (const std::string &text : moves) {
        const int move = find_legal(root_legal_moves(), text);
        if (!move) {
            ADD_FAILURE() << "illegal move " << text;
            return {};
        }
        ply = 0;
        make_move(move);
    }
    std::vector<std::string> legal;
    for (int m : root_legal_moves()) legal.push_back(lan_move(m));
    return legal;
}

// 1 when line (text moves) is legal move by move after playing before from fen.
inline bool is_legal_line(const std::string &fen, const std::vector<std::string> &line,
                          const std::vector<std::string> &before = {}) {
    std::vector<std::string> path = before;
    for (const std::string &m : line) {
        const std::vector<std::string> legal = legal_moves(fen, path);
        if (std::find(legal.begin(), legal.end(), m) == legal.end()) return false;
        path.push_back(m);
    }
    return true;
}
