#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays games between two UCI engines through python-chess, the client library that scripts
and bots use, keeping each side's clock as such a client does: the time a reply takes, measured
from the "go" to the "bestmove" by the client, comes off the mover's clock, the increment goes
on, and a clock below zero loses the game on time. Counts what a client sees go wrong: time
losses, illegal moves, engine errors and crashes, and replies without a ponder move.

python-chess must be importable (PYTHONPATH). Example:

    PYTHONPATH=path/to/python-chess tools/client_games.py --engine build/quenox \
        --opponent /usr/games/stockfish --opponent-option UCI_LimitStrength=true \
        --opponent-option UCI_Elo=1500 --games 400 --base 1 --inc 0.01 --jobs 6

With --chess960 each pair of games starts from a random Chess960 start position (the board
a chess960 one, so that python-chess sets UCI_Chess960 and writes castling as the king taking
its rook).
"""
import argparse
import concurrent.futures
import random
import sys
import time

import chess
import chess.engine


def parse_options(pairs):
    options = {}
    for pair in pairs:
        name, _, value = pair.partition("=")
        options[name] = value
    return options


def random_opening(rng, plies, chess960=False):
    """A position a few random legal plies from the start (with chess960, from one of the 960
    start positions, drawn), not yet decided."""
    while True:
        board = chess.Board.from_chess960_pos(rng.randrange(960)) if chess960 else chess.Board()
        for _ in range(plies):
            moves = list(board.legal_moves)
            if not moves:
                break
            board.push(rng.choice(moves))
        if not board.is_game_over():
            return board


def play_game(args, index):
    """One game; index is even for Quenox with White. Returns the game's record."""
    rng = random.Random(args.seed * 100003 + index // 2)
    opening = random_opening(rng, args.opening_plies, args.chess960)
    ours_white = index % 2 == 0
    record = {"result": "*", "why": "", "time_loss": None, "illegal": 0, "errors": 0,
              "replies": 0, "no_ponder": 0, "plies": 0, "late_ms": 0.0}
    engines = {}
    try:
        engines["ours"] = chess.engine.SimpleEngine.popen_uci(args.engine)
        engines["theirs"] = chess.engine.SimpleEngine.popen_uci(args.opponent)
        engines["ours"].configure(parse_options(args.option))
        engines["theirs"].configure(parse_options(args.opponent_option))
        board = opening.copy()
        clock = {chess.WHITE: args.base, chess.BLACK: args.base}
        while not board.is_game_over(claim_draw=True) and board.ply() < args.max_plies:
            mover = "ours" if (board.turn == chess.WHITE) == ours_white else "theirs"
            limit = chess.engine.Limit(white_clock=clock[chess.WHITE], black_clock=clock[chess.BLACK],
                                       white_inc=args.inc, black_inc=args.inc)
            start = time.monotonic()
            try:
                result = engines[mover].play(board, limit, game=index)
            except chess.engine.EngineError as error:
                record["result"] = "0-1" if (mover == "ours") == ours_white else "1-0"
                record["why"] = f"{mover} engine error: {error}"
                if mover == "ours":
                    record["errors"] += 1
                break
            spent = time.monotonic() - start
            clock[board.turn] -= spent
            if clock[board.turn] < 0:
                record["result"] = "0-1" if board.turn == chess.WHITE else "1-0"
                record["why"] = f"{mover} lost on time by {-clock[board.turn] * 1000:.0f} ms"
                record["time_loss"] = mover
                break
            clock[board.turn] += args.inc
            if mover == "ours":
                record["replies"] += 1
                if result.ponder is None:
                    record["no_ponder"] += 1
            if result.move is None or result.move not in board.legal_moves:
                record["illegal"] += mover == "ours"
                record["why"] = f"{mover} played an illegal move {result.move}"
                record["result"] = "0-1" if (mover == "ours") == ours_white else "1-0"
                break
            board.push(result.move)
        else:
            record["result"] = board.result(claim_draw=True) if board.is_game_over(claim_draw=True) else "1/2-1/2"
        record["plies"] = board.ply()
    except chess.engine.EngineTerminatedError as error:
        record["errors"] += 1
        record["why"] = f"engine terminated: {error}"
    finally:
        for engine in engines.values():
            try:
                engine.quit()
            except Exception:  # an engine that died is already gone
                pass
    record["ours_white"] = ours_white
    return record


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", required=True)
    parser.add_argument("--opponent", required=True)
    parser.add_argument("--option", action="append", default=[], help="NAME=VALUE for the engine")
    parser.add_argument("--opponent-option", action="append", default=[])
    parser.add_argument("--games", type=int, default=20)
    parser.add_argument("--base", type=float, default=1.0, help="seconds on each clock")
    parser.add_argument("--inc", type=float, default=0.01, help="seconds added after each move")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--opening-plies", type=int, default=6)
    parser.add_argument("--max-plies", type=int, default=400)
    parser.add_argument("--chess960", action="store_true",
                        help="Chess960 games: python-chess then sets UCI_Chess960 on both engines")
    args = parser.parse_args()

    score = {"ours": 0.0, "games": 0}
    totals = {"time_losses": 0, "their_time_losses": 0, "illegal": 0, "errors": 0, "replies": 0,
              "no_ponder": 0}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for record in pool.map(lambda i: play_game(args, i), range(args.games)):
            score["games"] += 1
            if record["result"] == "1/2-1/2":
                score["ours"] += 0.5
            elif record["result"] in ("1-0", "0-1"):
                score["ours"] += (record["result"] == "1-0") == record["ours_white"]
            totals["time_losses"] += record["time_loss"] == "ours"
            totals["their_time_losses"] += record["time_loss"] == "theirs"
            for key in ("illegal", "errors", "replies", "no_ponder"):
                totals[key] += record[key]
            if record["why"]:
                print(f"game {score['games']}: {record['result']} {record['why']}", flush=True)
    print(f"games {score['games']}  score {score['ours']:.1f}  "
          f"time losses {totals['time_losses']} (opponent {totals['their_time_losses']})  "
          f"illegal moves {totals['illegal']}  engine errors {totals['errors']}  "
          f"replies {totals['replies']}, without a ponder move {totals['no_ponder']}")
    return 1 if totals["time_losses"] or totals["illegal"] or totals["errors"] else 0


if __name__ == "__main__":
    sys.exit(main())
