#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The parallel search's time to depth: runs `quenox_bench --threads N --depth D` for every
thread count and every benchmark program given, round after round, and prints the medians.

Usage: time_to_depth.py [--rounds R] [--depth D] [--hash MB] [--threads 1,2,4,8]
                        bench-binary [bench-binary ...]

Each round runs every program at every thread count once, in an order that rotates from
round to round (so that no count always runs first, or always after the heaviest), which
spreads the load of a shared machine over all of them alike. Each run searches the ten
benchmark positions to depth D, each from an empty table, and reports each position's
milliseconds and nodes. Prints every run, then per program and thread count the median
total time, its range, the speed-up over the same program's one-thread median (when one
thread is among the counts), the median nodes, and the median time of each position.
"""
import argparse
import re
import statistics
import subprocess
import sys

ROW = re.compile(r"^(\d+)\s+(\d+)\s+(\d+)\s+(\d+)$")


def run(binary, threads, depth, hash_mb):
    """One run: ([ms of each position], total ms, total nodes)."""
    command = [binary, "--threads", str(threads), "--depth", str(depth)]
    if hash_mb:
        command += ["--hash", str(hash_mb)]
    out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    ms = []
    for line in out.splitlines():
        m = ROW.match(line.strip())
        if m:
            ms.append(int(m.group(3)))
    total = int(re.search(r"^Time \(ms\): (\d+)$", out, re.M).group(1))
    nodes = int(re.search(r"^Nodes: (\d+)$", out, re.M).group(1))
    if len(ms) != 10:
        sys.exit(f"{binary}: expected ten positions, read {len(ms)}")
    return ms, total, nodes


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--depth", type=int, default=10)
    parser.add_argument("--hash", type=int, default=64, help="MB of table (default 64)")
    parser.add_argument("--threads", default="1,2,4,8")
    parser.add_argument("binaries", nargs="+")
    args = parser.parse_args()
    counts = [int(t) for t in args.threads.split(",")]
    jobs = [(b, t) for b in args.binaries for t in counts]
    results = {job: [] for job in jobs}
    for r in range(args.rounds):
        shift = r % len(jobs)
        for binary, threads in jobs[shift:] + jobs[:shift]:
            ms, total, nodes = run(binary, threads, args.depth, args.hash)
            results[(binary, threads)].append((ms, total, nodes))
            print(f"round {r + 1} {binary} threads {threads}: {total} ms, {nodes} nodes", flush=True)
    print(f"\ndepth {args.depth}, {args.hash} MB, medians of {args.rounds} rounds")
    print(f"{'program':<28} {'threads':>7} {'ms':>7} {'range':>13} {'speed-up':>8} {'nodes':>11}"
          "   per position (ms)")
    for binary in args.binaries:
        base = None
        for threads in counts:
            runs = results[(binary, threads)]
            totals = [t for _, t, _ in runs]
            median = statistics.median(totals)
            if threads == 1:
                base = median
            speedup = f"{base / median:.2f}" if base else "-"
            nodes = statistics.median(n for _, _, n in runs)
            per = [statistics.median(ms[k] for ms, _, _ in runs) for k in range(10)]
            span = f"{min(totals)}-{max(totals)}"
            print(f"{binary[-28:]:<28} {threads:>7} {median:>7.0f} {span:>13} {speedup:>8} "
                  f"{nodes:>11.0f}   " + " ".join(f"{p:.0f}" for p in per))


if __name__ == "__main__":
    main()
