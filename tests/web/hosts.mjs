// SPDX-License-Identifier: GPL-3.0-or-later
// hosts.mjs -- the two engines the web tests talk to, behind one line-based interface: the
// native binary as a child process on pipes, and the WebAssembly build (quenox.js, the
// page's and the package's worker script) in a Node.js worker thread.
//
// Each engine: send(line), line(predicate, timeoutMs) → the next printed line that matches,
// after the lines before it (kept in `seen`), and `exited`, a promise of the exit status; the
// native one also close() (the end of its input), which a worker has no counterpart of.

import { spawn } from 'node:child_process';
import { Worker } from 'node:worker_threads';
import path from 'node:path';

function lineReader() {
  const queue = [];
  let waiter = null;
  const reader = {
    seen: [],
    push(text) {
      queue.push(text);
      if (waiter) waiter();
    },
    // Resolves with the first waiting line for which predicate holds; the lines skipped on
    // the way are kept in `seen` so a caller can compare whole transcripts.
    async line(predicate = () => true, timeoutMs = 60000) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        while (queue.length) {
          const text = queue.shift();
          reader.seen.push(text);
          if (predicate(text)) return text;
        }
        const left = deadline - Date.now();
        if (left <= 0) throw new Error(`no matching line within ${timeoutMs} ms; last: ${reader.seen.slice(-3).join(' | ')}`);
        await new Promise((resolve) => {
          const timer = setTimeout(resolve, left);
          waiter = () => { clearTimeout(timer); waiter = null; resolve(); };
        });
      }
    },
  };
  return reader;
}

export function startNative(binary) {
  const child = spawn(binary, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const reader = lineReader();
  let partial = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    partial += chunk;
    let nl;
    while ((nl = partial.indexOf('\n')) >= 0) {
      reader.push(partial.slice(0, nl));
      partial = partial.slice(nl + 1);
    }
  });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return {
    ...reader,
    line: reader.line,
    seen: reader.seen,
    send: (line) => child.stdin.write(line + '\n'),
    close: () => child.stdin.end(),
    exited,
    kill: () => child.kill(),
  };
}

export function startWasm(siteDir) {
  const worker = new Worker(path.resolve(siteDir, 'quenox.js'));
  const reader = lineReader();
  const exited = new Promise((resolve) => {
    worker.on('message', (text) => reader.push(text));
    worker.on('error', (e) => { process.stderr.write(`[wasm] ${e.stack || e}\n`); resolve(-1); });
    worker.on('exit', (code) => resolve(code));
  });
  return {
    line: reader.line,
    seen: reader.seen,
    send: (line) => worker.postMessage(line),
    exited,
    kill: () => worker.terminate(),
  };
}
