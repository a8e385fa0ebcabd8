// SPDX-License-Identifier: GPL-3.0-or-later
// compare.mjs -- the WebAssembly engine (in a Node.js worker thread, fed as the page feeds it)
// against the native binary: the same dialogue must print the same lines, byte for byte, but
// for the clock readings. Then the worker's own behaviour: a search it must interrupt, and the
// two ways a worker ends.
//
// Usage: node --no-experimental-fetch compare.mjs NATIVE_BINARY SITE_DIR

import assert from 'node:assert/strict';
import { startNative, startWasm } from './hosts.mjs';

const [nativeBinary, siteDir] = process.argv.slice(2);
if (!nativeBinary || !siteDir) {
  console.error('usage: compare.mjs NATIVE_BINARY SITE_DIR');
  process.exit(2);
}

// Each step is sent, then waited for: a synchronous command by an "isready" behind it, a
// search by its "bestmove". Feeding a step only when the one before has been answered keeps
// the search from reading the next line while it runs, which would make the transcript
// depend on timing.
const KIWIPETE = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1';
const STEPS = [
  ['board', 'moves', 'perft 3'],                                       // console mode, start
  ['uci'],
  ['go depth 5'],                                                      // node counts, PV
  [`position fen ${KIWIPETE}`, 'board', 'moves', 'captures', 'attacks', 'hung', 'perft 3'],
  ['go depth 5'],
  ['position startpos moves e2e4 d7d5 e4d5 d8d5 b1c3', 'eval', 'hung', 'captures', 'evasions'],
  ['setboard 6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1', 'go depth 5'],          // a mate score
  ['position fen 8/8/8/8/8/8/8/8 w - - 0 1', 'board', 'isready'],       // a refused FEN
];

// The clock is the one thing allowed to differ: "time 12", "time: 0.012", "nps 819000",
// "Nodes/sec: 10330000".
function unclock(line) {
  return line
    .replace(/\btime \d+/g, 'time T')
    .replace(/time: \d+\.\d{3}/g, 'time: T')
    .replace(/\bnps \d+/g, 'nps N')
    .replace(/Nodes\/sec: \d+/g, 'Nodes/sec: N');
}

async function transcript(engine) {
  await engine.line((l) => l.includes('Quenox'));
  for (const step of STEPS) {
    for (const line of step) engine.send(line);
    const last = step[step.length - 1];
    if (last.startsWith('go') || last === 'uci') {
      await engine.line((l) => l.startsWith(last === 'uci' ? 'uciok' : 'bestmove'));
    } else {
      engine.send('isready');
      await engine.line((l) => l === 'readyok');
    }
  }
  engine.send('quit');
  await engine.line((l) => l === 'Bye');
  const status = await engine.exited;
  return { lines: engine.seen.map(unclock), status };
}

async function main() {
  const [native, wasm] = await Promise.all([transcript(startNative(nativeBinary)),
                                            transcript(startWasm(siteDir))]);
  assert.equal(native.lines.at(-1), 'Bye');
  assert.ok(native.lines.some((l) => l.startsWith('Nodes: 9322 ')), 'perft 3 ran');
  assert.ok(native.lines.some((l) => / score mate /.test(l)), 'the mate search ran');
  assert.deepEqual(wasm.lines, native.lines, 'the WebAssembly engine prints what the native one prints');
  assert.equal(wasm.status, 0, '"quit" ends the worker with status 0');
  console.log(`ok: ${native.lines.length} lines identical to the native build's`);

  // While it searches the worker reads its input: "isready" is answered there as natively
  // and the search goes on, another command is refused, "stop" ends an infinite search, and
  // "quit" ends even a running search.
  const e = startWasm(siteDir);
  e.send('uci');
  e.send('go infinite');
  await e.line((l) => l.startsWith('info depth 6'));
  e.send('isready');
  await e.line((l) => l === 'readyok');
  e.send('board');
  await e.line((l) => l === 'Unexpected command: board');
  e.send('stop');
  assert.match(await e.line((l) => !l.startsWith('info')), /^bestmove [a-h][1-8][a-h][1-8]/);
  e.send('go infinite');
  await e.line((l) => l.startsWith('info depth 5'));
  e.send('quit');
  await e.line((l) => l === 'Quitting during think, bye');
  assert.equal(await e.exited, 0);
  console.log('ok: "isready", "stop" and "quit" reach a running search');

  // The end of input ends the engine with status 1, also when it comes in the middle of a
  // search (the search sees waiting input and the read meets the end).
  for (const before of [[], ['go infinite']]) {
    const c = startWasm(siteDir);
    for (const line of before) c.send(line);
    await c.line((l) => l.includes('Quenox'));
    if (before.length) await c.line((l) => /^ *6 /.test(l));
    c.close();
    assert.equal(await c.exited, 1, `closed input after [${before}] ends with status 1`);
  }
  console.log('ok: the end of input ends the worker with status 1');
}

main().then(() => process.exit(0), (e) => { console.error(e); process.exit(1); });
