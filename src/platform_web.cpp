// SPDX-License-Identifier: GPL-3.0-or-later
// platform_web.cpp -- the platform layer in a browser (or Node.js) Web Worker built with
// Emscripten: the raw read of standard input and the non-blocking test for bytes waiting on it.
//
// The build compiles exactly one platform_*.cpp, the one for the target system; each defines
// the routines of the platform block in quenox.h and nothing else. Owns no engine state.
//
// A worker has no standard input, and while the engine runs (it never returns to the worker's
// event loop: the command loop and the search are one synchronous call) it receives no
// messages either. So the page hands the worker a SharedArrayBuffer before the engine starts
// and then writes its command lines into that: a byte ring with its counters in front,
//   word 0  bytes written so far (by the page, wrapping at 2^32)
//   word 1  bytes read so far (by the engine, wrapping at 2^32)
//   word 2  non-zero once the page has closed the input (the end of input)
//   word 3  a sequence number the page bumps after every write and at the close,
//           which a waiting read sleeps on with Atomics.wait
// followed by the ring itself, a power of two in size. The host's side of it is
// web/input-queue.mjs. Polling is one Atomics.load pair per check, so the search pays nothing
// for being interruptible. The alternative, yielding to the worker's event loop at each check
// so that messages get through, needs every frame of the search made resumable (Asyncify):
// measured on the benchmark positions at depth 9, that build searched about 6% fewer nodes
// per second and its module was a fifth larger. The price of the queue is that the page must
// be served cross-origin isolated, as shared memory requires.

#include <emscripten.h>

#include "quenox.h"

// EM_JS gives C linkage, so the JavaScript bodies get names of their own and the platform
// routines, declared for C++ in quenox.h, call them.
//
// Module.quenoxInput = { words: Int32Array(4), ring: Uint8Array } is set by the worker
// before main runs. The sequence number is read before the counters, so that a write or a
// close arriving between the test and the wait changes it and the wait returns at once.
EM_JS(int, ring_read, (char *buf, int size), {
    const q = Module['quenoxInput'];
    const mask = q.ring.length - 1;
    for (;;) {
        const seq = Atomics.load(q.words, 3);
        const written = Atomics.load(q.words, 0), read = Atomics.load(q.words, 1);
        const waiting = (written - read) | 0;
        if (waiting > 0) {
            const n = Math.min(waiting, size);
            for (let i = 0; i < n; i++) HEAPU8[buf + i] = q.ring[(read + i) & mask];
            Atomics.store(q.words, 1, (read + n) | 0);
            return n;
        }
        if (Atomics.load(q.words, 2)) return 0;
        Atomics.wait(q.words, 3, seq);
    }
});

// Waiting when unread bytes are in the ring, and also once the input is closed, so that
// the read that follows meets the end of input.
EM_JS(int, ring_waiting, (), {
    const q = Module['quenoxInput'];
    if (Atomics.load(q.words, 0) !== Atomics.load(q.words, 1)) return 1;
    return Atomics.load(q.words, 2) ? 1 : 0;
});

int read_stdin(char *buf, int size) {
    return ring_read(buf, size);
}

int is_stdin_waiting() {
    return ring_waiting();
}
