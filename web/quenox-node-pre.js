// SPDX-License-Identifier: GPL-3.0-or-later
// quenox-node-pre.js -- the first of the pre-js files of the Node.js module (quenox-node.js as
// built, cmake/web.cmake): it tells web/quenox-worker.js to poll without the event loop, and
// which file holds its WebAssembly.
Module['quenoxSyncPoll'] = true;
Module['quenoxWasm'] = 'quenox-node.wasm';
