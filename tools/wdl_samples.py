#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the games of a tournament manager's PGN (fastchess writes the engine's score after
each move as "{+0.35/12 0.071s}") and counts, for every move with a centipawn score, the
outcome of the game for the side that played it against that score and the material on the
board before the move (the engine's piece values, kings aside, in whole pawns). Writes one
line per (score rounded to 10 cp, material) with the wins, draws and losses there:

    tools/wdl_samples.py games.pgn ... > doc/wdl/samples.csv

Needs python-chess (Debian: python3-chess; or pip install chess). Mate scores and the moves
without a score are left out, and so are the first OPENING_PLIES plies of each game, which
the random openings put out of balance."""
import re
import sys
from collections import defaultdict

import chess
import chess.pgn

VALUE = {chess.PAWN: 100, chess.KNIGHT: 330, chess.BISHOP: 330, chess.ROOK: 530, chess.QUEEN: 1050}
SCORE = re.compile(r"^\s*([+-]?\d+\.\d\d)/\d+")
OPENING_PLIES = 8
MAX_SCORE = 2000  # beyond this the outcome is settled; the fit reads no more


def material(board):
    return sum(VALUE.get(p.piece_type, 0) for p in board.piece_map().values())


def main():
    counts = defaultdict(lambda: [0, 0, 0])
    games = 0
    for path in sys.argv[1:]:
        with open(path) as f:
            while True:
                game = chess.pgn.read_game(f)
                if game is None:
                    break
                result = game.headers.get("Result")
                if result not in ("1-0", "0-1", "1/2-1/2"):
                    continue
                games += 1
                white = {"1-0": 0, "1/2-1/2": 1, "0-1": 2}[result]  # 0 win, 1 draw, 2 loss
                board = game.board()
                for ply, node in enumerate(game.mainline()):
                    text = getattr(node, "comment", None)
                    if text is None:  # the newer releases keep a list
                        text = " ".join(node.comments)
                    m = SCORE.match(text or "")
                    if m and ply >= OPENING_PLIES:
                        score = round(float(m.group(1)) * 100)
                        if abs(score) <= MAX_SCORE:
                            outcome = white if board.turn == chess.WHITE else 2 - white
                            key = (int(round(score / 10.0)) * 10, int(round(material(board) / 100.0)))
                            counts[key][outcome] += 1
                    board.push(node.move)
    print("# SPDX-License-Identifier: GPL-3.0-or-later")
    print("# games %d" % games)
    print("score,material,wins,draws,losses")
    for (s, mat) in sorted(counts):
        w, d, l = counts[(s, mat)]
        print("%d,%d,%d,%d,%d" % (s, mat, w, d, l))


if __name__ == "__main__":
    main()
