// SPDX-License-Identifier: GPL-3.0-or-later
// browser.mjs -- the page in a headless Chromium, as a player meets it.
//   1. Served by a plain static server (Python's http.server, no isolation headers): play two
//      moves against the engine (one dragged, one clicked), check its replies and its arrows'
//      colour, the attack overlay with the highlights under it, the SAN move list, take back
//      and forward, PGN out and PGN and FEN in, and a game as Black.
//   2. Served by web/serve.mjs: a table of positions, each checked for what the page must not
//      get wrong there (pinned pieces, mate, stalemate, hanging pieces of either colour, the
//      scores' point of view in analysis mode), then a promotion and a take back.
//   3. Given a stand-in engine that declares MultiPV and the strength options: the page's line
//      count and strength selector, and the options set for each kind of search.
//   4. Opened as a file, or from a server without quenox.wasm: the page says why it cannot
//      start.
// Screenshots of the game, a position, a mate and an analysis, each taken once every
// animation has ended.
//
// Usage: node browser.mjs SITE_DIR SCREENSHOT_DIR

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch } from './browser-launch.mjs';
import { startStaticServer } from './static-server.mjs';
import { serve } from '../../web/serve.mjs';

const [siteDir, shotDir] = process.argv.slice(2);
if (!siteDir || !shotDir) {
  console.error('usage: browser.mjs SITE_DIR SCREENSHOT_DIR');
  process.exit(2);
}

// The brush colours of app.mjs: the side making a move.
const WHITE_MOVE = 'rgb(40, 110, 255)', BLACK_MOVE = 'rgb(220, 40, 40)';
// How long a check waits for what the page must come to show. Only a failing run waits this
// long, and a test machine of two busy cores can hold back the engine and the board's frames
// for seconds, so it is generous.
const WAIT = 30000;

const square = async (page, board, key) => {
  const box = await (await page.$(board)).boundingBox();
  const flip = await page.evaluate((b) => document.querySelector(b).classList.contains('orientation-black'), board);
  const file = key.charCodeAt(0) - 97, rank = Number(key[1]) - 1;
  const col = flip ? 7 - file : file, row = flip ? rank : 7 - rank;
  return { x: box.x + (col + 0.5) * box.width / 8, y: box.y + (row + 0.5) * box.height / 8 };
};

// The engine's reply has come when the game holds `plies` moves, nothing is thinking and the
// engine's view of that position is drawn.
async function awaitReply(page, plies) {
  await page.waitForFunction((n) => {
    const p = window.quenoxPage;
    return p && p.played.length === n && !p.thinking && p.view && document.body.dataset.viewReady;
  }, { timeout: WAIT }, plies);
  return page.evaluate(() => window.quenoxPage.played.at(-1));
}

// Every piece and bar has stopped moving: chessground's animations leave no piece marked, and
// the page runs no CSS transition.
async function settled(page) {
  await page.waitForFunction(() => !document.querySelector('piece.anim, piece.fading') &&
    document.getAnimations().length === 0, { timeout: WAIT });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

async function shot(page, name) {
  await settled(page);
  const file = path.join(shotDir, name);
  await page.screenshot({ path: file, fullPage: true });
  console.log(`ok: screenshot ${file}`);
}

// The pieces chessground shows once its animations end, by square: { e4: 'white pawn', ... }.
const shownPieces = async (page) => (await settled(page), page.evaluate(() => Object.fromEntries(
  [...document.querySelectorAll('#play-board piece')].filter((p) => !p.classList.contains('ghost'))
    .map((p) => [p.cgKey, p.className.replace(/\s*(anim|fading|dragging)\b/g, '').trim()]))));

// The arrows on a board as their stroke colours, the first move's (the widest line) first.
// The board draws its arrows on its next animation frame, not when they are set, and a busy
// machine can hold that frame back: wait until at least `atLeast` are drawn before reading them.
async function arrowColours(page, board, atLeast = 1) {
  const selector = `${board} svg.cg-shapes line`;
  await page.waitForFunction((s, n) => document.querySelectorAll(s).length >= n, { timeout: WAIT }, selector, atLeast);
  return page.$$eval(selector, (ls) => ls
    .map((l) => ({ colour: l.getAttribute('stroke'), width: Number(l.getAttribute('stroke-width')) }))
    .sort((a, b) => b.width - a.width).map((a) => a.colour));
}

async function drag(page, from, to) {
  const a = await square(page, '#play-board', from), b = await square(page, '#play-board', to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 8 });
  await page.mouse.up();
}

async function click(page, key) {
  const at = await square(page, '#play-board', key);
  await page.mouse.click(at.x, at.y);
}

const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);

// Opens the page (with `query`) and waits until the engine's view is drawn; errors it logs go
// to `errors`.
async function openPage(browser, base, query, errors, prepare = null) {
  const status = /^(your move|game over)/;
  const page = await browser.newPage();
  if (prepare) await prepare(page);
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(base + query);
  await page.waitForFunction((s) => new RegExp(s).test(document.getElementById('status').textContent) &&
                             document.body.dataset.viewReady, { timeout: WAIT }, status.source);
  await page.select('#think-time', '500');
  return page;
}

