// SPDX-License-Identifier: GPL-3.0-or-later
// pool.cpp -- the helper threads of a parallel search: their start and end, the jobs the main
// thread hands them, the root they search, the node counts they publish, and the one gate
// between a running search and whatever writes the state that its helpers read.
//
// Writes thread_count and thread_index (set_thread_count, the helpers), stop_search (to end
// the helpers' search), the helpers' records (helper_tab, under the pool's lock), and in each
// helper thread its own copy of the position and the game history (enter_root).
//
// A parallel search of the kind strong classic engines use (lazy SMP): every helper searches
// the main thread's root with its own position, stacks, killers, history and caches, sharing
// only the transposition table, whose results the main thread finds as it goes. How a helper
// searches (the iterations it picks, so that the threads do not search in step) is the search
// driver's (helper_search, think.cpp); the pool only runs the helpers and hands them work.
// Only the main thread's line is reported and played.
//
// The lifecycle, in one place. A helper is either parked (waiting for a job) or at work on the
// job the main thread handed it: starting up, a search, clearing its memory, or ending. Only
// the main thread hands out jobs, always to every helper at once and only when all are parked;
// a helper parks itself when its job is done. Both happen under the pool's lock (the platform
// layer's), so whatever the main thread wrote before it handed out a search (the root copy,
// the limits, the table's generation) is what a helper reads when it starts.
// While a search job runs, the helpers read the limits, the table (its pointer, size and
// generation) and the stop flag. settle_helpers is the gate through which the main thread
// passes before it writes any of them: it stops a search still running in the helpers and waits
// until every helper is parked. The command interpreter passes it before every command (so no
// command handler has to remember it), the pool's own routines before they hand out a job, and
// in builds with asserts every writer of that shared state checks that no helper searches
// (helpers_searching), so a path that bypassed the gate fails loudly in the tests instead of
// racing quietly in a game.
// NOTE: the end of a search raises the stop flag (stop_helpers) but does not wait for the
// helpers to see it: the main thread prints its reply while they unwind, and the next
// command's pass through the gate waits for whatever is left. On a machine with more runnable
// threads than processors a helper may wait a time slice or more before it runs again and
// sees the flag; a reply that waited for it would be that much later at clocks where a
// budget is a few milliseconds.

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "quenox.h"

constinit thread_local int thread_index{};
int thread_count = 1;

// The jobs a helper can be handed; JOB_NONE while it is parked.
enum HelperJob { JOB_NONE, JOB_START, JOB_SEARCH, JOB_CLEAR, JOB_END };

// What the pool keeps of helper k (index 1 .. thread_count - 1; index 0 is the main thread's,
// whose nodes alone it uses). job is written under the pool's lock only: by the main thread when it hands
// out a job, by the helper when it has done it. nodes is the helper's count as it last
// published it (at its periodic check and at the end of its search), read by the main thread
// for the reports and by every thread for the node limit; the main thread publishes its own
// into index 0 for the node limit alone. move_stack is allocated with the helper and released
// once it has been joined (see the NOTE at main_move_stack, data.cpp).
struct Helper {
    HelperJob job;
    std::atomic<uint64_t> nodes;
    Move *move_stack;
};
static Helper helper_tab[MAX_THREADS];

// The root of the search, copied by the main thread before it hands out the search and read by
// every helper as it starts (enter_root): the position and the game history up to it, which
// the helpers need for the repetitions. Nothing writes them while a search runs.
static Board root_board;
static MoveHist root_hist[MAX_GAME_PLY];

void capture_root() {
    root_board = board;
    std::memcpy(root_hist, move_hist, sizeof(MoveHist) * static_cast<size_t>(board.gameply + 1));
}

void enter_root() {
    board = root_board;
    board.square = &board.all_squares[64];  // the copy's pointers into its own arrays
    board.plist = &board.piece_list[64];
    std::memcpy(move_hist, root_hist, sizeof(MoveHist) * static_cast<size_t>(board.gameply + 1));
}

// Under the pool's lock: the helpers whose job is `job`, or at work on any job for JOB_NONE.
static int count_helpers(HelperJob job) {
    int n = 0;
    for (int i = 1; i < thread_count; i++)
        n += job == JOB_NONE ? helper_tab[i].job != JOB_NONE : helper_tab[i].job == job;
    return n;
}

