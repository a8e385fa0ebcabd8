// SPDX-License-Identifier: GPL-3.0-or-later
// serve.mjs -- a tiny static server for the page, on 127.0.0.1 only. The page needs nothing
// of its server but the files (any static host will do); this one labels them with their
// types and asks the browser not to keep stale copies while the page is being worked on.
//
// Usage: node web/serve.mjs [SITE_DIR [PORT]]   (defaults: build-web/site, 8080; port 0
// picks a free one). Prints "serving http://127.0.0.1:PORT/" once it listens. A port that is
// not a number from 0 to 65535, or that is taken, ends it with one line and status 2.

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
  '.txt': 'text/plain; charset=utf-8',
  '.map': 'application/json',
};

function answer(res, status, text) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-cache' });
  res.end(text + '\n');
}

// The file a request names inside base, or null when it names none (a malformed escape such as
// "/%", a NUL byte, or a path that climbs out of base).
function fileOf(base, target) {
  let name;
  try {
    name = decodeURIComponent(new URL(target, 'http://localhost').pathname);
  } catch {
    return null;
  }
  if (name.includes('\0')) return null;
  const file = path.normalize(path.join(base, name));
  return file === base || file.startsWith(base + path.sep) ? file : null;
}

export function serve(root, port = 0) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      answer(res, 405, 'only GET and HEAD');
      return;
    }
    let file = fileOf(base, req.url);
    if (!file) {
      answer(res, 400, 'bad request');
      return;
    }
    fs.stat(file, (statError, stat) => {
      if (!statError && stat.isDirectory()) file = path.join(file, 'index.html');
      fs.readFile(file, (err, data) => {
        if (err) {
          answer(res, 404, 'not found');
          return;
        }
        res.writeHead(200, {
          'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
          'Cache-Control': 'no-cache',
        });
        res.end(req.method === 'HEAD' ? undefined : data);
      });
    });
  });
  // A connection that sends what is not HTTP at all gets its 400 from here.
  server.on('clientError', (err, socket) => {
    if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve(server);
    });
  });
}

// The port argument as a number, or null when it is not a whole number from 0 to 65535.
export function parsePort(text) {
  if (text === undefined) return 8080;
  if (!/^\d{1,5}$/.test(text)) return null;
  const port = Number(text);
  return port <= 65535 ? port : null;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const root = process.argv[2] || path.join(here, '..', 'build-web', 'site');
  const port = parsePort(process.argv[3]);
  if (port === null) {
    console.error(`serve.mjs: "${process.argv[3]}" is not a port (a number from 0 to 65535)`);
    process.exit(2);
  }
  if (!fs.existsSync(path.join(root, 'quenox.wasm'))) {
    console.error(`serve.mjs: ${root} holds no quenox.wasm: run "make web" first`);
    process.exit(1);
  }
  try {
    const server = await serve(root, port);
    console.log(`serving http://127.0.0.1:${server.address().port}/`);
  } catch (e) {
    const why = e.code === 'EADDRINUSE' ? 'is in use' : e.code === 'EACCES' ? 'is not open to this user'
      : `cannot be used (${e.code || e.message})`;
    console.error(`serve.mjs: port ${port} ${why}`);
    process.exit(2);
  }
}
