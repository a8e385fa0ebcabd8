// SPDX-License-Identifier: GPL-3.0-or-later
// strength.cpp -- the strength levels (UCI_LimitStrength, UCI_Elo): how far a level looks, how
// many nodes it may search, and which of its best lines it plays.
//
// Writes nothing: every routine answers from its arguments and the position on the board. The
// search driver (think.cpp) binds a level's search by these figures and plays the line chosen.

#include <cstdint>

#include "quenox.h"

// A limited strength plays as a weaker player does: it looks less far ahead, so it overlooks
// more of the tactics, and among the moves it finds nearly as good as its best it does not
// always pick the best. It searches STRENGTH_LINES lines bounded by a node count and a depth
// that fall with the level, and plays the line whose score plus a draw between 0 and the
// level's spread is highest: a move more than the spread below its best is never played, so
// it blunders only what its short search misses. The draw comes from the position's key and
// the "Strength Seed" option, so that a level plays the same move in the same position and a
// game can be played again. (The time it spends is the caller's: "go" waits for the budget.)

// The search of a level is set by a point on an inner scale from MIN_STRENGTH_LEVEL to
// TOP_STRENGTH_LEVEL (the full strength): the node count halves every
// STRENGTH_LEVELS_PER_HALVING points below the top (falling linearly in between), the depth is
// one ply up to STRENGTH_ONE_PLY_LEVEL and one more for every STRENGTH_LEVELS_PER_PLY points
// above it (in fractions up to three plies, whole plies from there), and the spread is a
// centipawn for every STRENGTH_LEVELS_PER_CENTIPAWN points below the top.
constexpr int MIN_STRENGTH_LEVEL = 200;
constexpr int TOP_STRENGTH_LEVEL = 1940;
constexpr int STRENGTH_ONE_PLY_LEVEL = 1000;
constexpr int STRENGTH_THREE_PLY_LEVEL = 1160;
constexpr uint64_t STRENGTH_TOP_NODES = uint64_t{1} << 20;
constexpr int STRENGTH_LEVELS_PER_HALVING = 110;
constexpr int STRENGTH_LEVELS_PER_PLY = 80;
constexpr int STRENGTH_LEVELS_PER_CENTIPAWN = 5;

// UCI_Elo to the inner scale, measured (see README): each row a level of the ladder and the
// point of the inner scale that scores even against it at 10 s + 0.1 s a game; between rows
// linear. The rows below the ladder's lowest (1,350) come from games between the levels.
struct StrengthPoint {
    int elo, level;
};
constexpr StrengthPoint strength_tab[] = {
    { MIN_STRENGTH_ELO, 1022 }, { 1100, 1042 }, { 1200, 1067 }, { 1300, 1100 },
    { 1400, 1180 }, { 1600, 1352 }, { 1800, 1645 }, { FULL_STRENGTH_ELO, TOP_STRENGTH_LEVEL },
};
constexpr int STRENGTH_POINTS = sizeof strength_tab / sizeof strength_tab[0];
static_assert(strength_tab[0].elo == MIN_STRENGTH_ELO && strength_tab[STRENGTH_POINTS - 1].elo == FULL_STRENGTH_ELO &&
                  strength_tab[STRENGTH_POINTS - 1].level == TOP_STRENGTH_LEVEL,
              "the table spans UCI_Elo's range, and its top is the full strength");

// The point of the inner scale that plays at UCI_Elo elo (clamped into its range).
static int strength_level(int elo) {
    if (elo <= strength_tab[0].elo) return strength_tab[0].level;
    for (int i = 1; i < STRENGTH_POINTS; i++) {
        const StrengthPoint a = strength_tab[i - 1], b = strength_tab[i];
        if (elo <= b.elo) return a.level + (b.level - a.level) * (elo - a.elo) / (b.elo - a.elo);
    }
    return TOP_STRENGTH_LEVEL;
}

static int strength_deficit(int elo) {
    const int level = strength_level(elo);
    return TOP_STRENGTH_LEVEL - (level < MIN_STRENGTH_LEVEL ? MIN_STRENGTH_LEVEL : level);
}

uint64_t strength_nodes(int elo) {
    const int d = strength_deficit(elo);
    const int halvings = d / STRENGTH_LEVELS_PER_HALVING, rest = d % STRENGTH_LEVELS_PER_HALVING;
    const uint64_t n = halvings < 63 ? STRENGTH_TOP_NODES >> halvings : 0;
    const uint64_t count = n - n * static_cast<uint64_t>(rest) / (2 * STRENGTH_LEVELS_PER_HALVING);
    return count ? count : 1;  // a node limit of 0 would be none
}

// In sixteenths of a ply. Below STRENGTH_THREE_PLY_LEVEL the depth rises in fractions: a
// search then looks the whole plies deep or one more, one more with the chance the fraction
// says (strength_search_depth). Measured, a whole ply is the one large step at those levels
// (on the ladder two plies deep played about 190 points below three; in games between the
// levels one ply deep about 360 below two), and the levels differ little in anything else:
// one ply deep, even a wide spread only picks among the four lines' close first moves. From
// three plies on the node count soon binds too, and the depth is whole.
int strength_depth(int elo) {
    const int level = TOP_STRENGTH_LEVEL - strength_deficit(elo);
    int d;
    if (level <= STRENGTH_ONE_PLY_LEVEL) d = 16;
    else if (level < STRENGTH_THREE_PLY_LEVEL)
        d = 16 + 16 * (level - STRENGTH_ONE_PLY_LEVEL) / STRENGTH_LEVELS_PER_PLY;
    else d = 16 * (1 + (level - STRENGTH_ONE_PLY_LEVEL) / STRENGTH_LEVELS_PER_PLY);
    return d > 16 * MAX_SEARCH_DEPTH ? 16 * MAX_SEARCH_DEPTH : d;
}

int strength_spread(int elo) {
    return strength_deficit(elo) / STRENGTH_LEVELS_PER_CENTIPAWN;
}

// splitmix64: a well-mixed 64-bit value of x.
static uint64_t mix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The depth in plies a search at level elo of the position on the board looks: the whole
// plies of strength_depth, and one more when a draw from the position's key and the seed
// falls within its fraction.
int strength_search_depth(int elo, int seed) {
    const int d = strength_depth(elo);
    const uint64_t draw = mix64(board.hash ^ mix64(~static_cast<uint64_t>(seed)));
    return d / 16 + (static_cast<int>(draw & 15) < d % 16 ? 1 : 0);
}

int choose_weaker_line(const RootLine *lines, int count, int elo, int seed) {
    const int spread = strength_spread(elo);
    int chosen = 0;
    int64_t best = INT64_MIN;
    for (int r = 0; r < count; r++) {
        // a draw of its own for each line: one draw for all would shift every score alike and
        // always pick the best line, whatever the seed
        const uint64_t draw = mix64(board.hash ^ mix64(static_cast<uint64_t>(seed) * 64 + r));
        const int64_t v = lines[r].score + static_cast<int64_t>(draw % static_cast<uint64_t>(spread + 1));
        if (v > best) {
            best = v;
            chosen = r;
        }
    }
    return chosen;
}
