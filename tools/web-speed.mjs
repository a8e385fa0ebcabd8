// SPDX-License-Identifier: GPL-3.0-or-later
// web-speed.mjs -- the engine's speed on the ten benchmark positions, native and WebAssembly
// (in a Node.js worker thread and in headless Chromium): each engine runs the "bench" command
// to a fixed depth, and the nodes and milliseconds of each position's last report are summed.
// The node totals must agree, since every build searches the same tree.
//
// Usage: node tools/web-speed.mjs NATIVE_BINARY SITE_DIR [DEPTH]
//        [more SITE_DIRs, e.g. of a differently built engine, after the depth]

import { startNative, startWasm } from '../tests/web/hosts.mjs';
import { launch } from '../tests/web/browser-launch.mjs';
import { serve } from '../web/serve.mjs';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [nativeBinary, siteDir, depthArg, ...moreSites] = process.argv.slice(2);
const depth = Number(depthArg || 9);

// The dialogue: "bench N" searches each position up to N plies; each position's final
// "info depth" line (before the next "position" or the averages) carries its total time and
// nodes.
const DIALOGUE = ['uci', `bench ${depth}`];
const finished = (l) => l.startsWith('  nps: ');

function totals(lines) {
  let nodes = 0, ms = 0, last = null, positions = 0;
  const close = () => {
    if (!last) return;
    nodes += Number(/ nodes (\d+)/.exec(last)[1]);
    ms += Number(/ time (\d+)/.exec(last)[1]);
    positions++;
    last = null;
  };
  let inBench = false;
  for (const l of lines) {
    if (l.startsWith('position ')) { close(); inBench = true; }
    else if (l.startsWith('Averages')) close();
    else if (inBench && l.startsWith('info depth') && !l.includes(' currmove ')) last = l;
  }
  return { nodes, ms, positions, nps: Math.round(nodes / ms * 1000) };
}

async function runHosted(engine) {
  for (const line of DIALOGUE) engine.send(line);
  await engine.line(finished, 600000);
  engine.send('quit');
  await engine.exited;
  return totals(engine.seen);
}

async function runBrowser(dir) {
  const server = await serve(dir, 0);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quenox-chromium-'));
  const browser = await launch(profile);
  try {
    const page = await browser.newPage();
    // a blank page of the site, without the game's own engine beside the measured one
    await page.goto(`http://127.0.0.1:${server.address().port}/blank`);
    const lines = await page.evaluate(async (dialogue) => {
      const worker = new Worker('/quenox.js');
      const seen = [];
      await new Promise((resolve) => {
        worker.onmessage = ({ data: l }) => {
          seen.push(l);
          if (l.startsWith('  nps: ')) resolve();
        };
        for (const line of dialogue) worker.postMessage(line);
      });
      worker.terminate();
      return seen;
    }, DIALOGUE);
    return totals(lines);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

const report = (name, t, base) => console.log(
  `${name.padEnd(34)} ${String(t.nodes).padStart(10)} nodes ${String(t.ms).padStart(7)} ms ` +
  `${String(t.nps).padStart(9)} nps${base ? `  ${(100 * t.nps / base.nps).toFixed(0)}% of native` : ''}`);

const native = await runHosted(startNative(nativeBinary));
report(`native, depth ${depth}`, native);
for (const dir of [siteDir, ...moreSites]) {
  const node = await runHosted(startWasm(dir));
  report(`wasm in Node.js (${path.basename(path.dirname(dir))})`, node, native);
  const chromium = await runBrowser(dir);
  report(`wasm in Chromium (${path.basename(path.dirname(dir))})`, chromium, native);
  for (const t of [node, chromium]) {
    if (t.nodes !== native.nodes || t.positions !== 10) console.log('  NOTE: not the native tree');
  }
}
process.exit(0);
