// SPDX-License-Identifier: GPL-3.0-or-later
// engine.mjs -- the page's end of the engine: starts quenox.js as a worker, posts it command
// lines, and hands out the lines it prints, either to anyone listening or as the answer to one
// request at a time.

export class Engine {
  // Throws when the browser refuses the worker (a page opened from a file, say).
  constructor(workerUrl = 'quenox.js') {
    this.listeners = new Set();
    this.queue = Promise.resolve(); // the requests, one after the other
    this.failed = new Promise((resolve) => { this.onFail = resolve; });
    this.worker = new Worker(workerUrl);
    this.worker.onmessage = (event) => {
      if (typeof event.data === 'string') for (const fn of [...this.listeners]) fn(event.data);
    };
    // A script or module that cannot be loaded, or an engine that aborts.
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.onFail(event.message || `${workerUrl} could not be loaded`);
    };
  }

  // Sends a line at once, past any request in progress: how "stop" reaches a running search.
  send(line) {
    this.worker.postMessage(line);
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
}
