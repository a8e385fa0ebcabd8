#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What python-chess, the client library of scripts and bots, reads of the engine's reports
and options: Hash set to 1,024 (the library refuses a value above the declared maximum),
UCI_ShowWDL, and an analysis whose info dictionaries carry the depth, the selective depth,
the score (a bound on a failed window's line), the chances, the time, the nodes, the speed,
the table's use, the line, and from the first second on the current move. Prints one line
per failed check and exits with status 1 when there was one.

    PYTHONPATH=path/to/python-chess tools/client_reports.py build/quenox
"""
import sys

import chess
import chess.engine

WINDOWS_FAIL = "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1"
MIDDLEGAME = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what)


def main():
    engine = chess.engine.SimpleEngine.popen_uci(sys.argv[1])
    try:
        check(engine.options["Hash"].max == 65536, "Hash's maximum is %s" % engine.options["Hash"].max)
        check("UCI_ShowWDL" in engine.options, "no UCI_ShowWDL")
        engine.configure({"Hash": 1024, "UCI_ShowWDL": True})

        board = chess.Board(MIDDLEGAME)
        lines, current = [], []
        with engine.analysis(board, chess.engine.Limit(time=2.5), info=chess.engine.INFO_ALL) as analysis:
            for info in analysis:
                if "currmove" in info:
                    current.append(info)
                elif "pv" in info:
                    lines.append(info)
        check(len(lines) >= 3, "%d lines" % len(lines))
        for info in lines:
            for key in ("depth", "seldepth", "score", "wdl", "time", "nodes", "nps", "hashfull", "pv"):
                check(key in info, "no %s in %s" % (key, info))
            if "seldepth" in info and "depth" in info:
                check(info["seldepth"] >= info["depth"], "seldepth below the depth: %s" % info)
            if "wdl" in info:
                w = info["wdl"].relative
                check(w.wins + w.draws + w.losses == 1000, "wdl does not sum to 1000: %s" % info)
            if "hashfull" in info:
                check(0 <= info["hashfull"] <= 1000, "hashfull %s" % info["hashfull"])
        check(len(current) > 0, "no current move in 2.5 seconds")
        for info in current:
            check(info["currmove"] in board.legal_moves, "illegal current move %s" % info["currmove"])
            check(1 <= info.get("currmovenumber", 0) <= board.legal_moves.count(),
                  "currmovenumber %s" % info.get("currmovenumber"))

        bounds = []
        with engine.analysis(chess.Board(WINDOWS_FAIL), chess.engine.Limit(depth=8)) as analysis:
            for info in analysis:
                if "pv" in info:
                    bounds.append(bool(info.get("lowerbound") or info.get("upperbound")))
        check(any(bounds), "no bound on a failed window's line")
        check(bounds and not bounds[-1], "the last line is a bound")

        mate = engine.analyse(chess.Board("2k5/8/1K6/8/8/8/8/3R4 w - - 0 1"), chess.engine.Limit(depth=6))
        check(mate["score"].relative == chess.engine.Mate(2), "mate in two: %s" % mate.get("score"))
        w = mate["wdl"].relative if "wdl" in mate else None
        check(w is not None and (w.wins, w.draws, w.losses) == (1000, 0, 0), "mate's wdl %s" % w)
    finally:
        engine.quit()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
