// SPDX-License-Identifier: GPL-3.0-or-later
// engine-worker.js -- runs the WebAssembly engine in a worker: a browser Web Worker for the
// page, a worker thread of Node.js for the tests. The host's first message,
// { type: 'start', input: SharedArrayBuffer }, hands over the input queue (input-queue.mjs);
// from then on the engine reads its lines from that queue, and every line it prints comes back
// as { type: 'line', text }, exactly as printed less the newline. When the engine ends ("quit",
// or the input closed) the worker sends { type: 'exit', status } and ends.
'use strict';

const inNode = typeof importScripts !== 'function';
const host = inNode ? require('worker_threads').parentPort : self;
// quenox.js declares createQuenox globally in a Web Worker, so the binding here has its own name.
const makeEngine = inNode ? require('./quenox.js') : (importScripts('quenox.js'), self.createQuenox);

function post(message) {
  host.postMessage(message);
}

function start(input) {
  makeEngine({
    quenoxInput: {
      words: new Int32Array(input, 0, 4),
      ring: new Uint8Array(input, 16),
    },
    print: (text) => post({ type: 'line', text }),
    printErr: (text) => post({ type: 'error', text }),
    onExit: (status) => post({ type: 'exit', status }),
    onAbort: (what) => post({ type: 'exit', status: -1, error: String(what) }),
  });
}

function receive(message) {
  if (message && message.type === 'start') start(message.input);
}

if (inNode) host.on('message', receive);
else self.onmessage = (event) => receive(event.data);
