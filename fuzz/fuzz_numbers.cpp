// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_numbers.cpp -- the number readers of "go", "setoption", "perft" and "think". The first
// byte picks the command and the keyword, the rest is the text after them; each reading is
// compared with the C library's conversion saturated to 32 bits, through what the command
// does with the number (the depth limit, the clock, the table size, the perft count, the
// budget). Standard input holds one "stop", so that a pondering or infinite "go" ends.

#include <cstring>
#include <strings.h>

#include "fuzz_engine.h"

static char text[INPUT_SIZE];
static char line[INPUT_SIZE];
static const uint8_t stop_line[] = "stop\n";

constexpr int DEFAULT_DEPTH = 50;        // the depth of a search that names none
constexpr int MAX_TABLE_MB = 32;         // the allocation limit of the fuzzing runs
constexpr int64_t PERFT_START[3] = { 0, 20, 420 };

static int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

static int contains(const char *s, const char *word) {
    for (size_t len = std::strlen(word); *s; s++)
        if (strncasecmp(s, word, len) == 0) return 1;
    return 0;
}

// Runs one command line; returns -1, or the exit status when the engine ended the "process".
static int command(const char *prefix) {
    std::snprintf(line, sizeof line, "%s%s", prefix, text);
    return run_engine([] { uci_command(line); });
}

static void go_depth(int found, int n) {
    command("go depth ");
    const int expected = found ? clamp(n, 1, MAX_ITERATIONS) : DEFAULT_DEPTH;
    if (search_limits.max_search_depth != expected) fuzz_failure("go depth: another depth limit", line);
}

static void go_wtime(int found, int n) {
    command("go wtime ");
    if (contains(text, "movestogo") || contains(text, "ponder") || contains(text, "winc"))
        return;  // another budget
    // white to move at game ply 0: a fortieth of the clock is spent
    const int64_t expected = found ? n - n / 40 : 0;
    if (kept_clock != expected) fuzz_failure("go wtime: another clock", line);
}

static void go_any(int, int) {
    command("go ");
    if (search_limits.max_search_depth < 1 || search_limits.max_search_depth > MAX_ITERATIONS)
        fuzz_failure("go: depth limit out of range", line);
    if (search_flags != 0) fuzz_failure("go: answered while still pondering", line);
}

static void setoption_hash(int found, int n) {
    const int status = command("setoption name Hash value ");
    if (!found) {
        if (status != -1 || hash_entries != START_HASH_ENTRIES)
            fuzz_failure("setoption: acted without a number", line);
        return;
    }
    const int mb = n == 1 ? 16 : clamp(n, 4, 256);
    if (mb > MAX_TABLE_MB) {
        if (status != 1) fuzz_failure("setoption: a failed allocation did not end the run", line);
        return;
    }
    if (status != -1 || hash_entries != mb * (1048576 / static_cast<int>(sizeof(HashEntry))) - 2)
        fuzz_failure("setoption: another table size", line);
}

static void perft_depth(int found, int n) {
    constexpr uint64_t UNTOUCHED = 12345;
    nodes = UNTOUCHED;
    command("perft ");
    if (!found || n < 0 || n > MAX_PLY - 1) {
        if (nodes != UNTOUCHED) fuzz_failure("perft: a refused depth counted", line);
    } else if (n < 3) {
        if (nodes != static_cast<uint64_t>(PERFT_START[n])) fuzz_failure("perft: miscounted", line);
    } else if (nodes < FUZZ_NODE_LIMIT) {
        fuzz_failure("perft: stopped short of the node limit", line);
    }
}

static void think_seconds(int found, int n) {
    const ClockTime before = gtime();
    command("think ");
    const int64_t ms = static_cast<int64_t>(found ? n : 0) * 1000;
    if (!search_limits.timed || search_limits.budget != ms)
        fuzz_failure("think: another budget", line);
    if (clock_span(before, search_limits.start_time) > clock_span(before, gtime()))
        fuzz_failure("think: the search did not start during the command", line);
}

static void (*const readers[])(int, int) = {
    go_depth, go_wtime, go_any, setoption_hash, perft_depth, think_seconds,
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    fresh_engine();
    feed_input(stop_line, sizeof stop_line - 1);
    // the text is read from where the command's number starts, as the engine sees it
    copy_line(text, sizeof text - 32, data + 1, size - 1);
    int n = 0;
    const int found = reference_integer(text, &n);
    readers[data[0] % (sizeof readers / sizeof readers[0])](found, n);
    check_engine(line);
    drain_input();
    return 0;
}