// Under the pool's lock: waits until every helper has done its job and parked.
static void wait_until_parked() {
    while (count_helpers(JOB_NONE) > 0) wait_pool(POOL_JOB_DONE);
}

void publish_nodes() {
    helper_tab[thread_index].nodes.store(nodes, std::memory_order_relaxed);
}

// Helper thread `index`: its first job (the start-up of its own state) was handed to it
// before it was started; then each job the main thread hands it, until the one that ends it.
static void helper_main(int index) {
    thread_index = index;
    Helper &self = helper_tab[index];
    move_stack = self.move_stack;
    HelperJob job = JOB_START;
    for (;;) {
        if (job == JOB_START) init_thread_vars();
        else if (job == JOB_SEARCH) {
            enter_root();
            helper_search();
            publish_nodes();
        } else if (job == JOB_CLEAR) clear_thread_memory();
        lock_pool();
        self.job = JOB_NONE;
        wake_pool(POOL_JOB_DONE);
        if (job == JOB_END) break;
        while (self.job == JOB_NONE) wait_pool(POOL_JOB_POSTED);
        job = self.job;
        unlock_pool();
    }
    unlock_pool();
}

void settle_helpers() {
    if (thread_count == 1) return;
    lock_pool();
    if (count_helpers(JOB_SEARCH) > 0) stop_search = 1;  // a helper heeds it at its next node
    wait_until_parked();
    unlock_pool();
}

int helpers_searching() {
    if (thread_count == 1) return 0;
    lock_pool();
    const int n = count_helpers(JOB_SEARCH);
    unlock_pool();
    return n;
}

// Hands every helper the job, once all are parked.
static void hand_out(HelperJob job) {
    settle_helpers();
    lock_pool();
    for (int i = 1; i < thread_count; i++) helper_tab[i].job = job;
    wake_pool(POOL_JOB_POSTED);
    unlock_pool();
}

// Waits until every helper has done the job handed out.
static void wait_for_helpers() {
    lock_pool();
    wait_until_parked();
    unlock_pool();
}

void clear_helper_nodes() {
    for (int i = 0; i < thread_count; i++) helper_tab[i].nodes.store(0, std::memory_order_relaxed);
}

void start_helpers() {
    if (thread_count == 1) return;
    settle_helpers();
    capture_root();
    hand_out(JOB_SEARCH);
}

void stop_helpers() {
    if (thread_count == 1) return;
    stop_search = 1;
}

void clear_helper_memory() {
    if (thread_count == 1) return;
    hand_out(JOB_CLEAR);
    wait_for_helpers();
}

void set_thread_count(int n) {
    assert(thread_index == 0);
    n = n < 1 ? 1 : n > MAX_THREADS ? MAX_THREADS : n;
    if (n == thread_count) return;
    if (thread_count > 1) {
        // from end_process the helpers may still be searching: hand_out stops them first
        hand_out(JOB_END);
        wait_for_helpers();
        for (int i = 1; i < thread_count; i++) {
            join_thread(i);
            std::free(helper_tab[i].move_stack);
            helper_tab[i].move_stack = nullptr;
        }
        thread_count = 1;
    }
    int started = 1;
    while (started < n) {
        // calloc: a block this large comes as zero pages, resident only once the helper
        // writes them
        Move *stack = static_cast<Move *>(std::calloc(MOVE_STACK_SIZE, sizeof(Move)));
        if (!stack) break;
        Helper &h = helper_tab[started];
        h.move_stack = stack;
        h.nodes.store(0, std::memory_order_relaxed);
        lock_pool();
        h.job = JOB_START;  // counted as at work before it runs, so the wait below sees it
        unlock_pool();
        if (!start_thread(started, helper_main)) {
            lock_pool();
            h.job = JOB_NONE;
            unlock_pool();
            std::free(stack);
            h.move_stack = nullptr;
            break;
        }
        started++;
        thread_count = started;  // the started helpers are the pool's from here on
    }
    wait_for_helpers();
    if (started < n) std::printf("Threads: the system started %d of %d threads\n", started, n);
}

uint64_t published_nodes() {
    uint64_t total = 0;
    for (int i = 0; i < thread_count; i++) total += helper_tab[i].nodes.load(std::memory_order_relaxed);
    return total;
}

uint64_t searched_nodes() {
    uint64_t total = nodes;
    for (int i = 1; i < thread_count; i++) total += helper_tab[i].nodes.load(std::memory_order_relaxed);
    return total;
}