// ---- 1. the game, from a plain static server -------------------------------------------------

async function playGame(browser, base, errors) {
  const page = await openPage(browser, base, '', errors);
  assert.equal(await page.evaluate(() => self.crossOriginIsolated || typeof SharedArrayBuffer !== 'undefined'), false,
               'the page runs without isolation and without SharedArrayBuffer');
  const coordStyle = await page.$eval('#play-board coords coord', (c) => {
    const s = getComputedStyle(c);
    return { color: s.color, shadow: s.textShadow };
  });
  assert.equal(coordStyle.color, 'rgb(255, 255, 255)', 'coordinates in white');
  assert.match(coordStyle.shadow, /rgb\(0, 0, 0\)/, 'with a dark outline, readable on both square colours');
  assert.match(await text(page, 'variant-note'), /^Standard chess only/, 'the page names the one variant it plays');

  // 1. e2e4, dragged; the engine (Black) thinks and draws its line, its own moves in red.
  await drag(page, 'e2', 'e4');
  await page.waitForFunction(() => window.quenoxPage.thinking && window.quenoxPage.view &&
    document.querySelectorAll('#play-board svg.cg-shapes line').length >= 2, { timeout: WAIT });
  const colours = await arrowColours(page, '#play-board');
  assert.equal(colours[0], BLACK_MOVE, 'the engine playing Black: its move is drawn red');
  assert.ok(colours.slice(1).includes(WHITE_MOVE), 'and White\'s answer blue');
  const reply1 = await awaitReply(page, 2);

  // 2. g1f3, clicked (legal whatever Black answered to 1. e4)
  await click(page, 'g1');
  await click(page, 'f3');
  const reply2 = await awaitReply(page, 4);
  const game = await page.evaluate(() => window.quenoxPage.played.join(' '));
  assert.match(game, /^e2e4 [a-h][1-8][a-h][1-8] g1f3 [a-h][1-8][a-h][1-8]$/, 'the moves were made');
  const sans = await page.$$eval('#moves span', (s) => s.map((e) => e.textContent));
  assert.deepEqual([sans[0], sans[2]], ['e4', 'Nf3'], 'the move list is in SAN');
  assert.equal(sans.length, 4);
  console.log(`ok: played ${game} (${sans.join(' ')})`);

  // The board shows the engine's last move: a black piece on its destination, nothing left
  // on its origin, and both squares marked as the last move.
  const pieces = await shownPieces(page);
  const [from, to] = [reply2.slice(0, 2), reply2.slice(2, 4)];
  assert.match(pieces[to] || '', /^black /, `a black piece stands on ${to}`);
  assert.equal(pieces[from], undefined, `${from} is empty`);
  assert.equal(pieces.e4, 'white pawn', 'the first move stands');
  assert.equal(pieces.f3, 'white knight', 'the second move stands');

  // The attack overlay: every square the engine's maps say is attacked is shaded, with the
  // attacker counts of both colours, and no other square is; the last move stays marked.
  await page.click('#show-attacks');
  await page.waitForFunction(() => document.querySelector('#view-board square.atk'), { timeout: WAIT });
  const { expected, shaded, lastMove } = await page.evaluate(() => {
    const maps = window.quenoxPage.view.maps, want = {};
    for (const sq of Object.keys(maps.white)) {
      const w = Math.min(maps.white[sq] & 7, 3), b = Math.min(maps.black[sq] & 7, 3);
      if (w || b) want[sq] = `${w}${b}`;
    }
    const got = {};
    for (const s of document.querySelectorAll('#view-board square.atk')) {
      const w = /\bw(\d)\b/.exec(s.className), b = /\bb(\d)\b/.exec(s.className);
      got[s.cgKey] = `${w ? w[1] : 0}${b ? b[1] : 0}`;
    }
    const last = [...document.querySelectorAll('#view-board square.last-move')].map((s) => getComputedStyle(s).backgroundColor);
    return { expected: want, shaded: got, lastMove: last };
  });
  assert.ok(Object.keys(expected).length >= 20, 'the engine reported attacked squares');
  assert.deepEqual(shaded, expected, 'the overlay shades exactly the attacked squares');
  assert.equal(lastMove.length, 2, 'the last move is marked under the overlay');
  for (const c of lastMove) assert.notEqual(c, 'rgba(0, 0, 0, 0)', 'with its highlight colour');
  console.log(`ok: ${Object.keys(shaded).length} squares shaded after ${reply1} and ${reply2}, the last move marked`);
  await shot(page, 'game.png');

  // Back and forward through the game, then a take back that drops the engine's reply.
  await page.click('#nav-back');
  await page.waitForFunction(() => window.quenoxPage.cursor === 3 && document.body.dataset.viewReady);
  await page.click('#nav-start');
  await page.waitForFunction(() => window.quenoxPage.cursor === 0);
  assert.equal((await shownPieces(page)).e2, 'white pawn', 'the start position is shown');
  await page.click('#nav-forward');
  await page.waitForFunction(() => window.quenoxPage.cursor === 1);
  await page.click('#nav-end');
  await page.waitForFunction(() => window.quenoxPage.cursor === 4 && !window.quenoxPage.thinking);
  assert.equal((await shownPieces(page)).f3, 'white knight', 'forward to the last move');
  await page.click('#take-back');
  await page.waitForFunction(() => window.quenoxPage.line.length === 2 && window.quenoxPage.cursor === 2 &&
    document.getElementById('status').textContent === 'your move');
  console.log('ok: back, forward and take back');

  // PGN out; a PGN in (from another game) and a FEN in.
  await page.click('#copy-pgn');
  const pgn = await page.$eval('#pgn-text', (t) => t.value);
  assert.match(pgn, /\[White "Player"\]/);
  assert.match(pgn, /\[Black "Quenox"\]/);
  assert.match(pgn, new RegExp(`1\\. e4 ${sans[1].replace(/[+]/g, '\\+')} \\*$`), `the PGN holds the moves: ${pgn}`);
  await page.$eval('#pgn-text', (t) => {
    t.value = '[Event "Club match"]\n[White "Ann Example"]\n[Black "Bo Example"]\n[Result "*"]\n\n1. d4 d5 2. c4 e6 3. Nc3 *';
  });
  await page.click('#load');
  // The person plays the side to move of a loaded game: Black here, so the board turns.
  await page.waitForFunction(() => window.quenoxPage.line.join(' ') === 'd4 d5 c4 e6 Nc3' &&
    document.getElementById('status').textContent === 'your move', { timeout: WAIT });
  assert.ok(await page.$('#play-board.orientation-black'), 'the board shows Black at the bottom');
  // Copied back, the loaded game keeps its own headers.
  await page.click('#copy-pgn');
  const loadedPgn = await page.$eval('#pgn-text', (t) => t.value);
  for (const h of ['[Event "Club match"]', '[White "Ann Example"]', '[Black "Bo Example"]', '[Result "*"]'])
    assert.ok(loadedPgn.includes(h), `the loaded game's ${h} is kept: ${loadedPgn}`);
  assert.doesNotMatch(loadedPgn, /Quenox|Player/, 'and no players are made up');
  // Bad pastes: each refused with its reason, the game left as it was.
  for (const [paste, why] of [
    ['not a game', /^not a PGN \(.+\); the game is unchanged$/],
    ['1. e4 e5 2. Ke3 Nf6 *', /^not a PGN \(move 2\. Ke3 is not legal there\); the game is unchanged$/],
    ['1. e4 e5 2. Nf3 Ke6 *', /^not a PGN \(move 2… Ke6 is not legal there\); the game is unchanged$/],
    ['rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', /^not a usable FEN \(piece data is invalid \(invalid piece\): "x" on rank 7 \("ppppxppp"\)\)/],
    ['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1', /^not a usable FEN \(side-to-move is invalid\)/],
  ]) {
    await page.$eval('#pgn-text', (t, v) => { t.value = v; }, paste);
    await page.click('#load');
    assert.match(await text(page, 'status'), why, paste);
    assert.equal(await page.evaluate(() => window.quenoxPage.line.length), 5, `a bad paste leaves the game: ${paste}`);
  }
  // A game drawn by repetition: the result is named and nobody moves.
  await page.$eval('#pgn-text', (t) => { t.value = '1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 *'; });
  await page.click('#load');
  await page.waitForFunction(() => window.quenoxPage.line.length === 8 && document.body.dataset.viewReady, { timeout: WAIT });
  assert.equal(await text(page, 'result'), '½-½, threefold repetition: a draw');
  assert.equal(await text(page, 'status'), 'game over: ½-½, threefold repetition: a draw');
  assert.equal(await text(page, 'eval-label'), '½-½', 'the bar says it too');
  assert.equal(await page.evaluate(() => window.quenoxPage.thinking), false, 'the engine does not move');
  // chess.js takes a position with the side not to move in check; the engine does not.
  await page.$eval('#pgn-text', (t) => { t.value = '4k3/8/8/8/8/8/4R3/4K3 w - - 0 1'; });
  await page.click('#load');
  await page.waitForFunction(() => /^the engine refuses this position \(FEN error: Black is in check with White to move\); the game is unchanged$/
    .test(document.getElementById('status').textContent), { timeout: WAIT });
  assert.equal(await page.evaluate(() => window.quenoxPage.line.length), 8, 'a refused position leaves the game');
  await page.$eval('#pgn-text', (t) => { t.value = '8/8/8/4k3/8/8/4P3/4K3 w - - 0 1'; });
  await page.click('#load');
  await page.waitForFunction(() => window.quenoxPage.game.fen() === '8/8/8/4k3/8/8/4P3/4K3 w - - 0 1' &&
    document.body.dataset.viewReady, { timeout: WAIT });
  console.log('ok: PGN copied, PGNs and a FEN loaded, a repetition named, bad pastes refused');

  // A new game as Black: the engine opens, its move drawn blue; Flip turns the board.
  await page.click('#new-black');
  await page.waitForFunction(() => window.quenoxPage.thinking &&
    document.querySelectorAll('#play-board svg.cg-shapes line').length >= 1, { timeout: WAIT });
  assert.equal((await arrowColours(page, '#play-board'))[0], WHITE_MOVE, 'the engine playing White: its move is blue');
  await awaitReply(page, 1);
  assert.ok(await page.$('#play-board.orientation-black'), 'Black at the bottom');
  await page.click('#flip');
  assert.ok(await page.$('#play-board.orientation-white'), 'flipped');
  console.log('ok: a game as Black, and the board flipped');

  // At the weakest level the engine still takes its think time (0.5 s here) and plays a
  // legal move; the "info" line it shows is that move's.
  await page.select('#strength', '1000');
  const asked = Date.now();
  await page.click('#new-black');
  const weak = await awaitReply(page, 1);
  assert.ok(Date.now() - asked >= 450, `the weak engine took its time: ${Date.now() - asked} ms`);
  assert.match(weak, /^[a-h][1-8][a-h][1-8]$/, `a move: ${weak}`);
  await page.select('#strength', '');
  console.log(`ok: the weakest level answers ${weak} in its think time`);
  await page.close();
}

