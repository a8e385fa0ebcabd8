// SPDX-License-Identifier: GPL-3.0-or-later
// package.mjs -- the npm package as a web developer meets it: the tarball installed into a
// scratch project, then the worker driven through "uci", "isready", "position", "go depth 6",
// a search that "stop" ends, and "quit", once in a Node.js worker thread (plain node, no
// flags) and once in headless Chromium from a plain static server without isolation headers.
//
// Usage: node package.mjs QUENOX-VERSION.tgz

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch } from './browser-launch.mjs';
import { startStaticServer } from './static-server.mjs';

const [tarball] = process.argv.slice(2);
if (!tarball) {
  console.error('usage: package.mjs QUENOX-VERSION.tgz');
  process.exit(2);
}

// The dialogue, the same in both hosts: `worker` has post(line) and lines arriving through
// next(predicate) (the first line, from now, for which it holds); returns what it saw.
const DIALOGUE = `async (post, next) => {
  const seen = {};
  post('uci');
  seen.id = await next((l) => l.startsWith('id name '));
  await next((l) => l === 'uciok');
  post('isready');
  await next((l) => l === 'readyok');
  post('position startpos moves e2e4 e7e5');
  post('go depth 6');
  seen.depth6 = await next((l) => l.startsWith('info depth 6 '));
  seen.bestmove = await next((l) => l.startsWith('bestmove'));
  post('go infinite');
  await next((l) => l.startsWith('info depth 4 '));
  post('stop');
  seen.stopped = await next((l) => l.startsWith('bestmove'));
  post('quit');
  return seen;
}`;

function checkSeen(seen, where) {
  assert.match(seen.id, /^id name Quenox /, `${where}: the engine's name`);
  assert.match(seen.depth6, / pv [a-h][1-8][a-h][1-8]/, `${where}: a depth-6 report`);
  assert.match(seen.bestmove, /^bestmove [a-h][1-8][a-h][1-8]/, `${where}: a best move`);
  assert.match(seen.stopped, /^bestmove [a-h][1-8][a-h][1-8]/, `${where}: "stop" ends the search`);
  console.log(`ok: ${where}: ${seen.id}; ${seen.bestmove}; stopped with ${seen.stopped}`);
}

const NODE_SCRIPT = `'use strict';
const { Worker } = require('node:worker_threads');
const engine = new Worker(require.resolve('quenox'));
const waiting = [];
const queue = [];
engine.on('message', (line) => {
  queue.push(line);
  if (waiting.length) waiting.shift()();
});
function next(predicate) {
  return new Promise((resolve) => {
    const look = () => {
      while (queue.length) { const l = queue.shift(); if (predicate(l)) { resolve(l); return; } }
      waiting.push(look);
    };
    look();
  });
}
const exited = new Promise((resolve) => engine.on('exit', resolve));
(${DIALOGUE})((line) => engine.postMessage(line), next).then(async (seen) => {
  seen.status = await exited;
  console.log(JSON.stringify(seen));
});
`;

