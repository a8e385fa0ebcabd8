// SPDX-License-Identifier: GPL-3.0-or-later
// serve.mjs -- a tiny static server for the page, on 127.0.0.1 only. It sends the two
// headers that make the page cross-origin isolated, without which a browser offers no
// SharedArrayBuffer and the engine's input queue cannot exist.
//
// Usage: node web/serve.mjs [SITE_DIR [PORT]]   (defaults: build-web/site, 8080; port 0
// picks a free one). Prints "serving http://127.0.0.1:PORT/" once it listens.

import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.map': 'application/json',
};

export function serve(root, port = 0) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    let file = path.normalize(path.join(base, decodeURIComponent(url.pathname)));
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    // Every answer is isolated, a missing file's too: a tool may run the engine from a
    // blank page of the site without the page's own engine beside it.
    const isolated = {
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
      'Cache-Control': 'no-cache',
    };
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404, { ...isolated, 'Content-Type': 'text/plain' }).end('not found\n');
        return;
      }
      res.writeHead(200, { ...isolated, 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const root = process.argv[2] || path.join(here, '..', 'build-web', 'site');
  const port = process.argv[3] === undefined ? 8080 : Number(process.argv[3]);
  if (!fs.existsSync(path.join(root, 'quenox.wasm'))) {
    console.error(`${root} holds no quenox.wasm: run "make web" first`);
    process.exit(1);
  }
  const server = await serve(root, port);
  console.log(`serving http://127.0.0.1:${server.address().port}/`);
}