// ---- 2. a table of positions, from web/serve.mjs ---------------------------------------------

// Each row: a position, and what the engine's view must show there.
//   legal      the captures drawn as arrows (from + to + promotion), sorted
//   refused    the engine's captures that are not legal, marked as such in the text
//   refusedHas one of them, where the list is long
//   hung       the pieces marked hanging, with what each loses in pawns
//   hungText, captureText   the view's two lines of text
//   result     the result line, when the game is over there
const OVER = (score) => `none: the game is over (${score})`;
const POSITIONS = [
  { name: 'pinned knight', fen: '4r1k1/8/3p1p2/8/4N3/8/8/4K3 w - - 0 1',
    legal: [], refused: ['e4d6', 'e4f6'], hung: [{ square: 'e4', gain: 3 }] },
  // a finished game: its result, not the hanging pieces and refused captures of the position
  { name: 'mate', fen: 'r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4',
    legal: [], refused: [], hung: [], hungText: OVER('1-0'), captureText: OVER('1-0'),
    result: '1-0, checkmate: White wins', bar: '100%' },
  { name: 'stalemate', fen: '7k/5Q2/6K1/8/8/8/8/8 b - - 0 1',
    legal: [], refused: [], hung: [], hungText: OVER('½-½'), result: '½-½, stalemate: a draw', bar: '50%' },
  { name: 'hanging, White to move', fen: 'r3k3/1P6/8/8/3n4/8/2B5/4K3 w - - 0 1',
    legal: ['b7a8q'], refused: [], hung: [{ square: 'c2', gain: 3 }],
    hungText: 'White\'s pieces, White stands to lose 3 pawns: c2 3', captureText: /^bxa8=Q\+? \+\d+$/ },
  { name: 'a promotion without capture is no capture', fen: '8/4P1k1/8/8/8/8/6K1/8 w - - 0 1',
    legal: [], refused: [], hung: [], hungText: 'none of White\'s pieces', captureText: 'none' },
  { name: 'hanging, Black to move (the Scotch)', fen: 'r1bqkbnr/pppp1ppp/2n5/8/3NP3/8/PPP2PPP/RNBQKB1R b KQkq - 0 4' },
  { name: 'Black in check, a promotion that does not answer it', fen: '4k3/8/8/1B6/8/8/1p6/R3K3 b - - 0 1',
    legal: [], refused: ['b2a1q'] },
];

