// SPDX-License-Identifier: GPL-3.0-or-later
// serve.mjs (test) -- web/serve.mjs as a person runs it: bad requests get a 400 and the server
// goes on serving; a port that is not a number, out of range or taken ends it with one line
// and status 2.
//
// Usage: node serve.mjs SITE_DIR

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const [siteDir] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: serve.mjs SITE_DIR');
  process.exit(2);
}
const server = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'web', 'serve.mjs');

// Runs the server with `args`; resolves with its output once it exits, or once it prints its
// address (then the child is still running).
function run(args) {
  const child = spawn(process.execPath, [server, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '', err = '';
  return new Promise((resolve) => {
    child.stdout.on('data', (d) => {
      out += d;
      const m = /serving http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve({ child, port: Number(m[1]) });
    });
    child.stderr.on('data', (d) => { err += d; });
    child.on('exit', (status) => resolve({ status, out, err }));
  });
}

// Sends raw bytes and resolves with the status line of the answer.
function raw(port, bytes) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.write(bytes));
    let got = '';
    socket.on('data', (d) => { got += d; });
    socket.on('end', () => resolve(got.split('\r\n')[0]));
    socket.on('error', reject);
    socket.setTimeout(5000, () => { socket.destroy(); reject(new Error(`no answer to ${JSON.stringify(bytes)}`)); });
  });
}

const get = (port, target) => raw(port, `GET ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`);

async function main() {
  const s = await run([siteDir, '0']);
  assert.ok(s.child, `the server starts: ${s.err}`);
  try {
    const cases = [
      ['/%', 'HTTP/1.1 400 Bad Request'],              // a malformed escape
      ['/%E0%A4%A', 'HTTP/1.1 400 Bad Request'],       // a cut-off UTF-8 sequence
      ['/a%00b', 'HTTP/1.1 400 Bad Request'],          // a NUL byte
      ['/..%2F..%2Fetc%2Fpasswd', 'HTTP/1.1 400 Bad Request'],  // out of the site
      ['/no-such-file', 'HTTP/1.1 404 Not Found'],
      ['/', 'HTTP/1.1 200 OK'],
      ['/quenox.wasm', 'HTTP/1.1 200 OK'],
    ];
    for (const [target, want] of cases) assert.equal(await get(s.port, target), want, target);
    assert.equal(await raw(s.port, 'not http at all\r\n\r\n'), 'HTTP/1.1 400 Bad Request', 'not HTTP');
    assert.equal(await get(s.port, '/index.html'), 'HTTP/1.1 200 OK', 'still serving after the bad ones');
    console.log(`ok: ${cases.length + 1} requests answered, the bad ones with 400, and the server goes on`);
  } finally {
    s.child.kill();
  }

  // A port taken by another listener, and ports that are not ports.
  const taken = net.createServer();
  await new Promise((resolve) => taken.listen(0, '127.0.0.1', resolve));
  const busy = String(taken.address().port);
  for (const port of ['abc', '70000', '-1', '80.5', '', busy]) {
    const r = await run([siteDir, port]);
    assert.equal(r.status, 2, `port "${port}" ends the server with status 2`);
    assert.equal(r.out, '', `port "${port}": nothing on standard output`);
    assert.match(r.err, /^serve\.mjs: [^\n]+\n$/, `port "${port}": one line: ${r.err}`);
  }
  taken.close();
  console.log('ok: a bad or taken port gets one line and status 2');
}

main().then(() => process.exit(0), (e) => { console.error(e); process.exit(1); });
