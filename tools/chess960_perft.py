#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Chess960 perft reference table of the test suite, and its check against the engine.

    tools/chess960_perft.py table STOCKFISH OUT [--games N] [--seed S]
        Writes OUT (tests/data/chess960_perft.txt): the 960 start positions (numbered 0 .. 959
        in the standard numbering) with their leaf counts at depths 1 .. 4, then N positions
        (240 by default) from random Chess960 games -- castling rights partly lost, rooks and
        kings moved -- at depths 1 .. 5. The counts are Stockfish's ("go perft N" with
        UCI_Chess960 true: the leaves at depth N). The random games need python-chess
        (PYTHONPATH may point at it).

    tools/chess960_perft.py check QUENOX TABLE [--depth D]
        Runs the engine's console perft on every row of TABLE up to depth D (default: every
        depth of the row) and compares its leaf counts (the difference of the path counts of
        depths N and N - 1) with the table. Prints each mismatch and a summary; exit status 1
        on any mismatch.

    tools/chess960_perft.py epd OUT
        Writes the 960 start positions as an EPD (one X-FEN a line), the opening book of a
        Chess960 match.
"""

import argparse
import random
import subprocess
import sys

# The knights' places among the five squares left after the bishops and the queen.
KNIGHT_PLACES = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)]


def start_rank(n):
    """The back rank (files a..h, White's letters) of start position n, 0 <= n < 960."""
    rank = [None] * 8
    n, light = divmod(n, 4)
    rank[2 * light + 1] = 'B'
    n, dark = divmod(n, 4)
    rank[2 * dark] = 'B'
    n, queen = divmod(n, 6)
    free = [f for f in range(8) if rank[f] is None]
    rank[free[queen]] = 'Q'
    free = [f for f in range(8) if rank[f] is None]
    for i in KNIGHT_PLACES[n]:
        rank[free[i]] = 'N'
    free = [f for f in range(8) if rank[f] is None]
    for f, piece in zip(free, 'RKR'):
        rank[f] = piece
    return ''.join(rank)


def start_fen(n, shredder=True):
    rank = start_rank(n)
    if shredder:
        files = [chr(ord('a') + f) for f in range(8) if rank[f] == 'R']
        castling = files[1].upper() + files[0].upper() + files[1] + files[0]
    else:
        castling = 'KQkq'
    return f"{rank.lower()}/pppppppp/8/8/8/8/PPPPPPPP/{rank} w {castling} - 0 1"


assert start_rank(518) == 'RNBQKBNR' and start_rank(0) == 'BBQNNRKR'


class Engine:
    def __init__(self, command):
        self.p = subprocess.Popen([command], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True, bufsize=1)

    def send(self, line):
        self.p.stdin.write(line + '\n')
        self.p.stdin.flush()

    def read_until(self, start):
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError('the engine ended')
            if line.startswith(start):
                return line.strip()

    def close(self):
        try:
            self.send('quit')
        except BrokenPipeError:
            pass
        self.p.wait(timeout=10)


def stockfish_leaves(sf, fen, depth):
    sf.send('position fen ' + fen)
    sf.send(f'go perft {depth}')
    return int(sf.read_until('Nodes searched:').split(':')[1])


def random_game_positions(count, rng):
    import chess  # python-chess, for the random games only
    out = []
    while len(out) < count:
        board = chess.Board.from_chess960_pos(rng.randrange(960))
        board.chess960 = True
        for _ in range(rng.randrange(4, 40)):
            moves = list(board.legal_moves)
            if not moves:
                break
            # favour king and rook moves and castling, so that rights go one by one
            weighted = [m for m in moves if board.piece_type_at(m.from_square) in
                        (chess.KING, chess.ROOK)]
            pool = weighted if weighted and rng.random() < 0.35 else moves
            board.push(rng.choice(pool))
        if board.is_game_over() or board.is_check():
            continue
        rights = bin(board.castling_rights).count('1')
        # most of the positions keep some rights and have lost some
        if (rights == 0 or rights == 4) and rng.random() < 0.8:
            continue
        fen = board.shredder_fen() if len(out) % 2 else board.fen()
        out.append(fen)
    return out


def make_table(args):
    rng = random.Random(args.seed)
    sf = Engine(args.stockfish)
    sf.send('uci')
    sf.read_until('uciok')
    sf.send('setoption name UCI_Chess960 value true')
    rows = []
    for n in range(960):
        fen = start_fen(n)
        rows.append(('start', str(n), fen, [stockfish_leaves(sf, fen, d) for d in range(1, 5)]))
    for i, fen in enumerate(random_game_positions(args.games, rng)):
        rows.append(('game', str(i), fen, [stockfish_leaves(sf, fen, d) for d in range(1, 6)]))
    sf.close()
    with open(args.out, 'w') as f:
        f.write('# SPDX-License-Identifier: GPL-3.0-or-later\n')
        f.write('# Chess960 perft reference: kind, number, FEN, leaf counts at depths 1, 2, ...\n')
        f.write('# Generated by tools/chess960_perft.py table (the counts are Stockfish\'s).\n')
        for kind, n, fen, counts in rows:
            f.write(f"{kind} {n} | {fen} | {' '.join(map(str, counts))}\n")


def read_table(path):
    rows = []
    for line in open(path):
        if line.startswith('#') or not line.strip():
            continue
        head, fen, counts = (part.strip() for part in line.split('|'))
        rows.append((head, fen, [int(c) for c in counts.split()]))
    return rows


def check_table(args):
    q = Engine(args.quenox)
    q.send('setoption name UCI_Chess960 value true')
    bad = checked = 0
    for head, fen, counts in read_table(args.table):
        depth = min(len(counts), args.depth or len(counts))
        q.send('position fen ' + fen)
        paths = [0]
        for d in range(1, depth + 1):
            q.send(f'perft {d}')
            paths.append(int(q.read_until('Nodes:').split()[1]))
        leaves = [paths[d] - paths[d - 1] for d in range(1, depth + 1)]
        checked += 1
        if leaves != counts[:depth]:
            bad += 1
            print(f'MISMATCH {head}: {fen}: {leaves} != {counts[:depth]}')
    q.close()
    print(f'{checked} positions checked, {bad} mismatches')
    return 1 if bad else 0


def write_epd(args):
    with open(args.out, 'w') as f:
        for n in range(960):
            f.write(start_fen(n, shredder=False).rsplit(' ', 2)[0] + '\n')


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest='command', required=True)
    t = sub.add_parser('table')
    t.add_argument('stockfish')
    t.add_argument('out')
    t.add_argument('--games', type=int, default=240)
    t.add_argument('--seed', type=int, default=960)
    c = sub.add_parser('check')
    c.add_argument('quenox')
    c.add_argument('table')
    c.add_argument('--depth', type=int, default=0)
    e = sub.add_parser('epd')
    e.add_argument('out')
    args = parser.parse_args()
    if args.command == 'table':
        make_table(args)
        return 0
    if args.command == 'check':
        return check_table(args)
    write_epd(args)
    return 0


if __name__ == '__main__':
    sys.exit(main())