async function checkPosition(browser, base, row, errors) {
  const page = await openPage(browser, base, `?fen=${encodeURIComponent(row.fen)}`, errors);
  const seen = await page.evaluate(() => {
    const v = window.quenoxPage.view;
    return {
      hung: v.hung, hungValue: v.hungValue,
      legal: v.captures.map((c) => c.from + c.to + c.promo).sort(),
      refused: v.refused.map((c) => c.from + c.to + c.promo).sort(),
      arrows: document.querySelectorAll('#view-board svg.cg-shapes line').length,
    };
  });
  if (row.legal) assert.deepEqual(seen.legal, row.legal, `${row.name}: the legal captures`);
  if (row.refused) assert.deepEqual(seen.refused, [...row.refused].sort(), `${row.name}: the captures that are not legal`);
  if (row.refusedHas) assert.ok(seen.refused.includes(row.refusedHas), `${row.name}: ${row.refusedHas} is not legal`);
  assert.equal(seen.arrows, seen.legal.length, `${row.name}: an arrow for each legal capture and no other`);
  const captureText = await text(page, 'capture-list');
  if (row.captureText) assert.match(captureText, row.captureText instanceof RegExp ? row.captureText
    : new RegExp(`^${row.captureText.replace(/[()+]/g, '\\$&')}$`), `${row.name}: the captures' text`);
  if (row.hungText) assert.equal(await text(page, 'hung-value'), row.hungText, `${row.name}: the hanging text`);
  for (const r of seen.refused) assert.ok(captureText.includes(`${r} not legal (`), `${row.name}: ${r} is marked not legal: ${captureText}`);
  if (row.hung) assert.deepEqual(seen.hung, row.hung, `${row.name}: the hanging pieces`);
  const marked = seen.hung.reduce((sum, h) => sum + h.gain, 0);
  assert.equal(marked * 100, seen.hungValue, `${row.name}: the marks add up to the engine's figure`);
  assert.doesNotMatch(await text(page, 'hung-value'), /not attributed/, `${row.name}: nothing left unmarked`);
  if (seen.hung.length) {
    const labels = await page.$$eval('#view-board svg text', (t) => t.map((e) => e.textContent));
    for (const h of seen.hung) assert.ok(labels.includes(String(h.gain)), `${row.name}: ${h.square} labelled ${h.gain}`);
  }
  if (row.result) {
    await settled(page);
    assert.equal(await text(page, 'result'), row.result, `${row.name}: the result`);
    assert.match(await text(page, 'eval-score'), new RegExp(`^${row.result.split(',')[0]} `), `${row.name}: the score says it`);
    assert.equal(await page.$eval('#eval-fill', (e) => e.style.width), row.bar, `${row.name}: the bar shows it`);
    assert.equal(await text(page, 'eval-label'), row.result.split(',')[0]);
    // the label stands whole on its own ground, not half over each colour of the bar
    const label = await page.$eval('#eval-label', (e) => {
      const s = getComputedStyle(e);
      return { blend: s.mixBlendMode, ground: s.backgroundColor, lines: Math.round(e.getBoundingClientRect().height / parseFloat(s.lineHeight)) };
    });
    assert.equal(label.blend, 'normal', `${row.name}: the result label is not blended into the bar`);
    assert.notEqual(label.ground, 'rgba(0, 0, 0, 0)', `${row.name}: it has its own ground`);
    assert.equal(label.lines, 1, `${row.name}: on one line`);
  } else {
    assert.equal(await page.$eval('#result', (e) => e.hidden), true, `${row.name}: no result while the game goes on`);
  }
  console.log(`ok: ${row.name}`);
  return page;
}

