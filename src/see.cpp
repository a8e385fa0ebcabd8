// see.cpp -- static exchange evaluation: the table-driven quicksee that the move ordering
// and the hanging-material measure use, and the board-walking see.
//
// Writes quicksee_tab (once, at start-up) and its own attacker lists.

#include <array>

#include "quenox.h"

// Attack sets are attack bytes: count in bits 0-2, kind bits 8 pawn, 16 minor, 32 rook,
// 64 queen, 128 king. The two tables below use an attack set up cheapest attacker first.

static constexpr std::array<uint8, 256> make_smallest_attacker() {
    std::array<uint8, 256> t{};
    for (int b = 0; b < 256; b++)
        t[b] = (b & 8) ? 1 : (b & 16) ? 3 : (b & 32) ? 5 : (b & 64) ? 10 : (b & 128) ? 100 : 10;
    return t;
}

static constexpr std::array<uint8, 256> make_smallest_removed() {
    std::array<uint8, 256> t{};
    for (int b = 0; b < 256; b++) {
        int kinds = 0, low = 0;
        for (int bit = 8; bit <= 128; bit <<= 1)
            if (b & bit) {
                kinds++;
                if (!low) low = bit;
            }
        int count = b & 7;
        // Another attacker may share the kind of the one used while the count still covers
        // every kind; otherwise the cheapest kind is gone with it.
        t[b] = static_cast<uint8>(count - 1 >= kinds ? b - 1 : b - 1 - low);
    }
    return t;
}

constexpr std::array<uint8, 256> smallest_attacker = make_smallest_attacker();
constexpr std::array<uint8, 256> smallest_removed = make_smallest_removed();
static_assert(smallest_removed[0x1A] == 0x11 && smallest_removed[0x1B] == 0x1A &&
                  smallest_removed[0xFF] == 0xFE,
              "the cheapest attacker is used first");

// The gain of the colour with attack set atks that may capture a piece worth v which the
// other colour covers with defs; a capture that does not pay is not made.
int quickswap(int atks, int defs, int v) {
    if ((atks & 7) == 0) return 0;
    if ((defs & 7) == 0) return v;
    int r = v - quickswap(defs, smallest_removed[atks], smallest_attacker[atks]);
    return r > 0 ? r : 0;
}

int init_quicksee() {
    for (int t = PAWN; t <= KING; t++)
        for (int j = 0; j < 65536; j++)
            quicksee_tab[t - 1][j] = static_cast<int8>(quickswap(j / 256, j % 256, see_value[t]));
    return 0;
}
