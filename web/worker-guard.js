// SPDX-License-Identifier: GPL-3.0-or-later
// worker-guard.js -- the first lines of quenox.js as shipped, ahead of the built (minified,
// single-line) script, which the Makefile wraps in the function opened on the last line:
//   - a require on Node's main thread stops here, where the error's source line is this short
//     one rather than the whole file;
//   - in a Node.js worker thread, quenox-node.js runs instead, when it lies beside this file:
//     the same engine, a few per cent faster there (cmake/web.cmake says why). Without it, or
//     anywhere else, the rest of this file is the engine.
if (typeof importScripts !== 'function' && typeof process === 'object' && typeof require === 'function' &&
    require('worker_threads').isMainThread) {
  throw new Error('quenox.js is a worker script: start it with new Worker(path)');
}
if (!(function runNodeModule() {
  if (typeof importScripts === 'function' || typeof process !== 'object' || typeof require !== 'function' ||
      typeof __dirname !== 'string' || typeof require('worker_threads').receiveMessageOnPort !== 'function') {
    return false;
  }
  const fs = require('fs'), path = require('path'), file = path.join(__dirname, 'quenox-node.js');
  if (!fs.existsSync(file) || !fs.existsSync(path.join(__dirname, 'quenox-node.wasm'))) return false;
  require(file);
  return true;
})()) (function () {