async function positions(browser, base, errors) {
  for (const row of POSITIONS) {
    const page = await checkPosition(browser, base, row, errors);
    if (row.name === 'mate') {
      // The check stays marked under the attack overlay.
      await page.click('#show-attacks');
      await page.waitForFunction(() => document.querySelector('#view-board square.atk'));
      const check = await page.$eval('#view-board square.check', (s) => ({ cls: s.className, bg: getComputedStyle(s).backgroundImage }));
      assert.match(check.cls, /\batk\b/, 'the king\'s square is shaded');
      assert.match(check.bg, /^radial-gradient.*linear-gradient/, 'and keeps its check glow above the shading');
      await shot(page, 'mate.png');
    }
    if (row.name === 'hanging, White to move') {
      await shot(page, 'position.png');
      // the promotion asks which piece; then take back
      await drag(page, 'b7', 'b8');
      await page.waitForSelector('#promotion:not([hidden])', { timeout: WAIT });
      await page.click('#promotion button[data-piece="n"]');
      await awaitReply(page, 2);
      assert.equal(await page.evaluate(() => window.quenoxPage.played[0]), 'b7b8n', 'promoted to a knight');
      await page.click('#take-back');
      await page.waitForFunction(() => window.quenoxPage.played.length === 0 && document.body.dataset.viewReady,
                                 { timeout: WAIT });
      await page.waitForFunction(() => [...document.querySelectorAll('#play-board piece')]
        .some((p) => p.cgKey === 'b7' && p.className.includes('white pawn')), { timeout: WAIT });
      console.log('ok: promotion and take back');
    }
    await page.close();
  }

  // Analysis: Black to move and a queen up. The engine thinks without moving; the table, the
  // lines and the view all give White's view (negative here), and the arrow is Black's.
  const page = await openPage(browser, base, `?fen=${encodeURIComponent('q3k3/8/8/8/8/8/8/4K3 b - - 0 1')}`, errors);
  await page.click('#analysis');
  await page.waitForFunction(() => window.quenoxPage.lines.length >= 1 && window.quenoxPage.lines[0].depth >= 6 &&
    document.body.dataset.viewReady, { timeout: WAIT });
  // the engine offers MultiPV and its strength levels: the page's three lines by default, with
  // three distinct first moves, and the levels from 1000 up to below its full strength
  assert.equal(await page.$eval('#lines-box', (e) => e.hidden), false, 'the engine offers MultiPV');
  assert.equal(await page.$eval('#strength-box', (e) => e.hidden), false, 'the engine offers its levels');
  assert.deepEqual(await page.$$eval('#strength option', (o) => o.map((e) => e.value)),
    ['', '1000', '1100', '1200', '1300', '1400', '1500', '1600', '1700', '1800', '1900']);
  await page.waitForFunction(() => window.quenoxPage.lines.filter(Boolean).length === 3, { timeout: WAIT });
  const firsts = await page.evaluate(() => window.quenoxPage.lines.map((l) => l.moves[0]));
  assert.equal(new Set(firsts).size, 3, `three lines, three first moves: ${firsts}`);
  assert.match(await text(page, 'info-score'), /^(-\d|mate in \d+ for Black)/, 'the table: White\'s view');
  assert.match(await text(page, 'eval-score'), /^(-\d|mate in \d+ for Black)/, 'the view: White\'s view');
  assert.match(await page.$eval('#lines-list li', (l) => l.textContent), /^(-\d|mate).*Q[a-h1-8x]/, 'the line in SAN');
  assert.equal((await arrowColours(page, '#play-board'))[0], BLACK_MOVE, 'the line\'s move is Black\'s');
  await new Promise((r) => setTimeout(r, 700));
  assert.equal(await page.evaluate(() => window.quenoxPage.played.length), 0, 'analysis makes no move');
  await page.click('#stop');
  await page.waitForFunction(() => !window.quenoxPage.thinking && document.getElementById('status').textContent === 'analysis stopped');
  console.log('ok: analysis mode, scores from White\'s point of view');
  await shot(page, 'analysis.png');
  await page.close();

  // A mate score stands apart from the line that follows it.
  const mate = await openPage(browser, base, `?fen=${encodeURIComponent('k7/r7/8/8/8/8/5PPP/6K1 b - - 0 1')}`, errors);
  await mate.click('#analysis');
  await mate.waitForFunction(() => /^mate in 1 for Black /.test(document.querySelector('#lines-list li')?.textContent || ''),
    { timeout: WAIT });
  assert.match(await mate.$eval('#lines-list li', (l) => l.textContent), /^mate in 1 for Black Ra1#$/);
  await mate.click('#stop');
  console.log('ok: a mate score apart from its line');
  await mate.close();
}

// ---- 3. the controls that wait for the engine's options --------------------------------------

// Served the stand-in engine, which declares MultiPV and the strength options, the page offers
// both controls and sets the options for each kind of search.
async function declaredOptions(browser, base, errors) {
  const fake = fs.readFileSync(new URL('./fake-engine.js', import.meta.url));
  const page = await openPage(browser, base, '', errors, async (p) => {
    await p.setRequestInterception(true);
    p.on('request', (r) => (new URL(r.url()).pathname === '/quenox.js'
      ? r.respond({ status: 200, contentType: 'text/javascript', body: fake }) : r.continue()));
  });
  const received = async () => {
    const workers = page.workers();
    assert.equal(workers.length, 1, 'one engine worker');
    return workers[0].evaluate(() => self.received);
  };
  assert.equal(await page.$eval('#lines-box', (e) => e.hidden), true, 'no line count in play mode');
  assert.deepEqual(await page.$$eval('#lines option', (o) => o.map((e) => e.value)), ['1', '2', '3', '4', '5']);
  assert.equal(await page.$eval('#strength-box', (e) => e.hidden), false, 'the strength is offered');
  const levels = await page.$$eval('#strength option', (o) => o.map((e) => e.value));
  assert.deepEqual(levels, ['', '1000', '1100', '1200', '1300', '1400', '1500', '1600', '1700', '1800', '1900']);

  await page.click('#analysis');
  assert.equal(await page.$eval('#lines-box', (e) => e.hidden), false, 'the line count is offered in analysis');
  await page.waitForFunction(() => document.querySelectorAll('#lines-list li').length === 3, { timeout: WAIT });
  const shown = await page.$$eval('#lines-list li', (ls) => ls.map((l) => l.textContent));
  assert.deepEqual(shown, ['+0.30 e4 e5 Nf3', '+0.20 d4 d5 c4', '+0.10 Nf3 Nf6 c4'], 'three lines in SAN, White\'s view');
  assert.equal((await arrowColours(page, '#play-board', 3)).length, 3, 'each line\'s first move an arrow');
  let sent = await received();
  const analysis = sent.findLast((l) => l.startsWith('go ') && l.includes('infinite'));
  const before = sent.slice(0, sent.lastIndexOf(analysis));
  assert.ok(before.includes('setoption name MultiPV value 3'), `three lines asked for: ${before}`);
  await page.click('#stop');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'analysis stopped');

  // Out of analysis, at Elo 1500, the engine opening as White: its search is limited, one line.
  await page.click('#analysis');
  await page.select('#strength', '1500');
  await page.click('#new-black');
  await awaitReply(page, 1);
  sent = await received();
  const played = sent.findLast((l) => l.startsWith('go ') && l.includes('wtime'));
  // the value in force for each option: the last one set before that search
  const inForce = (upTo, name) => upTo.filter((l) => l.startsWith(`setoption name ${name} value `)).at(-1);
  const upTo = sent.slice(0, sent.lastIndexOf(played));
  assert.equal(inForce(upTo, 'UCI_LimitStrength'), 'setoption name UCI_LimitStrength value true');
  assert.equal(inForce(upTo, 'UCI_Elo'), 'setoption name UCI_Elo value 1500');
  assert.equal(inForce(upTo, 'MultiPV'), 'setoption name MultiPV value 1');
  // and the view's search after it is at full strength again
  await page.waitForFunction(() => document.body.dataset.viewReady);
  sent = await received();
  assert.equal(inForce(sent, 'UCI_LimitStrength'), 'setoption name UCI_LimitStrength value false',
               'the view searches at full strength');
  console.log('ok: MultiPV lines and the strength selector, once the engine declares them');
  await page.close();
}

