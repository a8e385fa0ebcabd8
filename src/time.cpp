// SPDX-License-Identifier: GPL-3.0-or-later
// time.cpp -- the engine's clock and the time budget of one "go".
//
// Writes time_left (alloc_time).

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

// The increment rule. The specified shares leave a clock with an increment far from spent:
// at 2 s + 1 s a move, 1/40 of the clock is 50 ms against the second that every move brings,
// so the engine moved at once and ended its games with most of its time. With an increment
// for the side to move the budget gains that increment, all of it: what a move spends of it
// comes back after the move. It is never more than half the clock, so a run of moves that
// each come a little late cannot spend a low clock: the clock settles near twice the
// increment instead.
// Measured with the soak against the build without increments, on the same openings: at
// 8 s + 0.08 s (100 games) the whole increment used 94.2 % of the clock and scored 59.0 %,
// three quarters of it capped at the whole clock 89.1 % and 50.5 %; at 2 s + 1 s (20 games)
// 96.8 % against 92.7 %. Neither lost on time or answered more than 25 ms past its budget.
constexpr int INCREMENT_PERCENT = 100;  // of the increment added to the budget
constexpr int CLOCK_CAP_DIVISOR = 2;    // a budget with an increment is at most this share

// Budgets one "go": a share of time_left (four fifths of an even share over moves_to_go
// when given, otherwise a share by how far the game has gone), plus the increment when "go"
// gave one, plus one percent of the rest when pondering, less the move overhead. Lowers
// time_left, prints the budget in console mode and returns it (contract in quenox.h).
// NOTE: a front end may send any clock, so the sums run in 64 bits: time_left is kept
// within the 32-bit range and the stop time within the clock's, never wrapping past the
// current clock (a spent budget stops the search at its first clock check).
int64_t alloc_time(int flags, int increment, int now) {
    int64_t left = time_left, budget;
    if (moves_to_go != 0) {
        budget = left / moves_to_go * 8 / 10;
    } else {
        int g = board.gameply;
        budget = left / (g < 40 ? 40 : g < 60 ? 28 : g < 80 ? 23 : 18);
    }
    if (increment > 0) {
        budget += static_cast<int64_t>(increment) * INCREMENT_PERCENT / 100;
        if (budget > left / CLOCK_CAP_DIVISOR) budget = left / CLOCK_CAP_DIVISOR;
    }
    left -= budget;
    if (flags & SEARCH_PONDER) {
        int64_t extra = left / 100;
        budget += extra;
        left -= extra;
    }
    if (left > INT32_MAX) left = INT32_MAX;
    if (left < INT32_MIN) left = INT32_MIN;
    time_left = static_cast<int>(left);
    // The delay between the engine and the clock is spent on every move; a budget it
    // swallows still lets the search reach its first clock check and answer.
    if (move_overhead > 0) {
        budget -= move_overhead;
        if (budget < 0) budget = 0;
    }

    if (game_flags & UCI_MODE) return budget;
    char used[32], rest[32];
    format_seconds(used, sizeof used, budget);
    format_seconds(rest, sizeof rest, left);
    std::printf("cur_time: %u    stop_time: %u \n", static_cast<uint32>(now),
                stop_time_after(now, budget));
    std::printf("Using %s  secs out of %s time left\n", used, rest);
    return budget;
}
