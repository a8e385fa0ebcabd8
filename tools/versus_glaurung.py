#!/usr/bin/env python3
"""Speed of the benchmark program side by side with Debian's glaurung on the same ten
positions, alternating the two engines round by round.

Usage: versus_glaurung.py rounds bench-depth glaurung-depth bench-binary [bench-binary ...]

Each glaurung search runs in a fresh process with one thread and pondering off ("go depth N"
on each benchmark position); its speed is the sum of the final "nodes" over the sum of the
final "time". Each benchmark program reports its own overall nodes per second. Every round
runs glaurung and each program once, in an order that rotates from round to round; each
program's ratio is taken against the glaurung run of its own round. Prints every round and
the medians and ranges of the speeds and ratios.
"""
import statistics
import subprocess
import sys

POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqk1nr/pp4b1/2p1p1B1/3pP2p/3P4/8/PPP2PPP/RNBQK2R b KQkq - 0 8",
    "r1b1kb1r/1pqppppp/p4n2/1Bp5/3nP3/2N2N2/PPPP1PPP/R1BQR1K1 w kq - 0 7",
    "rnbqkb1r/ppp2p1p/3p1n2/8/4PpNP/8/PPPP2P1/RNBQKB1R w KQkq - 0 7",
    "r3k2r/2q1bppp/p1b1pn2/1p2P3/8/P1N2B2/1PP3PP/R1BQ1R1K b kq - 0 14",
    "1n1b1kr1/r4p1p/pp1q4/2pNN2Q/8/6P1/PPP2PBP/2KR4 w - - 0 19",
    "3rr1k1/pp2bppp/1qp1n1b1/3n4/2BP4/P4NNP/1P1B1PP1/2RQR1K1 w - - 0 19",
    "4rbk1/2pb1qpp/p2p1p2/3P4/n1NQNB2/RP1P1P1P/6P1/6K1 b - - 0 26",
    "2rr2k1/pp2Bnq1/4R1p1/5p1p/B2P1P2/2P5/P5P1/4Q1K1 w - - 0 33",
    "8/8/8/3K1P2/2p4p/k2p3P/3Br3/1R6 w - - 0 67",
]
GLAURUNG = "/usr/games/glaurung"


def glaurung_search(fen, depth):
    """Nodes and milliseconds of one fresh glaurung process searching fen to depth."""
    p = subprocess.Popen([GLAURUNG], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    p.stdin.write("uci\nsetoption name Threads value 1\nsetoption name Ponder value false\n"
                  f"isready\nposition fen {fen}\ngo depth {depth}\n")
    p.stdin.flush()
    nodes = ms = 0
    for line in p.stdout:
        words = line.split()
        if words and words[0] == "info":
            if "nodes" in words:
                nodes = int(words[words.index("nodes") + 1])
            if "time" in words:
                ms = int(words[words.index("time") + 1])
        elif words and words[0] == "bestmove":
            break
    p.stdin.write("quit\n")
    p.stdin.close()
    p.wait()
    return nodes, ms


def glaurung_speed(depth):
    total_nodes = total_ms = 0
    for fen in POSITIONS:
        n, t = glaurung_search(fen, depth)
        total_nodes += n
        total_ms += t
    return total_nodes * 1000 // max(total_ms, 1)


def bench_speed(binary, depth):
    out = subprocess.run([binary, str(depth)], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        if line.startswith("Nodes/second:"):
            return int(line.split()[1])
    raise RuntimeError("no Nodes/second line from " + binary)


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    rounds, bench_depth, glaurung_depth = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    binaries = sys.argv[4:]
    engines = ["glaurung"] + binaries
    speeds = {e: [] for e in engines}
    ratios = {b: [] for b in binaries}
    for r in range(rounds):
        order = engines[r % len(engines):] + engines[:r % len(engines)]
        got = {}
        for e in order:
            got[e] = glaurung_speed(glaurung_depth) if e == "glaurung" else bench_speed(e, bench_depth)
            speeds[e].append(got[e])
        for b in binaries:
            ratios[b].append(got[b] / got["glaurung"])
        print(f"round {r + 1}: " + ", ".join(f"{e} {got[e]}" for e in engines) + " | ratios " +
              ", ".join(f"{got[b] / got['glaurung']:.3f}" for b in binaries), flush=True)
    for e in engines:
        v = speeds[e]
        print(f"{e}: median {statistics.median(v):.0f} nps (range {min(v)} to {max(v)})")
    for b in binaries:
        v = ratios[b]
        print(f"{b} / glaurung: median {statistics.median(v):.3f} (range {min(v):.3f} to {max(v):.3f})")


if __name__ == "__main__":
    main()