// ---- 6. the review of a whole game ------------------------------------------------------------

// A 40-move game of the engine against itself, White searching 3 plies and Black 1, so that
// Black errs (27... Qxc6 drops the queen), reviewed at depth 4.
const REVIEW_PGN = `[Event "Review test"]
[White "Ann Example"]
[Black "Bo Example"]
[Result "*"]

1. Nf3 Nf6 2. Nc3 Nc6 3. d4 d5 4. Bf4 Bf5 5. e3 e6 6. Bb5 Bd6 7. Bxd6 Qxd6 8. Ne5 O-O
9. Bxc6 bxc6 10. O-O c5 11. Nb5 Qe7 12. Nc6 Qd7 13. Nbxa7 Ne4 14. f3 Nf6 15. dxc5 Rfe8
16. a4 e5 17. b4 h6 18. a5 h5 19. Qd2 h4 20. b5 h3 21. g4 Bg6 22. g5 Nh5 23. e4 Nf4
24. Nxe5 Ne2+ 25. Qxe2 Rxe5 26. f4 Rxe4 27. c6 Qxc6 28. Nxc6 Rxe2 29. f5 Bh5 30. Rf2 Re3
31. Rd2 Bf3 32. a6 Rae8 33. Rd3 Re1+ 34. Rxe1 Rxe1+ 35. Kf2 Rb1 36. a7 Ra1 37. Kxf3 f6
38. Rxd5 fxg5 39. Rd8+ Kf7 40. a8=Q Rxa8 *`;

