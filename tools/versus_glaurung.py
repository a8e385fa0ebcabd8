#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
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
import pathlib
import re
import statistics
import subprocess
import sys


def benchmark_positions():
    """The ten position texts of the engine's benchmark, read from its own table in
    src/test.cpp so that glaurung searches exactly what the benchmark program searches."""
    source = pathlib.Path(__file__).resolve().parent.parent / "src" / "test.cpp"
    text = source.read_text()
    table = text[text.index("test_fen[num_tests] = {"):]
    table = table[:table.index("};")]
    positions = re.findall(r'"([^"]+)"', table)
    assert len(positions) == 10, f"expected ten benchmark positions in {source}"
    return positions


POSITIONS = benchmark_positions()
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
