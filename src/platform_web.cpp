// SPDX-License-Identifier: GPL-3.0-or-later
// platform_web.cpp -- the platform layer in a browser (or Node.js) worker built with
// Emscripten: the raw read of standard input and the non-blocking test for bytes waiting on it.
// The build has no threads (see start_thread).
//
// The build compiles exactly one platform_*.cpp, the one for the target system; each defines
// the routines of the platform block in quenox.h and nothing else. Owns no engine state.
//
// A worker has no standard input: its host posts the command lines to it as messages, and
// web/quenox-worker.js (the worker's own script, built into quenox.js) keeps the bytes they
// bring. A message is delivered only while the worker's event loop runs, and the engine never
// returns to it on its own (the command loop and the search are one synchronous call), so the
// build is made with Asyncify (cmake/web.cmake): the read, and the periodic test for waiting
// input, may unwind the engine's call stack to the event loop and rewind it once the worker
// has a line, or once the messages that were queued have been delivered.
//
// NOTE: the other way, a byte ring in a SharedArrayBuffer that the host writes into and the
// engine polls with Atomics, needs no unwinding; but a browser grants shared memory only to a
// page served with the cross-origin isolation headers, so from any plain static host the page
// could not start. Measured, it was no faster (cmake/web.cmake has the figures), so this one
// way is the only one.

#include <emscripten.h>

#include "quenox.h"

// EM_JS gives C linkage, so the JavaScript bodies get names of their own and the platform
// routines, declared for C++ in quenox.h, call them. Both are Asyncify imports: handleSleep
// returns at once when the worker calls back synchronously (input is there, or no yield is
// due), and otherwise unwinds until it calls back.
EM_JS(int, worker_read, (char *buf, int size), {
    return Asyncify.handleSleep((wakeUp) => Module['quenoxInput'].read(buf, size, wakeUp));
});

EM_JS(int, worker_waiting, (), {
    return Asyncify.handleSleep((wakeUp) => Module['quenoxInput'].poll(wakeUp));
});

EM_JS(int, worker_wait, (int ms), {
    return Asyncify.handleSleep((wakeUp) => Module['quenoxInput'].wait(ms, wakeUp));
});

int read_stdin(char *buf, int size) {
    return worker_read(buf, size);
}

int is_stdin_waiting() {
    return worker_waiting();
}

int wait_stdin(int ms) {
    return worker_wait(ms);
}

// NOTE: the browser build searches with one thread (MAX_THREADS is 1 there). A worker can start
// workers of its own that share its memory, but only in a page served with the cross-origin
// isolation headers, the same condition that ruled out the shared input ring above: the page
// would no longer start from any plain static server.
int start_thread(int, void (*)(int)) {
    return 0;
}

void join_thread(int) {}

// With one thread nothing ever waits.
void lock_pool() {}
void unlock_pool() {}
void wait_pool(int) {}
void wake_pool(int) {}
