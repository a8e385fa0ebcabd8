#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fits the win, draw and loss model of UCI_ShowWDL to the engine's own games and draws the
fit. Reads samples.csv (tools/wdl_samples.py writes it from the games' PGN): per score
(centipawns, the side to move's, rounded to 10) and material (pawns on the board, kings
aside), the games that side went on to win, draw and lose. The model, with x = m / 80:

    win  = 1 / (1 + exp((a(x) - s) / b(x)))
    loss = 1 / (1 + exp((a(x) + s) / b(x)))      draw = 1 - win - loss
    a(x) = a0 + a1 x + a2 x^2,  b(x) = b0 + b1 x + b2 x^2

is fitted by the greatest likelihood (Nelder and Mead's simplex, plain Python), and printed
as the constants io.cpp holds; fit.svg shows the observed shares against the model's in
three bands of material.

    python3 doc/wdl/fit.py [samples.csv] [fit.svg]"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIT_RANGE = 1000  # scores beyond +-1000 cp decide little and are left out of the fit


def read_samples(path):
    rows, games = [], 0
    with open(path) as f:
        for line in f:
            if line.startswith("# games"):
                games = int(line.split()[2])
            if not line[0].isdigit() and line[0] != "-":
                continue
            s, m, w, d, l = (int(v) for v in line.split(","))
            rows.append((s, m, w, d, l))
    return rows, games


def params_ab(p, m):
    x = m / 80.0
    a = p[0] + p[1] * x + p[2] * x * x
    b = p[3] + p[4] * x + p[5] * x * x
    return a, b


def chances(p, s, m):
    a, b = params_ab(p, m)
    if b < 1:
        return None
    win = 1.0 / (1.0 + math.exp(max(-700.0, min(700.0, (a - s) / b))))
    loss = 1.0 / (1.0 + math.exp(max(-700.0, min(700.0, (a + s) / b))))
    return win, max(1e-12, 1.0 - win - loss), loss


def neg_log_likelihood(p, rows):
    total = 0.0
    for s, m, w, d, l in rows:
        c = chances(p, s, m)
        if c is None or c[1] <= 1e-12 and d:
            return 1e300
        total -= w * math.log(max(c[0], 1e-12)) + d * math.log(c[1]) + l * math.log(max(c[2], 1e-12))
    return total


def nelder_mead(f, start, steps, iterations=4000, tolerance=1e-7):
    n = len(start)
    simplex = [list(start)]
    for i in range(n):
        v = list(start)
        v[i] += steps[i]
        simplex.append(v)
    values = [f(v) for v in simplex]
    for _ in range(iterations):
        order = sorted(range(n + 1), key=lambda k: values[k])
        simplex = [simplex[k] for k in order]
        values = [values[k] for k in order]
        if abs(values[-1] - values[0]) <= tolerance * (abs(values[0]) + 1e-9):
            break
        centre = [sum(v[i] for v in simplex[:-1]) / n for i in range(n)]
        worst = simplex[-1]
        reflected = [centre[i] + (centre[i] - worst[i]) for i in range(n)]
        fr = f(reflected)
        if fr < values[0]:
            expanded = [centre[i] + 2 * (centre[i] - worst[i]) for i in range(n)]
            fe = f(expanded)
            simplex[-1], values[-1] = (expanded, fe) if fe < fr else (reflected, fr)
        elif fr < values[-2]:
            simplex[-1], values[-1] = reflected, fr
        else:
            contracted = [centre[i] + 0.5 * (worst[i] - centre[i]) for i in range(n)]
            fc = f(contracted)
            if fc < values[-1]:
                simplex[-1], values[-1] = contracted, fc
            else:
                best = simplex[0]
                simplex = [best] + [[best[i] + 0.5 * (v[i] - best[i]) for i in range(n)] for v in simplex[1:]]
                values = [values[0]] + [f(v) for v in simplex[1:]]
    k = min(range(n + 1), key=lambda j: values[j])
    return simplex[k], values[k]


BANDS = [(0, 24, "material 0 to 24 pawns"), (25, 54, "25 to 54 pawns"), (55, 200, "55 pawns and more")]
COLOURS = {"win": "#2b8a3e", "draw": "#868e96", "loss": "#c92a2a"}


def svg(p, rows, games, path):
    width, height, pad = 300, 220, 40
    parts = ["<!-- SPDX-License-Identifier: GPL-3.0-or-later -->"]
    total_w = len(BANDS) * (width + pad) + pad
    parts.append('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" font-size="11">'
                 % (total_w, height + 2 * pad + 20))
    parts.append('<rect width="100%" height="100%" fill="white"/>')
    parts.append('<text x="%d" y="18" font-size="13">Quenox: the share of games won, drawn and lost after a score'
                 ' (dots: %d self-play games; lines: the model)</text>' % (pad, games))
    for k, (lo, hi, label) in enumerate(BANDS):
        ox, oy = pad + k * (width + pad), pad + 10

        def X(s):
            return ox + (s + FIT_RANGE) / (2.0 * FIT_RANGE) * width

        def Y(v):
            return oy + height - v * height

        parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" stroke="#333"/>' % (ox, oy, width, height))
        parts.append('<text x="%d" y="%d">%s</text>' % (ox, oy - 4, label))
        for s in range(-FIT_RANGE, FIT_RANGE + 1, 500):
            parts.append('<text x="%.1f" y="%d" text-anchor="middle">%d</text>' % (X(s), oy + height + 14, s))
        for v in (0, 0.5, 1):
            parts.append('<text x="%d" y="%.1f" text-anchor="end">%.1f</text>' % (ox - 3, Y(v) + 4, v))
        # observed: 50 cp bins
        bins, mats = {}, []
        for s, m, w, d, l in rows:
            if lo <= m <= hi and abs(s) <= FIT_RANGE:
                b = bins.setdefault(int(math.floor(s / 50.0)) * 50 + 25, [0, 0, 0])
                b[0] += w
                b[1] += d
                b[2] += l
                mats.extend([m] * (w + d + l) if w + d + l < 50 else [m] * 50)
        for centre, (w, d, l) in sorted(bins.items()):
            n = w + d + l
            if n < 30:
                continue
            for name, v in (("win", w), ("draw", d), ("loss", l)):
                parts.append('<circle cx="%.1f" cy="%.1f" r="2" fill="%s"/>' % (X(centre), Y(v / float(n)), COLOURS[name]))
        mean_m = sum(mats) / float(len(mats)) if mats else (lo + min(hi, 84)) / 2.0
        for idx, name in enumerate(("win", "draw", "loss")):
            pts = []
            for s in range(-FIT_RANGE, FIT_RANGE + 1, 20):
                c = chances(p, s, mean_m)
                pts.append("%.1f,%.1f" % (X(s), Y(c[idx])))
            parts.append('<polyline fill="none" stroke="%s" stroke-width="1.5" points="%s"/>' % (COLOURS[name], " ".join(pts)))
        parts.append('<text x="%d" y="%d">score (cp), model at %.0f pawns</text>' % (ox + 60, oy + height + 28, mean_m))
    lx = pad
    for i, name in enumerate(("win", "draw", "loss")):
        parts.append('<text x="%d" y="%d" fill="%s">%s</text>' % (lx + 60 * i, height + 2 * pad + 14, COLOURS[name], name))
    parts.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(parts) + "\n")


def main():
    samples = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "samples.csv")
    plot = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "fit.svg")
    rows, games = read_samples(samples)
    fit_rows = [r for r in rows if abs(r[0]) <= FIT_RANGE]
    positions = sum(w + d + l for _, _, w, d, l in fit_rows)
    start = [150.0, 0.0, 0.0, 80.0, 0.0, 0.0]
    p, nll = nelder_mead(lambda q: neg_log_likelihood(q, fit_rows), start, [40, 40, 40, 20, 20, 20])
    while True:  # restarts until the simplex finds nothing better
        q, v = nelder_mead(lambda q: neg_log_likelihood(q, fit_rows), p, [20, 20, 20, 10, 10, 10])
        if v >= nll - 1e-6:
            break
        p, nll = q, v
    print("games %d, positions %d, log-likelihood per position %.4f" % (games, positions, -nll / positions))
    print("constexpr double WIN_AT_0 = %.2f, WIN_AT_1 = %.2f, WIN_AT_2 = %.2f;" % (p[0], p[1], p[2]))
    print("constexpr double SPREAD_0 = %.2f, SPREAD_1 = %.2f, SPREAD_2 = %.2f;" % (p[3], p[4], p[5]))
    for m in (10, 40, 78):
        a, b = params_ab(p, m)
        print("  at %2d pawns: a win as likely as not at %+.0f cp, spread %.0f cp" % (m, a, b))
    svg(p, rows, games, plot)


if __name__ == "__main__":
    main()
