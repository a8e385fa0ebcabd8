// SPDX-License-Identifier: GPL-3.0-or-later
// quenox-worker.js -- the worker's side of the engine, built into the front of quenox.js: it
// makes quenox.js a worker script that a host starts with new Worker(url) (a browser's Web
// Worker or a Node.js worker thread) and talks to in text, as a front end talks to the engine
// over its standard input and output:
//   - each message the host posts is a string of one or more command lines ("uci",
//     "position startpos moves e2e4", ...), fed to the engine as if typed, a newline added;
//   - each line the engine prints comes back as one message, a string without its newline;
//   - "quit" ends the engine and the worker (a Node.js worker thread with the exit status).
// Messages that are not strings are ignored. No shared memory and no special headers: the
// engine reads its input through the Asyncify imports of platform_web.cpp, which call
// Module.quenoxInput below.

(function () {
  'use strict';
  const inNode = typeof importScripts !== 'function' && typeof process === 'object' &&
    typeof require === 'function';
  let host, receiveNow = null;
  if (inNode) {
    const threads = require('worker_threads');
    if (threads.isMainThread || !threads.parentPort) {
      throw new Error('quenox.js is a worker script: start it with new Worker(path)');
    }
    host = threads.parentPort;
    // The module whose search never unwinds (quenox-node.js, cmake/web.cmake) takes
    // the messages waiting on the port without the event loop.
    if (Module['quenoxSyncPoll']) {
      receiveNow = () => {
        for (let m; (m = threads.receiveMessageOnPort(host)) !== undefined;) receive(m.message);
      };
    }
  } else {
    host = self;
  }

  const encoder = new TextEncoder();
  const chunks = [];   // the bytes of the lines posted and not yet read, oldest first
  let offset = 0;      // bytes of chunks[0] already read
  let reader = null;   // the engine's read, waiting for a line
  // NOTE: a poll that finds nothing lets the worker's event loop run (so that the host's
  // messages get delivered) at most every YIELD_MS milliseconds; between those it answers at
  // once, without unwinding. The search polls every 8,192 nodes, about every 5 ms at this
  // build's speed, so a "stop" is read within a few milliseconds either way.
  const YIELD_MS = 2;
  let lastYield = 0;

  function available() {
    let n = -offset;
    for (const c of chunks) n += c.length;
    return n;
  }

  // Copies up to size waiting bytes to the engine's buffer at buf; returns how many.
  function take(buf, size) {
    let n = 0;
    while (n < size && chunks.length) {
      const c = chunks[0], k = Math.min(size - n, c.length - offset);
      HEAPU8.set(c.subarray(offset, offset + k), buf + n);
      n += k;
      offset += k;
      if (offset === c.length) { chunks.shift(); offset = 0; }
    }
    return n;
  }

  // The event loop gets its turn with a message to the worker itself, which (unlike a
  // timeout, clamped to 4 ms in a browser) waits for nothing but the tasks already queued.
  let yieldTo;
  if (inNode) {
    yieldTo = (fn) => setImmediate(fn);
  } else {
    const channel = new MessageChannel();
    let pending = null;
    channel.port1.onmessage = () => { const fn = pending; pending = null; fn(); };
    yieldTo = (fn) => { pending = fn; channel.port2.postMessage(null); };
  }

  Module['quenoxInput'] = {
    // The engine's raw read: bytes now, or as soon as a line comes.
    read(buf, size, wakeUp) {
      if (chunks.length) { wakeUp(take(buf, size)); return; }
      reader = () => wakeUp(take(buf, size));
    },
    // The periodic test for waiting input (in quenox-node.js it never unwinds: it takes what
    // the port holds, and answers).
    poll(wakeUp) {
      if (!chunks.length && receiveNow) receiveNow();
      if (chunks.length || receiveNow) { wakeUp(chunks.length ? 1 : 0); return; }
      const now = performance.now();
      if (now - lastYield < YIELD_MS) { wakeUp(0); return; }
      lastYield = now;
      yieldTo(() => wakeUp(chunks.length ? 1 : 0));
    },
    // The wait for input of at most ms milliseconds (a limited strength spending its time):
    // the worker sleeps in its event loop, and a line that comes wakes it at once.
    wait(ms, wakeUp) {
      if (chunks.length) { wakeUp(1); return; }
      let done = false;
      const finish = () => {
        if (done) return;
        done = true;
        if (reader === finish) reader = null;
        clearTimeout(timer);
        wakeUp(chunks.length ? 1 : 0);
      };
      const timer = setTimeout(finish, Math.max(0, ms));
      reader = finish;
    },
  };

  function receive(data) {
    if (typeof data !== 'string') return;
    chunks.push(encoder.encode(data.endsWith('\n') ? data : data + '\n'));
    if (reader) {
      const r = reader;
      reader = null;
      r();
    }
  }
  if (inNode) host.on('message', receive);
  else self.onmessage = (event) => receive(event.data);

  Module['print'] = (text) => host.postMessage(text);
  Module['printErr'] = (text) => console.warn('quenox:', text);
  // The engine has exited ("quit"): a browser's worker closes; in Node.js the runtime ends
  // the thread with the exit status.
  if (!inNode) Module['onExit'] = () => self.close();
  // The runtime ends the engine's run by throwing its ExitStatus, which nothing here catches;
  // uncaught, a browser would report it to the page as the worker's error (a crash, to a page
  // that listens). An exit is no error: it stays inside the worker.
  if (!inNode) {
    self.addEventListener('error', (event) => {
      if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
    });
  }

  // The module is fetched and compiled here rather than by the loader, which in Node.js 18 and
  // later would take the file's path for a URL to fetch, and in a browser needs the server to
  // label .wasm files with their type. quenox.wasm lies beside quenox.js (quenox-node.wasm
  // beside quenox-node.js).
  Module['instantiateWasm'] = (imports, receiveInstance) => {
    const bytes = inNode
      ? Promise.resolve(require('fs').readFileSync(
        require('path').join(__dirname, Module['quenoxWasm'] || 'quenox.wasm')))
      : fetch(new URL('quenox.wasm', self.location.href)).then((r) => {
          if (!r.ok) throw new Error(`quenox.wasm: ${r.status} ${r.statusText}`);
          return r.arrayBuffer();
        });
    bytes.then((b) => WebAssembly.instantiate(b, imports))
      .then((r) => receiveInstance(r.instance, r.module))
      .catch((e) => {
        // No engine: the host hears it as an error of the worker.
        setTimeout(() => { throw e; });
      });
    return {};
  };
})();
