// SPDX-License-Identifier: GPL-3.0-or-later
// worker-guard.js -- the first lines of quenox.js as shipped, ahead of the built (minified,
// single-line) script: a require on Node's main thread stops here, where the error's source
// line is this short one rather than the whole file.
if (typeof importScripts !== 'function' && typeof process === 'object' && typeof require === 'function' &&
    require('worker_threads').isMainThread) {
  throw new Error('quenox.js is a worker script: start it with new Worker(path)');
}
