// SPDX-License-Identifier: GPL-3.0-or-later
// browser.mjs -- the page in a headless Chromium: serve it cross-origin isolated, play two
// moves against the engine (one dragged, one clicked), wait for its replies, turn on the attack
// overlay, check that the board shows the engine's move and the overlay, and save a screenshot.
// Then, from a position of its own: the hanging piece and the captures drawn, a promotion
// asked for, and a take back.
//
// Usage: node --no-experimental-fetch browser.mjs SITE_DIR SCREENSHOT.png

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch } from './browser-launch.mjs';
import { serve } from '../../web/serve.mjs';

const [siteDir, screenshot] = process.argv.slice(2);
if (!siteDir || !screenshot) {
  console.error('usage: browser.mjs SITE_DIR SCREENSHOT.png');
  process.exit(2);
}

const square = async (page, board, key) => {
  const box = await (await page.$(board)).boundingBox();
  const flip = await page.evaluate(() => document.querySelector('#play-board').classList.contains('orientation-black'));
  const file = key.charCodeAt(0) - 97, rank = Number(key[1]) - 1;
  const col = flip ? 7 - file : file, row = flip ? rank : 7 - rank;
  return { x: box.x + (col + 0.5) * box.width / 8, y: box.y + (row + 0.5) * box.height / 8 };
};

// The engine's reply has come when the game holds `plies` moves, the person is to move and
// the engine's view of that position is drawn.
async function awaitReply(page, plies) {
  await page.waitForFunction((n) => {
    const p = window.quenoxPage;
    return p && p.played.length === n && !p.thinking && p.view && document.body.dataset.viewReady;
  }, { timeout: 30000 }, plies);
  return page.evaluate(() => window.quenoxPage.played.at(-1));
}

// The pieces chessground shows, by square: { e4: 'white pawn', ... }.
const shownPieces = (page) => page.evaluate(() => Object.fromEntries(
  [...document.querySelectorAll('#play-board piece')].filter((p) => !p.classList.contains('ghost'))
    .map((p) => [p.cgKey, p.className.replace(/\s*(anim|fading|dragging)\b/g, '').trim()])));

async function drag(page, from, to) {
  const a = await square(page, '#play-board', from), b = await square(page, '#play-board', to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 8 });
  await page.mouse.up();
}

// Opens the page (with `query`) and waits for the person's turn; errors it logs go to `errors`.
async function openPage(browser, base, query, errors) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(base + query);
  assert.equal(await page.evaluate(() => self.crossOriginIsolated), true, 'the server isolates the page');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'your move' &&
                             document.body.dataset.viewReady, { timeout: 30000 });
  await page.select('#think-time', '500');
  return page;
}

async function main() {
  const server = await serve(siteDir, 0);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quenox-chromium-'));
  const browser = await launch(profile);
  const errors = [];
  try {
    const page = await openPage(browser, base, '', errors);

    // 1. e2e4, dragged
    await drag(page, 'e2', 'e4');
    // The engine's view of the position after 1. e4 comes before its reply, not after: the
    // view's requests are queued ahead of the played search (half a second; they take a few
    // milliseconds).
    await page.waitForFunction(() => window.quenoxPage.thinking && window.quenoxPage.view,
                               { timeout: 5000 });
    const reply1 = await awaitReply(page, 2);

    // 2. g1f3, clicked (legal whatever Black answered to 1. e4)
    for (const key of ['g1', 'f3']) {
      const at = await square(page, '#play-board', key);
      await page.mouse.click(at.x, at.y);
    }
    const reply2 = await awaitReply(page, 4);
    const game = await page.evaluate(() => window.quenoxPage.played.join(' '));
    assert.match(game, /^e2e4 [a-h][1-8][a-h][1-8] g1f3 [a-h][1-8][a-h][1-8]$/, 'the moves were made');
    console.log(`ok: played ${game}`);

    // The board shows the engine's last move: a black piece on its destination, nothing left
    // on its origin, and both squares marked as the last move.
    const pieces = await shownPieces(page);
    const [from, to] = [reply2.slice(0, 2), reply2.slice(2, 4)];
    assert.match(pieces[to] || '', /^black /, `a black piece stands on ${to}`);
    assert.equal(pieces[from], undefined, `${from} is empty`);
    const lastMove = await page.$$eval('#play-board square.last-move', (s) => s.length);
    assert.equal(lastMove, 2, 'the last move is marked');
    assert.equal(pieces.e4, 'white pawn', 'the first move stands');
    assert.equal(pieces.f3, 'white knight', 'the second move stands');

    // The attack overlay: every square the engine's maps say is attacked is shaded, with the
    // attacker counts of both colours, and no other square is.
    await page.click('#show-attacks');
    await page.waitForFunction(() => document.querySelector('#view-board square.atk'), { timeout: 5000 });
    const { expected, shaded } = await page.evaluate(() => {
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
      return { expected: want, shaded: got };
    });
    assert.ok(Object.keys(expected).length >= 20, 'the engine reported attacked squares');
    assert.deepEqual(shaded, expected, 'the overlay shades exactly the attacked squares');
    console.log(`ok: ${Object.keys(shaded).length} squares shaded after ${reply1} and ${reply2}`);

    await page.screenshot({ path: screenshot });
    console.log(`ok: screenshot in ${screenshot}`);

    // White's bishop on c2 hangs to the knight (300 by "hung"), the pawn on b7 can take the
    // rook or promote.
    const fen = 'r3k3/1P6/8/8/3n4/8/2B5/4K3 w - - 0 1';
    const fenPage = await openPage(browser, base, `?fen=${encodeURIComponent(fen)}`, errors);
    const seen = await fenPage.evaluate(() => {
      const v = window.quenoxPage.view;
      const labels = [...document.querySelectorAll('#view-board svg text')].map((t) => t.textContent);
      return { hung: v.hung, hungValue: v.hungValue, captures: v.captures.map((c) => c.from + c.to + c.promo), labels };
    });
    assert.deepEqual(seen.hung, [{ square: 'c2', gain: 3 }], 'the bishop is marked as hanging');
    assert.equal(seen.hungValue, 300, 'the engine counts it hanging too');
    // the engine's capture list holds the queen promotions, the quiet one too
    assert.deepEqual(seen.captures.sort(), ['b7a8q', 'b7b8q'], 'the captures');
    assert.ok(seen.labels.includes('3') && seen.labels.some((t) => /^\+\d+$/.test(t)),
              `the hanging mark and a capture's value are labelled: ${seen.labels}`);

    await fenPage.screenshot({ path: screenshot.replace(/\.png$/, '-position.png') });

    await drag(fenPage, 'b7', 'b8');
    await fenPage.waitForSelector('#promotion:not([hidden])', { timeout: 5000 });
    await fenPage.click('#promotion button[data-piece="n"]');
    await awaitReply(fenPage, 2);
    assert.equal(await fenPage.evaluate(() => window.quenoxPage.played[0]), 'b7b8n', 'promoted to a knight');

    await fenPage.click('#take-back');
    await fenPage.waitForFunction(() => window.quenoxPage.played.length === 0 && document.body.dataset.viewReady,
                                  { timeout: 10000 });
    await fenPage.waitForFunction(() => [...document.querySelectorAll('#play-board piece')]
      .some((p) => p.cgKey === 'b7' && p.className.includes('white pawn')), { timeout: 5000 });
    console.log('ok: hanging piece, captures, promotion and take back');
    assert.deepEqual(errors, [], 'the page logged no errors');
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (e) => { console.error(e); process.exit(1); });