async function gameReview(browser, base, errors) {
  const page = await openPage(browser, base, '', errors);
  await page.$eval('#pgn-text', (t, v) => { t.value = v; }, REVIEW_PGN);
  await page.click('#load');
  await page.waitForFunction(() => window.quenoxPage.line.length === 80 && document.body.dataset.viewReady, { timeout: WAIT });
  await page.select('#review-limit', 'depth 4');
  await page.click('#review');
  // the page stays live while the review runs: a move back is shown at once
  await page.waitForFunction(() => window.quenoxPage.review && window.quenoxPage.review.scores.length > 5, { timeout: WAIT });
  await page.click('#nav-start');
  await page.waitForFunction(() => window.quenoxPage.cursor === 0, { timeout: WAIT });
  await page.waitForFunction(() => document.body.dataset.reviewDone === 'done', { timeout: 120000 });
  const graph = await page.evaluate(() => ({
    points: document.querySelectorAll('#review-graph .point').length,
    marked: [...document.querySelectorAll('#review-graph .point')].filter((p) => /inaccuracy|mistake|blunder/.test(p.getAttribute('class'))).length,
    listMarks: [...document.querySelectorAll('#moves .mark')].map((m) => m.textContent),
    progress: [document.getElementById('review-progress').value, document.getElementById('review-progress').max],
  }));
  assert.equal(graph.points, 80, 'one point per move');
  assert.deepEqual(graph.progress, [81, 81], 'the progress bar full');
  assert.ok(graph.listMarks.length >= 1, `marks in the move list: ${graph.listMarks}`);
  assert.equal(graph.marked, graph.listMarks.length, 'the same marks on the graph');
  for (const m of graph.listMarks) assert.match(m, /^(\?!|\?|\?\?)$/);
  // the first blunder, with the better move as an arrow once it is on the board
  const blunderPly = await page.evaluate(() => Number([...document.querySelectorAll('#moves span')]
    .find((s) => s.querySelector('.mark')?.textContent === '??')?.dataset.ply || 0));
  assert.ok(blunderPly > 0, 'a blunder is marked');
  // a click on the graph goes to a move; there the better move is an arrow
  const box = await (await page.$('#review-graph')).boundingBox();
  await page.mouse.click(box.x + box.width * (blunderPly - 1) / 79, box.y + box.height / 2);
  await page.waitForFunction((p) => window.quenoxPage.cursor === p, { timeout: WAIT }, blunderPly);
  await page.waitForFunction(() => [...document.querySelectorAll('#play-board svg.cg-shapes line')]
    .some((l) => l.getAttribute('stroke') === '#c98a00'), { timeout: WAIT });
  // a drag along the graph follows the pointer
  await page.mouse.move(box.x + 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * 0.25, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  await page.waitForFunction(() => Math.abs(window.quenoxPage.cursor - 21) <= 1, { timeout: WAIT });
  await page.mouse.click(box.x + box.width * (blunderPly - 1) / 79, box.y + box.height / 2);
  await page.waitForFunction((p) => window.quenoxPage.cursor === p && document.body.dataset.viewReady, { timeout: WAIT }, blunderPly);
  await shot(page, 'review.png');

  // the reviewed PGN: an [%eval] per move, the marks as glyphs and NAGs, the headers kept; it
  // loads back as the same game
  await page.click('#copy-review');
  const pgn = await page.$eval('#pgn-text', (t) => t.value);
  assert.equal((pgn.match(/\{\[%eval (#-?\d+|-?\d+\.\d\d)\]\}/g) || []).length, 80, 'an [%eval] comment per move');
  assert.match(pgn, /[a-h1-8+#=QRBNK]\?\?\s\$4\s\{\[%eval /, 'a blunder as ?? and $4');
  assert.ok(pgn.includes('[White "Ann Example"]'), 'the headers kept');
  await page.click('#load');
  await page.waitForFunction(() => window.quenoxPage.line.length === 80 && document.body.dataset.viewReady, { timeout: WAIT });
  assert.match(await text(page, 'status'), /^your move/, 'the reviewed PGN loads back');
  console.log(`ok: a review of 80 moves at depth 4: marks ${graph.listMarks.join(' ')}, the PGN with its evaluations loads back`);
  await page.close();
}

// ---- 5. narrow screens: a phone and a tablet held upright -------------------------------------

// The two boards one above the other, each as wide as the screen allows; nothing wider than
// the screen; moves made by touch, one tapped (piece, then square) and one dragged.
async function narrowScreens(browser, base, errors) {
  for (const [width, height, name] of [[390, 844, 'phone-390.png'], [768, 1024, 'tablet-768.png']]) {
    const page = await openPage(browser, base, '', errors, (p) =>
      p.setViewport({ width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 1 }));
    const boxes = await page.evaluate(() => ['#play-board', '#view-board'].map((b) => {
      const r = document.querySelector(b).getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    }));
    const [playBox, viewBox] = boxes;
    assert.ok(playBox.width >= width - 40, `${width} px: the board is ${playBox.width} px wide`);
    assert.equal(playBox.width, playBox.height, 'and square');
    assert.equal(viewBox.width, playBox.width, 'the engine\'s board as wide');
    assert.ok(viewBox.top >= playBox.top + playBox.height, 'and below the other');
    assert.ok(playBox.left >= 0 && playBox.left + playBox.width <= width, 'inside the screen');
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(overflow <= width, `nothing wider than the screen: ${overflow} px`);
    const controls = await page.$$eval('.controls button, .controls select', (es) =>
      es.filter((e) => e.offsetParent).map((e) => e.getBoundingClientRect().right));
    for (const right of controls) assert.ok(right <= width, `every control on the screen: ${right}`);

    // touch: e2 then e4 tapped; the engine answers; then Ng1-f3 dragged with a finger
    const at = (key) => square(page, '#play-board', key);
    const e2 = await at('e2'), e4 = await at('e4');
    await page.touchscreen.tap(e2.x, e2.y);
    await page.touchscreen.tap(e4.x, e4.y);
    await awaitReply(page, 2);
    const g1 = await at('g1'), f3 = await at('f3');
    await page.touchscreen.touchStart(g1.x, g1.y);
    for (let i = 1; i <= 8; i++) await page.touchscreen.touchMove(g1.x + (f3.x - g1.x) * i / 8, g1.y + (f3.y - g1.y) * i / 8);
    await page.touchscreen.touchEnd();
    await awaitReply(page, 4);
    const played = await page.evaluate(() => window.quenoxPage.played);
    assert.deepEqual([played[0], played[2]], ['e2e4', 'g1f3'], `${width} px: moves by tap and by drag`);
    console.log(`ok: ${width} x ${height}: boards ${playBox.width} px, stacked; a tapped and a dragged move`);
    await shot(page, name);
    await page.close();
  }
}

// ---- 4. a page that cannot start says why ----------------------------------------------------

async function failures(browser) {
  // Opened as a file.
  const file = await browser.newPage();
  await file.goto(`file://${path.resolve(siteDir, 'index.html')}`);
  await file.waitForFunction(() => /^opened as a file, the page cannot start the engine/.test(
    document.getElementById('status').textContent), { timeout: WAIT });
  await file.close();
  // A server that lacks the engine's module: a copy of the site without quenox.wasm.
  const bare = fs.mkdtempSync(path.join(os.tmpdir(), 'quenox-site-'));
  fs.cpSync(siteDir, bare, { recursive: true });
  fs.rmSync(path.join(bare, 'quenox.wasm'));
  const server = await startStaticServer(bare);
  try {
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => /^the engine has stopped \(.*quenox\.wasm: 404.*\); reload the page$/.test(
      document.getElementById('status').textContent), { timeout: WAIT });
    await page.close();
  } finally {
    server.close();
    fs.rmSync(bare, { recursive: true, force: true });
  }
  console.log('ok: opened as a file, or without quenox.wasm, the page says why it cannot start');
}

async function main() {
  fs.mkdirSync(shotDir, { recursive: true });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quenox-chromium-'));
  const plain = await startStaticServer(siteDir);
  const own = await serve(siteDir, 0);
  const browser = await launch(profile);
  const errors = [];
  try {
    await playGame(browser, plain.url, errors);
    await positions(browser, `http://127.0.0.1:${own.address().port}/`, errors);
    await declaredOptions(browser, plain.url, errors);
    await narrowScreens(browser, plain.url, errors);
    await gameReview(browser, plain.url, errors);
    await failures(browser);
    assert.deepEqual(errors, [], 'the page logged no errors');
  } finally {
    await browser.close();
    plain.close();
    own.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (e) => { console.error(e); process.exit(1); });
