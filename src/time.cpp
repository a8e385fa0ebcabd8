// SPDX-License-Identifier: GPL-3.0-or-later
// time.cpp -- the engine's clock and the time budget of one "go".
//
// Writes no engine state: the budget is a function of the clock request that "go" hands it,
// and "go" keeps what the budget leaves of the clock (kept_clock, uci.cpp).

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
// comes back after the move. What it gains takes it to half the clock at most, so a run of
// moves that each come a little late cannot spend a low clock: the clock settles near twice
// the increment instead.
// The cap bounds only what the increment adds, never the share itself: an increment is more
// time, and more time must never give a smaller budget. Capping the sum would: at 10 s with
// one move to go the share is 8 s, and a 0.1 s increment cut it to 5 s. So the budget is
// max(share, min(share + increment, clock / 2)), which grows with the clock and with the
// increment, and stays within the clock (the share is at most four fifths of it). It differs
// from the capped sum only where the share alone is above half the clock, which for a clock
// of 0 or more takes one move to go: the soak games below, without "movestogo", are the same
// under both.
// Measured with the soak against the build without increments, on the same openings: at
// 8 s + 0.08 s (100 games) the whole increment used 94.2 % of the clock and scored 59.0 %,
// three quarters of it capped at the whole clock 89.1 % and 50.5 %; at 2 s + 1 s (20 games)
// 96.8 % against 92.7 %. Neither lost on time or answered more than 25 ms past its budget.
constexpr int INCREMENT_PERCENT = 100;  // of the increment added to the budget
constexpr int CLOCK_CAP_DIVISOR = 2;    // the increment takes a budget to this share at most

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
    int divisor;       // ... a move gets the clock / divisor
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

// Which limit binds a search, and its budget (contract in quenox.h). A request without a
// clock for the side to move but with a depth, a move time, a node count or a mate is bound
// by those alone, whichever ends first: budgeting from the kept clock (0 at start-up) would
// cut it short at the first clock check and present a shallow result as the answer. A move
// time runs from the start and spends nothing of the kept clock. With a clock for the side to
// move every other limit given binds too, and the first one reached ends the search: a move
// time shorter than the clock's budget is the budget, a node count stops the search as without
// a clock (clients send both when a caller asks for a node count or a move time in a timed
// game; the clock alone is budgeted as before, and what it leaves is kept from the clock's
// own budget, whatever the move time). A move time or node count of 0 or less
// counts as 1 (a node limit of 0 would mean none). Like a depth, a node count also ends a
// pondering or infinite search; a move time, like a clock budget, counts only once neither
// flag is set, which the search's clock check sees to.
// A budget from the clock is a share of it (four fifths of an even share over moves_to_go
// when given, otherwise a share by how far the game has gone), plus the increment (the rule
// above), plus one percent of the rest when pondering, less the move overhead.
// NOTE: a front end may send any clock, so the sums run in 64 bits and the clock left is kept
// within the 32-bit range; a spent budget stops the search at its first clock check.
ClockBudget clock_budget(const ClockRequest &clock, int flags, int side, int gameply) {
    ClockBudget b;
    b.clock_left = clock.kept;
    const int clocked = clock.time_given[side];
    if (clock.nodes_given) b.node_limit = static_cast<uint64_t>(clock.nodes < 1 ? 1 : clock.nodes);
    const int64_t movetime = clock.movetime < 1 ? 1 : clock.movetime;
    if (!clocked && clock.movetime_given) {
        b.timed = 1;
        b.budget = movetime;
        return b;
    }
    if (!clocked && (clock.depth_given || clock.nodes_given || clock.mate_given)) return b;

    b.timed = 1;
    b.from_clock = 1;
    int64_t left = clocked ? clock.time[side] : clock.kept, budget;
    if (clock.moves_to_go != 0)
        budget = left / clock.moves_to_go * TO_GO_SHARE_NUMERATOR / TO_GO_SHARE_DENOMINATOR;
    else
        budget = left / clock_share_divisor(gameply);
    const int increment = clock.increment[side];
    if (increment > 0) {
        int64_t with_increment = budget + static_cast<int64_t>(increment) * INCREMENT_PERCENT / 100;
        if (with_increment > left / CLOCK_CAP_DIVISOR) with_increment = left / CLOCK_CAP_DIVISOR;
        if (with_increment > budget) budget = with_increment;
    }
    left -= budget;
    if (flags & SEARCH_PONDER) {
        int64_t extra = left / PONDER_EXTRA_DIVISOR;
        budget += extra;
        left -= extra;
    }
    if (left > INT32_MAX) left = INT32_MAX;
    if (left < INT32_MIN) left = INT32_MIN;
    b.clock_left = static_cast<int>(left);
    // The delay between the engine and the clock is spent on every move; a budget it
    // swallows still lets the search reach its first clock check and answer.
    if (clock.overhead > 0) {
        budget -= clock.overhead;
        if (budget < 0) budget = 0;
    }
    // a move time binds beside the clock: whichever runs out first ends the search
    if (clock.movetime_given && movetime < budget) budget = movetime;
    b.budget = budget;
    return b;
}

void show_budget(const ClockBudget &budget, ClockTime now) {
    if (game_flags & UCI_MODE) return;
    char used[32], rest[32];
    format_seconds(used, sizeof used, budget.budget);
    format_seconds(rest, sizeof rest, budget.clock_left);
    // the reading at which the budget runs out, on the wrapping clock
    std::printf("cur_time: %u    stop_time: %u \n", now, now + static_cast<uint32>(budget.budget));
    std::printf("Using %s  secs out of %s time left\n", used, rest);
}
