// SPDX-License-Identifier: GPL-3.0-or-later
// engine.mjs -- the page's end of the engine: starts the worker (engine-worker.js), writes
// command lines into its input queue, and hands out the lines it prints, either to anyone
// listening or as the answer to one request at a time.

import { createInputQueue } from './input-queue.mjs';

export class Engine {
  constructor(workerUrl = 'engine-worker.js') {
    this.input = createInputQueue();
    this.listeners = new Set();
    this.queue = Promise.resolve(); // the requests, one after the other
    this.exited = new Promise((resolve) => { this.onExit = resolve; });
    this.worker = new Worker(workerUrl);
    this.worker.onmessage = (event) => {
      const m = event.data;
      if (m.type === 'line') for (const fn of [...this.listeners]) fn(m.text);
      else if (m.type === 'error') console.warn('engine:', m.text);
      else if (m.type === 'exit') { this.worker.terminate(); this.onExit(m.status); }
    };
    this.worker.postMessage({ type: 'start', input: this.input.buffer });
  }

  // Sends a line at once, past any request in progress: how "stop" reaches a running search.
  send(line) {
    this.input.send(line);
  }

  // Calls fn with every line printed from now on; returns the function that stops it.
  listen(fn) {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }

  // Queues a request: once those before it are answered, sends `lines` and resolves with the
  // lines printed up to and including the first for which done(line) holds. onLine, when
  // given, sees each line as it comes (the live reports of a search). `lines` may be a
  // function, asked when the request's turn comes: null then drops it (the position it was
  // for has gone) and the request resolves with no lines.
  request(lines, done, onLine = null) {
    const run = () => new Promise((resolve) => {
      if (typeof lines === 'function') lines = lines();
      if (!lines) { resolve([]); return; }
      const got = [];
      const stop = this.listen((text) => {
        got.push(text);
        if (onLine) onLine(text);
        if (done(text)) { stop(); resolve(got); }
      });
      for (const line of lines) this.send(line);
    });
    const answer = this.queue.then(run);
    this.queue = answer.catch(() => {});
    return answer;
  }

  // Ends the input: the engine exits with status 1 and the worker ends.
  close() {
    this.input.close();
  }
}
