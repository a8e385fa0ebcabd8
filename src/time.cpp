// SPDX-License-Identifier: GPL-3.0-or-later
// time.cpp -- the engine's clock and the time budget of one "go".
//
// Writes time_left (alloc_time).

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "quenox.h"

// A monotonic millisecond clock counted from start-up, held in 32 bits (the rule for its
// readings is clock_span's, quenox.h). It starts at CLOCK_START rather than 0 so that the
// first periodic check after start-up finds more than the progress interval passed since
// the pacing's start-up reading of 0, and prints its line, as every check after a long
// enough silence does.
// NOTE: a test that checks the budget, the deadline or the pacing of the progress line sets
// clock_override to a clock it advances itself, instead of waiting seconds for the real one.
// The search reads the clock once per 8,192 nodes, so the extra test costs nothing there.
ClockTime (*clock_override)() = nullptr;

ClockTime gtime() {
    if (clock_override) return clock_override();
    static const auto epoch = std::chrono::steady_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - epoch).count();
    return static_cast<ClockTime>(ms) + CLOCK_START;  // cut to 32 bits: the clock wraps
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

// The increment rule. The plain shares leave a clock with an increment far from spent:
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

// The shares of the clock. With "movestogo" a move gets four fifths of an even share of the
// moves to the time control: the fifth held back is the reserve for the moves that take longer
// than their budget (a search only looks at the clock every 8,192 nodes) and for the last
// moves before the control.
constexpr int TO_GO_SHARE_NUMERATOR = 8, TO_GO_SHARE_DENOMINATOR = 10;
// Without it the engine cannot know how many moves the clock must last, and takes the
// game's progress as the guide: a fortieth of the clock for each of the first 40 plies made
// since set-up, then ever larger shares, since a game that has gone on longer has fewer moves
// left to play with what remains.
struct ClockShare {
    int from_gameply;  // from this ply on ...
    int divisor;       // ... a move gets time_left / divisor
};
constexpr ClockShare clock_shares[] = { { 80, 18 }, { 60, 23 }, { 40, 28 }, { 0, 40 } };
static_assert(clock_shares[3].from_gameply == 0, "every game ply has a share");
// A pondering search starts on the opponent's time, and its budget counts from then, so less
// of it is left after "ponderhit": it takes a percent of what the budget leaves besides.
constexpr int PONDER_EXTRA_DIVISOR = 100;

// The divisor of the share of the clock without "movestogo" at this game ply.
static int clock_share_divisor(int gameply) {
    for (const ClockShare &c : clock_shares)
        if (gameply >= c.from_gameply) return c.divisor;
    return clock_shares[3].divisor;  // a negative ply cannot occur: gameply counts up from 0
}

// Budgets one "go": a share of time_left (four fifths of an even share over moves_to_go
// when given, otherwise a share by how far the game has gone), plus the increment when "go"
// gave one, plus one percent of the rest when pondering, less the move overhead. Lowers
// time_left, prints the budget in console mode and returns it (contract in quenox.h).
// NOTE: a front end may send any clock, so the sums run in 64 bits and time_left is kept
// within the 32-bit range; a spent budget stops the search at its first clock check.
int64_t alloc_time(int flags, int increment, ClockTime now) {
    int64_t left = time_left, budget;
    if (moves_to_go != 0)
        budget = left / moves_to_go * TO_GO_SHARE_NUMERATOR / TO_GO_SHARE_DENOMINATOR;
    else
        budget = left / clock_share_divisor(board.gameply);
    if (increment > 0) {
        budget += static_cast<int64_t>(increment) * INCREMENT_PERCENT / 100;
        if (budget > left / CLOCK_CAP_DIVISOR) budget = left / CLOCK_CAP_DIVISOR;
    }
    left -= budget;
    if (flags & SEARCH_PONDER) {
        int64_t extra = left / PONDER_EXTRA_DIVISOR;
        budget += extra;
        left -= extra;
    }
    if (left > INT32_MAX) left = INT32_MAX;
    if (left < INT32_MIN) left = INT32_MIN;
    time_left = static_cast<int>(left);
    // The delay between the engine and the clock is spent on every move; a budget it
    // swallows still lets the search reach its first clock check and answer.
    if (play_options.move_overhead > 0) {
        budget -= play_options.move_overhead;
        if (budget < 0) budget = 0;
    }

    if (game_flags & UCI_MODE) return budget;
    char used[32], rest[32];
    format_seconds(used, sizeof used, budget);
    format_seconds(rest, sizeof rest, left);
    // the reading at which the budget runs out, on the wrapping clock
    std::printf("cur_time: %u    stop_time: %u \n", now, now + static_cast<uint32>(budget));
    std::printf("Using %s  secs out of %s time left\n", used, rest);
    return budget;
}
