// SPDX-License-Identifier: GPL-3.0-or-later
// platform_posix.cpp -- the platform layer on POSIX systems: the raw read of standard input,
// the non-blocking test for bytes waiting on it, and the start and end of the helper threads.
//
// The build compiles exactly one platform_*.cpp, the one for the target system; each defines
// the routines of the platform block in quenox.h and nothing else, so io.cpp, which builds the
// line reader and is_input on them, holds no system call of its own. Owns no engine state,
// only the handles of the threads it started (main thread) and the pool's lock and signals.

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>

#include "quenox.h"

// A signal arriving during the call is not the end of input: both calls are retried on EINTR.
int read_stdin(char *buf, int size) {
    ssize_t n;
    do n = read(STDIN_FILENO, buf, static_cast<size_t>(size));
    while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<int>(n) : 0;
}

// poll with a zero timeout answers at once. A closed pipe reports POLLHUP (or POLLIN with no
// bytes), a bad descriptor POLLNVAL: both count as waiting, so the read that follows meets the
// end of input instead of the search polling a dead input for ever.
int is_stdin_waiting() {
    struct pollfd p = { STDIN_FILENO, POLLIN, 0 };
    int r;
    do r = poll(&p, 1, 0);
    while (r < 0 && errno == EINTR);
    if (r < 0) return 1;
    return (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ? 1 : 0;
}

// The same answer, after waiting up to ms milliseconds for bytes (or the end of input). A
// signal may end the wait early; the caller asks again.
int wait_stdin(int ms) {
    struct pollfd p = { STDIN_FILENO, POLLIN, 0 };
    int r = poll(&p, 1, ms < 0 ? 0 : ms);
    if (r < 0) return errno == EINTR ? 0 : 1;
    return (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ? 1 : 0;
}

// A thread's stack. The search needs well under a megabyte, but glibc takes the thread's copy of
// the per-thread globals (1.3 MB, mostly the move stack) from the same block, so the block is
// the size a main thread usually gets; only the pages a thread touches are ever allocated.
constexpr size_t THREAD_STACK_BYTES = size_t{8} << 20;

struct ThreadStart {
    void (*body)(int);
    int index;
};
static pthread_t thread_tab[MAX_THREADS];     // the threads start_thread started, by index
static ThreadStart start_tab[MAX_THREADS];    // what each runs

static void *run_thread(void *arg) {
    const ThreadStart *start = static_cast<const ThreadStart *>(arg);
    start->body(start->index);
    return nullptr;
}

// pthread_create rather than std::thread: a thread the system refuses (a limit on threads or
// on address space) is an error code here, where std::thread would end the engine.
int start_thread(int index, void (*body)(int)) {
    start_tab[index] = ThreadStart{ body, index };
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return 0;
    int r = pthread_attr_setstacksize(&attr, THREAD_STACK_BYTES);
    if (r == 0) r = pthread_create(&thread_tab[index], &attr, run_thread, &start_tab[index]);
    pthread_attr_destroy(&attr);
    return r == 0;
}

void join_thread(int index) {
    pthread_join(thread_tab[index], nullptr);
}

// Initialised statically and never destroyed: a program that ends while helpers wait on them
// (a test run, a fuzzing run) must not wait for the waiters, as destroying a condition that
// threads wait on does.
static pthread_mutex_t pool_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t pool_signal[2] = { PTHREAD_COND_INITIALIZER, PTHREAD_COND_INITIALIZER };

void lock_pool() {
    pthread_mutex_lock(&pool_mutex);
}

void unlock_pool() {
    pthread_mutex_unlock(&pool_mutex);
}

void wait_pool(int signal) {
    pthread_cond_wait(&pool_signal[signal], &pool_mutex);
}

void wake_pool(int signal) {
    pthread_cond_broadcast(&pool_signal[signal]);
}
