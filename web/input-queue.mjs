// SPDX-License-Identifier: GPL-3.0-or-later
// input-queue.mjs -- the host's end of the engine's standard input in a worker: a byte ring
// in a SharedArrayBuffer that the host writes command lines into and the engine's platform
// layer (platform_web.cpp, which documents the layout) reads with Atomics. Used by the page
// and by the Node.js tests alike.

const HEADER_BYTES = 16; // four 32-bit words: written, read, closed, sequence

// A queue of `capacity` bytes (a power of two). `buffer` goes to the worker in its start
// message; `send` writes one line and its newline (false when the ring has no room for it
// yet: the engine is busy and has not read what came before), `close` ends the input.
export function createInputQueue(capacity = 1 << 16) {
  if (capacity & (capacity - 1)) throw new Error('capacity must be a power of two');
  const buffer = new SharedArrayBuffer(HEADER_BYTES + capacity);
  const words = new Int32Array(buffer, 0, 4);
  const ring = new Uint8Array(buffer, HEADER_BYTES, capacity);
  const encoder = new TextEncoder();
  const pending = []; // lines that found no room, written in order as the engine reads

  function write(bytes) {
    const written = Atomics.load(words, 0);
    const used = (written - Atomics.load(words, 1)) | 0;
    if (used + bytes.length > capacity) return false;
    for (let i = 0; i < bytes.length; i++) ring[(written + i) & (capacity - 1)] = bytes[i];
    Atomics.store(words, 0, (written + bytes.length) | 0);
    Atomics.add(words, 3, 1);
    Atomics.notify(words, 3);
    return true;
  }

  function flush() {
    while (pending.length && write(pending[0])) pending.shift();
    if (pending.length) setTimeout(flush, 5);
  }

  return {
    buffer,
    send(line) {
      const bytes = encoder.encode(line + '\n');
      if (bytes.length > capacity) throw new Error('line longer than the input queue');
      pending.push(bytes);
      if (pending.length === 1) flush();
    },
    close() {
      Atomics.store(words, 2, 1);
      Atomics.add(words, 3, 1);
      Atomics.notify(words, 3);
    },
  };
}
