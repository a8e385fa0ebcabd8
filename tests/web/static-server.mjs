// SPDX-License-Identifier: GPL-3.0-or-later
// static-server.mjs -- a plain static server for the browser tests: Python's http.server, as a
// person would run it in the site's folder. It sends no cross-origin isolation headers, so the
// page and the package are tested as any static host serves them.

import { spawn } from 'node:child_process';

// Resolves with { url, close } once the server listens on a free port of 127.0.0.1.
export function startStaticServer(dir) {
  const child = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => { child.kill(); reject(new Error(`python3 -m http.server did not start: ${out}`)); }, 10000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /port (\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ url: `http://127.0.0.1:${m[1]}/`, close: () => child.kill() });
      }
    });
    child.stderr.resume();  // its request log
    child.on('error', (e) => { clearTimeout(timer); reject(e); });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`python3 -m http.server exited (${code}): ${out}`)); });
  });
}
