// SPDX-License-Identifier: GPL-3.0-or-later
// time.cpp -- the engine's clock and the time budget of one "go".
//
// Writes stop_time and time_left (alloc_time).

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "quenox.h"

// A monotonic millisecond clock counted from start-up plus a fixed offset, held in 32 bits:
// only differences and comparisons steer the engine, it cannot wrap within 49 days of
// running, and it never reads 0, so the first progress check after start-up always fires.
// NOTE: a test that checks the budget, the deadline or the pacing of the progress line sets
// clock_override to a clock it advances itself, instead of waiting seconds for the real one.
// The search reads the clock once per 8,192 nodes, so the extra test costs nothing there.
int (*clock_override)() = nullptr;

int gtime() {
    if (clock_override) return clock_override();
    static const auto epoch = std::chrono::steady_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - epoch).count();
    return static_cast<int>(static_cast<uint32>(ms + 1000000));
}

// Milliseconds as seconds with three decimals ("1.500"). A spent clock or a negative
// "movestogo" gives negative figures, which keep one leading sign ("-0.005"): the quotient
// and the remainder each carrying a sign would read "0.-05".
static void format_seconds(char *text, size_t size, int64_t ms) {
    const char *sign = ms < 0 ? "-" : "";
    const uint64_t mag = ms < 0 ? 0 - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
    std::snprintf(text, size, "%s%llu.%03llu", sign, static_cast<unsigned long long>(mag / 1000),
                  static_cast<unsigned long long>(mag % 1000));
}

// The clock value ms milliseconds after start, kept within the 32-bit clock: a negative span
// gives a time already passed (0 at the lowest), a span past the clock's end its last value.
unsigned stop_time_after(int start, int64_t ms) {
    int64_t t = static_cast<int64_t>(static_cast<uint32>(start)) + ms;
    if (t < 0) t = 0;
    if (t > UINT32_MAX) t = UINT32_MAX;
    return static_cast<unsigned>(t);
}

// Budgets one "go": a share of time_left (four fifths of an even share over moves_to_go
// when given, otherwise a share by how far the game has gone), plus one percent of the rest
// when pondering. Sets stop_time, lowers time_left and prints the budget in console mode.
// NOTE: a front end may send any clock, so the sums run in 64 bits: time_left is kept
// within the 32-bit range and stop_time within the clock's, never wrapping past the current
// clock (a spent budget stops the search at its first clock check).
int alloc_time() {
    int64_t left = time_left, budget;
    if (moves_to_go != 0) {
        budget = left / moves_to_go * 8 / 10;
    } else {
        int g = board.gameply;
        budget = left / (g < 40 ? 40 : g < 60 ? 28 : g < 80 ? 23 : 18);
    }
    left -= budget;
    if (search_flags & SEARCH_PONDER) {
        int64_t extra = left / 100;
        budget += extra;
        left -= extra;
    }
    if (left > INT32_MAX) left = INT32_MAX;
    if (left < INT32_MIN) left = INT32_MIN;
    time_left = static_cast<int>(left);

    int cur_time = gtime();
    stop_time = stop_time_after(cur_time, budget);

    if (game_flags & UCI_MODE) return 0;
    char used[32], rest[32];
    format_seconds(used, sizeof used, budget);
    format_seconds(rest, sizeof rest, left);
    std::printf("cur_time: %u    stop_time: %u \n", static_cast<uint32>(cur_time), stop_time);
    std::printf("Using %s  secs out of %s time left\n", used, rest);
    return 0;
}
