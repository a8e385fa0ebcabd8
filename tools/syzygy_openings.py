#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start positions for games from 3-4-piece endings, classified by Debian's fathom: N won
positions (white to move and winning: KQK, KRK, KBNK, KPK, KQKR) into won.epd and N drawn
ones (KPK, KRKR, either side to move) into drawn.epd, in the current folder.

    tools/syzygy_openings.py TABLE_FOLDER N
"""
import random
import sys

from syzygy_cases import fen_of, probe, random_position


def main():
    path, n = sys.argv[1], int(sys.argv[2])
    rng = random.Random(500)
    won_kinds = [("Q", ""), ("R", ""), ("BN", ""), ("P", ""), ("Q", "R")]
    drawn_kinds = [("P", ""), ("R", "R")]
    for out, kinds, want in (("won.epd", won_kinds, "Win"), ("drawn.epd", drawn_kinds, "Draw")):
        fens = []
        while len(fens) < n:
            strong, weak = kinds[len(fens) % len(kinds)]
            white = want == "Win" or rng.random() < 0.5
            board = random_position(rng, strong, weak, white)
            fen = fen_of(board, white, None, 0)
            tags = probe(path, fen)
            dtz = abs(int(tags.get("DTZ", "0") or 0))
            if tags.get("WDL") == want and (want == "Draw" or dtz >= 6):
                fens.append(fen)
        with open(out, "w") as f:
            for fen in fens:
                f.write(" ".join(fen.split()[:4]) + "\n")


if __name__ == "__main__":
    main()
