// SPDX-License-Identifier: GPL-3.0-or-later
// compare.mjs -- the WebAssembly engine (in a Node.js worker thread, fed as the page feeds it)
// against the native binary: the same dialogue must print the same lines, byte for byte, but
// for the clock readings. Then the worker's own behaviour: a search it must interrupt, "quit",
// and the messages it takes; last, the page's share of the engine's "hung" total by piece.
//
// Usage: node compare.mjs NATIVE_BINARY SITE_DIR

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startNative, startWasm } from './hosts.mjs';
import { hangingPieces } from '../../web/exchange.mjs';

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
const CHESS960 = '1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1';
const STEPS = [
  ['board', 'moves', 'perft 3'],                                       // console mode, start
  ['uci'],
  ['go depth 5'],                                                      // node counts, PV
  [`position fen ${KIWIPETE}`, 'board', 'moves', 'captures', 'attacks', 'hung', 'perft 3'],
  ['go depth 5'],
  ['position startpos moves e2e4 d7d5 e4d5 d8d5 b1c3', 'eval', 'hung', 'captures', 'evasions'],
  ['setboard 6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1', 'go depth 5'],          // a mate score
  // Chess960: castling written as the king taking its rook, a refused castling field
  ['setoption name UCI_Chess960 value true', `position fen ${CHESS960}`, 'board', 'moves', 'perft 3'],
  ['go depth 5 searchmoves g1h1 g1b1'],
  [`position fen ${CHESS960} moves g1b1 g8h8`, 'go depth 5'],
  ['position fen 4k3/8/8/8/8/8/8/4K2R w KQ - 0 1', 'board', 'setoption name UCI_Chess960 value false'],
  ['position fen 8/8/8/8/8/8/8/8 w - - 0 1', 'board', 'isready'],       // a refused FEN
];

// Positions with pieces hanging for the side to move, of both colours, and in exchanges of
// several attackers of mixed kinds on one square.
const HANGING_FENS = [
  'r1bqkbnr/pppp1ppp/2n5/8/3NP3/8/PPP2PPP/RNBQKB1R b KQkq - 0 4',            // the Scotch
  'r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4',      // f7 attacked twice
  'r3k3/1P6/8/8/3n4/8/2B5/4K3 w - - 0 1',                                     // a bishop to a knight
  '4r1k1/8/3p1p2/8/4N3/8/8/4K3 w - - 0 1',                                    // a pinned knight
  'r1b1k2r/ppppqppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQK2R b KQkq - 0 6',  // quiet, nothing hangs
  '2r3k1/5ppp/8/3q4/3R4/3Q4/5PPP/6K1 b - - 0 1',                              // queen against rook and queen
  'rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq - 1 3',             // mated; nothing to take
  '1k6/8/2n1b3/3R4/2N1B3/8/8/6K1 b - - 0 1',                                  // a rook among minors
  'r2qk2r/ppp2ppp/2n1bn2/2bpp3/4P3/2NP1N2/PPPBBPPP/R2QK2R w KQkq - 0 7',      // central tension
  '8/8/3k4/3p4/2P1P3/8/8/3K4 b - - 0 1',                                      // a pawn to two pawns
];

// The pieces of a FEN's board, as exchange.mjs takes them.
function piecesOf(fen) {
  const pieces = [];
  fen.split(' ')[0].split('/').forEach((row, r) => {
    let f = 0;
    for (const c of row) {
      if (/\d/.test(c)) { f += Number(c); continue; }
      pieces.push({ square: 'abcdefgh'[f] + (8 - r), type: c.toLowerCase(), colour: c === c.toUpperCase() ? 'white' : 'black' });
      f++;
    }
  });
  return pieces;
}

// The clock is the one thing allowed to differ: "time 12", "time: 0.012", "nps 819000",
// "Nodes/sec: 10330000"; and the bound of "Threads", since the browser's engine searches on
// one thread only ("max 1"). The browser's engine has no endgame tables: the native engine's
// Syzygy options are left out of the comparison (transcript drops them).
function unclock(line) {
  return line
    .replace(/^(option name Threads type spin default 1 min 1 max )\d+$/, '$1M')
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
  return { lines: engine.seen.filter((l) => !l.startsWith('option name Syzygy')).map(unclock), status };
}

// While it searches the worker reads its input: "isready" is answered there as natively and
// the search goes on, another command is refused, "stop" ends an infinite search, and "quit"
// ends even a running search.
async function interrupted(dir) {
  const e = startWasm(dir);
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

  // Both modules, which read during a search in different ways: quenox.js hands over to
  // quenox-node.js (so the copy without quenox.wasm runs all the same), and falls back to its
  // own module when quenox-node.js or its quenox-node.wasm is not there.
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quenox-modules-'));
  try {
    for (const [name, leftOut] of [['quenox-node.js', ['quenox.wasm']],
                                   ['quenox.js alone', ['quenox-node.js', 'quenox-node.wasm']],
                                   ['quenox.js, quenox-node.wasm missing', ['quenox-node.wasm']]]) {
      const dir = path.join(scratch, name.replace(/\W+/g, '-'));
      fs.mkdirSync(dir);
      for (const f of ['quenox.js', 'quenox.wasm', 'quenox-node.js', 'quenox-node.wasm']) {
        if (!leftOut.includes(f)) fs.copyFileSync(path.join(siteDir, f), path.join(dir, f));
      }
      await interrupted(dir);
      console.log(`ok: "isready", "stop" and "quit" reach a running search (${name})`);
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }

  // A message may hold several lines; one that is not a string is ignored.
  const m = startWasm(siteDir);
  m.send({ not: 'a line' });
  m.send('uci\nisready');
  await m.line((l) => l === 'readyok');
  m.send('quit');
  assert.equal(await m.exited, 0);
  console.log('ok: several lines in one message, and a message that is not text');

  // The page marks hanging pieces with exchange.mjs's rule on the printed attack maps; the
  // marks must add up to the engine's own "hung" total in every position.
  const n = startNative(nativeBinary);
  await n.line((l) => l.includes('Quenox'));
  let checked = 0;
  for (const fen of HANGING_FENS) {
    n.send(`position fen ${fen}`);
    n.send('attacks');
    n.send('hung');
    const total = Number((await n.line((l) => l.startsWith('hung value: '))).slice(12));
    const printed = n.seen.slice(n.seen.lastIndexOf('white attacks'));
    const maps = { white: {}, black: {} };
    for (const colour of ['white', 'black']) {
      const at = printed.indexOf(`${colour} attacks`);
      for (let r = 0; r < 8; r++) {
        printed[at + 1 + r].trim().split(/\s+/).forEach((h, f) => { maps[colour]['abcdefgh'[f] + (8 - r)] = parseInt(h, 16); });
      }
    }
    const side = fen.split(' ')[1] === 'w' ? 'white' : 'black';
    const marked = hangingPieces(piecesOf(fen), maps, side).reduce((sum, h) => sum + h.gain, 0);
    assert.equal(marked * 100, total, `the marks add up to "hung" in ${fen}`);
    checked += total > 0;
  }
  assert.ok(checked >= 5, 'most rows have something hanging');
  n.send('quit');
  await n.exited;
  console.log(`ok: the page's hanging marks add up to "hung" in ${HANGING_FENS.length} positions`);
}

main().then(() => process.exit(0), (e) => { console.error(e); process.exit(1); });
