// browser.mjs -- the page in a headless Chromium: serve it cross-origin isolated, play two
// moves against the engine (one dragged, one clicked), wait for its replies, turn on the attack
// overlay, check that the board shows the engine's move and the overlay, and save a screenshot.
//
// Usage: node --no-experimental-fetch browser.mjs SITE_DIR SCREENSHOT.png

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from '../../web/serve.mjs';

const [siteDir, screenshot] = process.argv.slice(2);
if (!siteDir || !screenshot) {
  console.error('usage: browser.mjs SITE_DIR SCREENSHOT.png');
  process.exit(2);
}

// The system's browser: puppeteer's own download is not used.
export function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* try the next */ }
  }
  throw new Error('no chromium on PATH (apt-get install chromium)');
}

// Headless and quiet: no network calls of its own, a profile of its own; as root Chromium
// runs only without its sandbox.
export function launch(profile) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`, '--window-size=1200,900'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromiumPath(), headless: true, args,
                            defaultViewport: { width: 1200, height: 900 } });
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

async function main() {
  const server = await serve(siteDir, 0);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quenox-chromium-'));
  const browser = await launch(profile);
  const errors = [];
  try {
    const page = await browser.newPage();
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    assert.equal(await page.evaluate(() => self.crossOriginIsolated), true, 'the server isolates the page');
    await page.waitForFunction(() => document.getElementById('status').textContent === 'your move',
                               { timeout: 30000 });
    await page.select('#think-time', '500');

    // 1. e2e4, dragged
    const e2 = await square(page, '#play-board', 'e2'), e4 = await square(page, '#play-board', 'e4');
    await page.mouse.move(e2.x, e2.y);
    await page.mouse.down();
    await page.mouse.move(e4.x, e4.y, { steps: 8 });
    await page.mouse.up();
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
    assert.deepEqual(errors, [], 'the page logged no errors');
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (e) => { console.error(e); process.exit(1); });
