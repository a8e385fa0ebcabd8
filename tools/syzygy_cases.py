#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The endgame-table cases of the suite: random legal positions of every 3-4-piece material
signature (both sides to move, some with an en-passant capture, some late in the fifty-move
count), each with the result and the result-keeping root moves that Debian's `fathom` prints
for it, written one a line as

    FEN;RESULT;MOVE MOVE ...

RESULT is 1, 0 or -1 for the side to move (the fifty-move rule on: a win it spoils is a
draw), the moves are in coordinate notation, sorted. fathom writes its moves in SAN; they
are read back here against the position's own moves.

    tools/syzygy_cases.py TABLE_FOLDER > tests/data/syzygy_cases.txt
"""
import random
import subprocess
import sys

PIECES = "QRBNP"
FATHOM = "/usr/games/fathom"


def signatures():
    out = []
    for n in (1, 2):  # pieces besides the kings
        def combos(k, start=0):
            if k == 0:
                yield ""
                return
            for i in range(start, len(PIECES)):
                for rest in combos(k - 1, i):
                    yield PIECES[i] + rest
        for strong in combos(n):
            out.append((strong, ""))
    for a in PIECES:
        for b in PIECES:
            if PIECES.index(a) <= PIECES.index(b):
                out.append((a, b))
    return out  # 5 + 15 + 15 = 35


def sq(f, r):
    return r * 8 + f


def name(s):
    return "abcdefgh"[s % 8] + str(s // 8 + 1)


KNIGHT = [(1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)]
KING = [(1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (1, -1), (-1, 1), (-1, -1)]
ROOK = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP = [(1, 1), (1, -1), (-1, 1), (-1, -1)]


def attacks(board, s, piece):
    """Squares piece (letter, case = colour) on s attacks."""
    f, r = s % 8, s // 8
    t = piece.upper()
    out = []
    if t == "P":
        d = 1 if piece.isupper() else -1
        for df in (-1, 1):
            if 0 <= f + df < 8 and 0 <= r + d < 8:
                out.append(sq(f + df, r + d))
        return out
    if t in "NK":
        for df, dr in (KNIGHT if t == "N" else KING):
            if 0 <= f + df < 8 and 0 <= r + dr < 8:
                out.append(sq(f + df, r + dr))
        return out
    dirs = (ROOK if t == "R" else BISHOP if t == "B" else ROOK + BISHOP)
    for df, dr in dirs:
        x, y = f + df, r + dr
        while 0 <= x < 8 and 0 <= y < 8:
            out.append(sq(x, y))
            if board.get(sq(x, y)):
                break
            x, y = x + df, y + dr
    return out


def attacked(board, s, by_white):
    for o, p in board.items():
        if p.isupper() == by_white and s in attacks(board, o, p):
            return True
    return False


def king_of(board, white):
    return next(s for s, p in board.items() if p == ("K" if white else "k"))


def legal_moves(board, white, ep):
    """(from, to, promotion letter or '') of every legal move."""
    moves = []
    for s, p in list(board.items()):
        if p.isupper() != white:
            continue
        t = p.upper()
        targets = []
        if t == "P":
            d = 8 if white else -8
            if s + d not in board:
                targets.append(s + d)
                start = 1 if white else 6
                if s // 8 == start and s + 2 * d not in board:
                    targets.append(s + 2 * d)
            for a in attacks(board, s, p):
                if (a in board and board[a].isupper() != white) or a == ep:
                    targets.append(a)
        else:
            for a in attacks(board, s, p):
                if a not in board or board[a].isupper() != white:
                    targets.append(a)
        for to in targets:
            nb = dict(board)
            del nb[s]
            if t == "P" and to == ep:
                del nb[to - (8 if white else -8)]
            nb[to] = p
            if attacked(nb, king_of(nb, white), not white):
                continue
            if t == "P" and to // 8 in (0, 7):
                for q in "qrbn":
                    moves.append((s, to, q))
            else:
                moves.append((s, to, ""))
    return moves


def san_to_uci(board, white, ep, san):
    san = san.rstrip("+#")
    promo = ""
    if "=" in san:
        san, promo = san.split("=")
        promo = promo.lower()
    piece = san[0] if san[0] in "KQRBN" else "P"
    body = san[1:] if piece != "P" else san
    dest = body[-2:]
    hint = body[:-2].replace("x", "")
    found = []
    for f, t, q in legal_moves(board, white, ep):
        if board[f].upper() != piece or name(t) != dest or q != promo:
            continue
        if hint and not all(c in name(f) for c in hint):
            continue
        found.append(name(f) + name(t) + q)
    assert len(found) == 1, (san, found)
    return found[0]


def fen_of(board, white, ep, fifty):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            p = board.get(sq(f, r))
            if p:
                row += (str(empty) if empty else "") + p
                empty = 0
            else:
                empty += 1
        rows.append(row + (str(empty) if empty else ""))
    return "%s %s - %s %d 1" % ("/".join(rows), "w" if white else "b",
                                name(ep) if ep is not None else "-", fifty)


def random_position(rng, strong, weak, white):
    while True:
        board = {}
        pieces = ["K", "k"] + list(strong) + [c.lower() for c in weak]
        ok = True
        for p in pieces:
            free = [s for s in range(64) if s not in board and
                    not (p.upper() == "P" and s // 8 in (0, 7))]
            board[rng.choice(free)] = p
        wk, bk = king_of(board, True), king_of(board, False)
        if abs(wk % 8 - bk % 8) <= 1 and abs(wk // 8 - bk // 8) <= 1:
            ok = False
        if ok and attacked(board, king_of(board, not white), white):
            ok = False
        if ok and legal_moves(board, white, None):
            return board


def ep_position(rng, white):
    """KP v KP where the side to move can take en passant."""
    while True:
        f = rng.randrange(8)
        side = rng.choice([d for d in (-1, 1) if 0 <= f + d < 8])
        board = {}
        if white:  # a black pawn has just gone from rank 7 to rank 5
            board[sq(f, 4)] = "p"
            board[sq(f + side, 4)] = "P"
            ep = sq(f, 5)
        else:
            board[sq(f, 3)] = "P"
            board[sq(f + side, 3)] = "p"
            ep = sq(f, 2)
        free = [s for s in range(64) if s not in board and s != ep and
                s != ep + (8 if white else -8)]
        board[rng.choice(free)] = "K"
        board[rng.choice([s for s in free if s not in board])] = "k"
        wk, bk = king_of(board, True), king_of(board, False)
        if abs(wk % 8 - bk % 8) <= 1 and abs(wk // 8 - bk // 8) <= 1:
            continue
        if attacked(board, king_of(board, not white), white):
            continue
        moves = legal_moves(board, white, ep)
        if any(t == ep for _, t, _ in moves):
            return board, ep


def probe(path, fen):
    out = subprocess.run([FATHOM, "--path=" + path, fen], capture_output=True, text=True).stdout
    tags = {}
    for line in out.splitlines():
        if line.startswith("[") and " \"" in line:
            k, v = line[1:-1].split(" ", 1)
            tags[k] = v.strip('"')
    return tags


def main():
    path = sys.argv[1]
    rng = random.Random(30)
    cases = []
    for strong, weak in signatures():
        for i in range(8):
            white = i % 2 == 0
            board = random_position(rng, strong, weak, white)
            cases.append((board, white, None, 90 if i >= 6 else 0))
    for i in range(16):
        board, ep = ep_position(rng, i % 2 == 0)
        cases.append((board, i % 2 == 0, ep, 0))
    print("# SPDX-License-Identifier: GPL-3.0-or-later")
    print("# FEN;result (1 win, 0 draw, -1 loss for the side to move);the result-keeping moves, sorted")
    for board, white, ep, fifty in cases:
        fen = fen_of(board, white, ep, fifty)
        tags = probe(path, fen)
        wdl = tags.get("WDL")
        if wdl is None:
            continue  # mate or stalemate: no root move to keep
        result = {"Win": 1, "Loss": -1}.get(wdl, 0)
        kept = tags[{1: "WinningMoves", 0: "DrawingMoves", -1: "LosingMoves"}[result]]
        moves = sorted(san_to_uci(board, white, ep, m.strip()) for m in kept.split(",") if m.strip())
        print("%s;%d;%s" % (fen, result, " ".join(moves)))


if __name__ == "__main__":
    main()