// The page records the worker's error events, as a page that takes one for a crash would.
const PAGE = `<!doctype html><meta charset="utf-8"><title>quenox package</title>
<script>
window.drive = async () => {
  const engine = new Worker('node_modules/quenox/quenox.js');
  const errors = [];
  engine.onerror = (event) => { errors.push(event.message || 'an error event'); };
  const waiting = [], queue = [];
  engine.onmessage = (event) => { queue.push(event.data); if (waiting.length) waiting.shift()(); };
  const next = (predicate) => new Promise((resolve) => {
    const look = () => {
      while (queue.length) { const l = queue.shift(); if (predicate(l)) { resolve(l); return; } }
      waiting.push(look);
    };
    look();
  });
  const seen = await (${DIALOGUE})((line) => engine.postMessage(line), next);
  await new Promise((resolve) => setTimeout(resolve, 500));
  seen.errors = errors;
  return seen;
};
</script>`;

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quenox-package-'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quenox-chromium-'));
  try {
    fs.writeFileSync(path.join(scratch, 'package.json'), '{ "name": "scratch", "private": true }\n');
    execFileSync('npm', ['install', '--no-audit', '--no-fund', '--no-package-lock', path.resolve(tarball)],
                 { cwd: scratch, stdio: ['ignore', 'ignore', 'inherit'] });
    const installed = path.join(scratch, 'node_modules', 'quenox');
    assert.deepEqual(fs.readdirSync(installed).sort(),
                     ['COPYING', 'NOTICES.txt', 'README.md', 'package.json', 'quenox-node.js', 'quenox-node.wasm',
                      'quenox.js', 'quenox.wasm']);
    const meta = JSON.parse(fs.readFileSync(path.join(installed, 'package.json'), 'utf8'));
    assert.equal(meta.license, 'GPL-3.0-or-later');

    // Node.js: a worker thread, and the plain error of a require on the main thread.
    fs.writeFileSync(path.join(scratch, 'run.cjs'), NODE_SCRIPT);
    const out = execFileSync(process.execPath, ['run.cjs'], { cwd: scratch, encoding: 'utf8', timeout: 60000 });
    const seen = JSON.parse(out.trim().split('\n').at(-1));
    checkSeen(seen, 'Node.js worker thread');
    assert.equal(seen.status, 0, '"quit" ends the worker thread with status 0');
    let refused = '';
    try {
      execFileSync(process.execPath, ['-e', "require('quenox')"], { cwd: scratch, stdio: ['ignore', 'ignore', 'pipe'] });
    } catch (e) {
      refused = String(e.stderr);
    }
    assert.match(refused, /quenox\.js is a worker script: start it with new Worker/, 'a require on the main thread says why');
    assert.ok(refused.length < 1000 && !refused.includes('var Module'), `and prints no code: ${refused.length} bytes`);

    // The README's lists are the engine's own: every option its "uci" declares, every command
    // its "help" lists, and no placeholder left.
    const readme = fs.readFileSync(path.join(installed, 'README.md'), 'utf8');
    assert.doesNotMatch(readme, /@[A-Z]+@/, 'no placeholder left in the README');
    fs.writeFileSync(path.join(scratch, 'ask.cjs'), `'use strict';
const { Worker } = require('node:worker_threads');
const engine = new Worker(require.resolve('quenox'));
const seen = [];
engine.on('message', (l) => seen.push(l));
engine.on('exit', () => console.log(JSON.stringify(seen)));
engine.postMessage('uci\\nhelp\\nquit');
`);
    const answer = JSON.parse(execFileSync(process.execPath, ['ask.cjs'], { cwd: scratch, encoding: 'utf8', timeout: 60000 }));
    const optionNames = answer.filter((l) => l.startsWith('option name ')).map((l) => /^option name (.+?) type /.exec(l)[1]);
    assert.ok(optionNames.length >= 5, `the engine declares its options: ${optionNames}`);
    for (const name of optionNames) assert.ok(readme.includes(`- \`${name}\` (`), `the README lists the option ${name}`);
    assert.equal((readme.match(/^- `/gm) || []).length, optionNames.length, 'and no option the engine lacks');
    const commands = answer.filter((l) => /^ {2}\S/.test(l)).map((l) => l.trim().split(/\s{2,}/)[0]);
    for (const c of commands) assert.ok(readme.includes(c), `the README lists the command ${c}`);

    // Chromium, served without isolation: no SharedArrayBuffer on the page at all.
    fs.writeFileSync(path.join(scratch, 'index.html'), PAGE);
    const server = await startStaticServer(scratch);
    const browser = await launch(profile);
    try {
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(String(e)));
      await page.goto(server.url);
      assert.equal(await page.evaluate(() => self.crossOriginIsolated || typeof SharedArrayBuffer !== 'undefined'), false,
                   'the page is not isolated and has no SharedArrayBuffer');
      const seenThere = await page.evaluate(() => window.drive());
      checkSeen(seenThere, 'Chromium Web Worker, plain static server');
      assert.deepEqual(seenThere.errors, [], '"quit" ends the Web Worker without an error event');
      assert.deepEqual(errors, [], 'the page logged no errors');
    } finally {
      await browser.close();
      server.close();
    }
    // The project's README gives the package's size: within 5 % of the tarball's.
    const size = fs.statSync(tarball).size;
    const projectReadme = fs.readFileSync(new URL('../../README.md', import.meta.url), 'utf8');
    const stated = /about (\d+(?:\.\d+)?) kB gzipped/.exec(projectReadme);
    assert.ok(stated, 'the README states the package\'s size');
    assert.ok(Math.abs(Number(stated[1]) * 1000 - size) <= 0.05 * size,
              `the README's ${stated[1]} kB is the package's ${(size / 1000).toFixed(1)} kB, within 5 %`);
    console.log(`ok: the package ${path.basename(tarball)}, ${(size / 1000).toFixed(1)} kB gzipped`);
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (e) => { console.error(e); process.exit(1); });
