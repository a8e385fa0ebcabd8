// SPDX-License-Identifier: GPL-3.0-or-later
// app.mjs -- the page: a game against the engine on one board, and beside it the engine's own
// view of the current position (its attack maps, the pieces it sees hanging, its captures with
// their exchange values, its score) drawn over a second board.
//
// The engine is a text program: the page speaks to it only in its command lines (UCI plus its
// console commands "attacks", "hung", "captures") and reads its printed answers. chess.js
// keeps the game and offers only legal moves; chessground draws the boards and arrows.

import { Chess } from './lib/chess.js';
import { Chessground } from './lib/chessground/chessground.js';
import { Engine } from './engine.mjs';

const VIEW_DEPTH = 4;            // plies of the search that stands in for "eval"
const MAX_DEPTH = 100;           // a played search is bound by its think time, not its depth
const PV_ARROWS = 4;             // moves of the principal variation drawn
const EXCHANGE_VALUE = { p: 1, n: 3, b: 3, r: 5, q: 10, k: 100 };  // the engine's units
const FILES = 'abcdefgh';
const $ = (id) => document.getElementById(id);

const game = new Chess();
const played = [];               // the game's moves in the engine's notation (e7e8q)
let human = 'white';
let startFen = null;             // the position the game began from, when not the usual one
let fenError = null;             // why an asked-for position was refused

// "?fen=TEXT" starts from that position with the person playing the side to move.
const askedFen = new URLSearchParams(location.search).get('fen');
if (askedFen) {
  try {
    game.load(askedFen);
    startFen = game.fen();
    human = game.turn() === 'w' ? 'white' : 'black';
  } catch (e) {
    game.reset();
    fenError = e.message;
  }
}
let search = null;               // the played search asked for: { dropped } until it answers
let epoch = 0;                   // bumped by every change of position; stale answers are dropped
let view = null;                 // the engine's view of the position now on the boards

const engine = new Engine();
window.quenoxPage = { engine, game, played, get view() { return view; }, get thinking() { return search !== null; } };

// ---- boards -------------------------------------------------------------------------------

const play = Chessground($('play-board'), {
  movable: { free: false, showDests: true, events: { after: onHumanMove } },
  premovable: { enabled: false },
  drawable: { enabled: false, visible: true },
  animation: { duration: 150 },
});
const viewBoard = Chessground($('view-board'), {
  viewOnly: true,
  drawable: { enabled: false, visible: true },
  highlight: { lastMove: true, check: true },
});

function legalDests() {
  const dests = new Map();
  for (const m of game.moves({ verbose: true })) {
    if (!dests.has(m.from)) dests.set(m.from, []);
    dests.get(m.from).push(m.to);
  }
  return dests;
}

function turnColour() {
  return game.turn() === 'w' ? 'white' : 'black';
}

// Both boards show the game's position; only the person's pieces move, and only on their turn.
function showPosition() {
  const last = game.history({ verbose: true }).at(-1);
  const common = {
    fen: game.fen(),
    orientation: human,
    turnColor: turnColour(),
    lastMove: last ? [last.from, last.to] : undefined,
    check: game.inCheck() ? turnColour() : false,
  };
  const mine = !search && turnColour() === human && !game.isGameOver();
  play.set({ ...common, movable: { color: mine ? human : undefined, dests: mine ? legalDests() : new Map() } });
  viewBoard.set(common);
  play.setAutoShapes([]);
  $('moves').innerHTML = '';
  const sans = game.history();
  for (let i = 0; i < sans.length; i += 2) {
    const li = document.createElement('li');
    li.textContent = sans[i] + (sans[i + 1] ? '  ' + sans[i + 1] : '');
    $('moves').appendChild(li);
  }
  $('stop').disabled = !search;
}

// ---- the engine's view ----------------------------------------------------------------------

// "attacks": a heading, eight rows of bytes (rank 8 first, files a..h), a blank line, the
// same for Black. Each byte holds the attacker count in bits 0-2 and kind bits above.
function parseAttacks(lines) {
  const maps = { white: {}, black: {} };
  for (const colour of ['white', 'black']) {
    const at = lines.indexOf(`${colour} attacks`);
    if (at < 0) continue;
    for (let r = 0; r < 8; r++) {
      const bytes = lines[at + 1 + r].trim().split(/\s+/).map((h) => parseInt(h, 16));
      bytes.forEach((b, f) => { maps[colour][FILES[f] + (8 - r)] = b; });
    }
  }
  return maps;
}

// The lowest exchange value among the kinds an attack byte names (bits 8 pawn, 16 knight or
// bishop, 32 rook, 64 queen, 128 king).
function cheapestAttacker(byte) {
  for (const [bit, value] of [[8, 1], [16, 3], [32, 5], [64, 10], [128, 100]]) if (byte & bit) return value;
  return 0;
}

// "hung" prints one total for the side to move; to mark the pieces it is made of, each piece is
// judged from the same attack maps: lost whole when undefended, or for the difference when the
// cheapest attacker is worth less (a king takes nothing that is defended).
function hangingPieces(maps) {
  const side = turnColour(), other = side === 'white' ? 'black' : 'white';
  const hung = [];
  for (const row of game.board()) for (const p of row) {
    if (!p || p.type === 'k' || (p.color === 'w') !== (side === 'white')) continue;
    const att = maps[other][p.square] || 0, def = maps[side][p.square] || 0;
    if (!(att & 7)) continue;
    const value = EXCHANGE_VALUE[p.type], cheapest = cheapestAttacker(att);
    const gain = !(def & 7) ? value : cheapest >= 100 ? 0 : Math.max(0, value - cheapest);
    if (gain > 0) hung.push({ square: p.square, gain });
  }
  return hung;
}

function scoreOf(info, whiteToMove) {
  const m = / score (cp|mate) (-?\d+)/.exec(info || '');
  if (!m) return null;
  const sign = whiteToMove ? 1 : -1;
  return { kind: m[1], value: Number(m[2]) * sign };
}

function scoreText(s) {
  if (!s) return '–';
  if (s.kind === 'mate') return `mate in ${Math.abs(s.value)} for ${s.value > 0 ? 'White' : 'Black'}`;
  return (s.value >= 0 ? '+' : '') + (s.value / 100).toFixed(2);
}

// Asks the engine for its view of the position now on the board and draws it.
async function analyse() {
  const mine = epoch;
  const setup = positionCommand();
  const over = game.isGameOver();
  const wanted = (lines) => () => mine === epoch ? lines : null;
  // Both requests are queued at once, ahead of the played search that may follow.
  const [diag, searched] = await Promise.all([
    engine.request(wanted([setup, 'attacks', 'hung', 'captures', 'isready']), (l) => l === 'readyok'),
    over ? [] : engine.request(wanted([`go depth ${VIEW_DEPTH}`]), (l) => l.startsWith('bestmove')),
  ]);
  if (mine !== epoch) return;
  const maps = parseAttacks(diag);
  const hungLine = diag.find((l) => l.startsWith('hung value: '));
  const at = diag.indexOf('generating captures ... ');
  const captures = [];
  for (const l of diag.slice(at + 1)) {
    const m = /^ ([a-h][1-8])([a-h][1-8])([nbrq]?) \((-?\d+)\)$/.exec(l);
    if (m) captures.push({ from: m[1], to: m[2], promo: m[3], value: Number(m[4]) });
  }
  const info = searched.filter((l) => l.startsWith('info depth')).at(-1);
  view = {
    maps,
    hung: hangingPieces(maps),
    hungValue: hungLine ? Number(hungLine.slice(12)) : null,
    captures,
    score: over ? null : scoreOf(info, game.turn() === 'w'),
  };
  drawView();
}

function drawView() {
  const custom = new Map(), shapes = [];
  if (!view) {
    viewBoard.set({ highlight: { custom } });
    viewBoard.setAutoShapes([]);
    for (const id of ['eval-score', 'hung-value', 'capture-list']) $(id).textContent = '…';
    return;
  }
  if ($('show-attacks').checked) {
    for (const sq of Object.keys(view.maps.white)) {
      const w = Math.min(view.maps.white[sq] & 7, 3), b = Math.min(view.maps.black[sq] & 7, 3);
      if (w || b) custom.set(sq, `atk${w ? ' w' + w : ''}${b ? ' b' + b : ''}`);
    }
  }
  if ($('show-hung').checked) {
    for (const h of view.hung) shapes.push({ orig: h.square, brush: 'red', label: { text: `${h.gain}`, fill: '#b00' } });
  }
  if ($('show-captures').checked) {
    for (const c of view.captures) {
      const brush = c.value > 0 ? 'green' : c.value < 0 ? 'red' : 'yellow';
      shapes.push({ orig: c.from, dest: c.to, brush, modifiers: { lineWidth: 6 },
                    label: { text: `${c.value > 0 ? '+' : ''}${c.value}` } });
    }
  }
  viewBoard.set({ highlight: { custom } });
  viewBoard.setAutoShapes(shapes);
  $('eval-score').textContent = scoreText(view.score);
  const cp = !view.score ? 0 : view.score.kind === 'mate' ? Math.sign(view.score.value) * 1000 : view.score.value;
  $('eval-fill').style.width = `${50 + 50 * Math.tanh(cp / 600)}%`;
  $('hung-value').textContent = view.hungValue === null ? '–' :
    `${view.hungValue} centipawns for ${turnColour()}` +
    (view.hung.length ? ` (${view.hung.map((h) => h.square).join(', ')})` : '');
  $('capture-list').textContent = view.captures.length ?
    view.captures.map((c) => `${c.from}${c.to}${c.promo} (${c.value})`).join('  ') : 'none';
  document.body.dataset.viewReady = String(epoch);
}

for (const id of ['show-attacks', 'show-hung', 'show-captures']) $(id).addEventListener('change', drawView);

// ---- the game -----------------------------------------------------------------------------

function positionCommand() {
  const moves = played.length ? ` moves ${played.join(' ')}` : '';
  return (startFen ? `position fen ${startFen}` : 'position startpos') + moves;
}

function setStatus(text) {
  $('status').textContent = text;
}

function gameOverText() {
  if (game.isCheckmate()) return `checkmate: ${game.turn() === 'w' ? 'Black' : 'White'} wins`;
  if (game.isStalemate()) return 'stalemate: a draw';
  if (game.isDraw()) return 'a draw';
  return '';
}

// A new position is on the board: show it, ask for the engine's view, and let the engine move
// when it is its turn.
function positionChanged() {
  epoch++;
  view = null;
  showPosition();
  drawView();
  analyse();
  if (game.isGameOver()) setStatus(`game over, ${gameOverText()}`);
  else if (turnColour() !== human) enginePlay();
  else setStatus('your move');
}

function applyMove(from, to, promotion) {
  const move = game.move({ from, to, promotion: promotion || undefined });
  played.push(move.lan);
  positionChanged();
}

// chessground has moved the piece already; a pawn reaching the last rank asks what it becomes.
function onHumanMove(from, to) {
  const options = game.moves({ verbose: true }).filter((m) => m.from === from && m.to === to);
  if (!options.length) { showPosition(); return; }
  if (!options[0].promotion) { applyMove(from, to); return; }
  play.set({ movable: { color: undefined } });
  const box = $('promotion');
  box.hidden = false;
  box.onclick = (event) => {
    const piece = event.target.dataset && event.target.dataset.piece;
    if (piece === undefined) return;
    box.hidden = true;
    if (piece) applyMove(from, to, piece);
    else showPosition();
  };
}

function showInfo(line, whiteToMove) {
  const depth = / depth (\d+)/.exec(line), nodes = / nodes (\d+)/.exec(line), time = / time (\d+)/.exec(line);
  const nps = / nps (\d+)/.exec(line), pv = / pv (.*)$/.exec(line);
  if (depth) $('info-depth').textContent = depth[1];
  if (nodes) $('info-nodes').textContent = Number(nodes[1]).toLocaleString('en');
  if (nps) $('info-nps').textContent = Number(nps[1]).toLocaleString('en');
  else if (nodes && time && Number(time[1]) > 0)
    $('info-nps').textContent = Math.round(nodes[1] * 1000 / time[1]).toLocaleString('en');
  const score = scoreOf(line, whiteToMove);
  if (score) $('info-score').textContent = scoreText(score);
  if (pv) {
    const moves = pv[1].trim().split(/\s+/).filter(Boolean);
    $('info-pv').textContent = moves.join(' ');
    play.setAutoShapes(moves.slice(0, PV_ARROWS).map((m, i) => ({
      orig: m.slice(0, 2), dest: m.slice(2, 4), brush: i === 0 ? 'blue' : i % 2 ? 'paleRed' : 'paleBlue',
      modifiers: { lineWidth: i === 0 ? 10 : 6 }, label: { text: String(i + 1) },
    })));
  }
}

// The engine's turn: a search bound by the chosen think time (the whole clock given as one
// move's worth: four fifths of it are used, so it gets a quarter more), its reports shown live.
async function enginePlay() {
  const mine = epoch;
  const ms = Number($('think-time').value);
  const clock = Math.round(ms * 1.25);
  const whiteToMove = game.turn() === 'w';
  const asked = { dropped: false };
  search = asked;
  showPosition();
  setStatus('the engine is thinking…');
  const command = positionCommand();
  const answer = await engine.request(
    () => asked.dropped ? null : [command, `go depth ${MAX_DEPTH} wtime ${clock} btime ${clock} movestogo 1`],
    (l) => l.startsWith('bestmove'),
    (l) => { if (l.startsWith('info') && !asked.dropped) showInfo(l, whiteToMove); });
  if (search === asked) search = null;
  if (asked.dropped || mine !== epoch) { showPosition(); return; }
  const m = /^bestmove ([a-h][1-8])([a-h][1-8])([nbrq]?)/.exec(answer.at(-1));
  if (!m) { setStatus(`the engine answered ${answer.at(-1)}`); showPosition(); return; }
  applyMove(m[1], m[2], m[3]);
}

// Stop: the search answers at once with its best move so far, which is played.
$('stop').addEventListener('click', () => { if (search) engine.send('stop'); });

// Drops a running search's answer and stops it; the position can then change under it.
function abandonSearch() {
  if (!search) return;
  search.dropped = true;
  search = null;
  engine.send('stop');
}

// The live reports belong to a search; a position the game returns to has none yet.
function clearInfo() {
  for (const id of ['info-depth', 'info-score', 'info-nps', 'info-nodes', 'info-pv']) $(id).textContent = '–';
}

// Take back: back to the person's last turn, undoing the engine's reply too.
$('take-back').addEventListener('click', () => {
  if (!played.length || !$('promotion').hidden) return;
  abandonSearch();
  // back to the person's turn (or to the start, where the engine, playing White, moves again)
  do { game.undo(); played.pop(); } while (played.length && turnColour() !== human);
  clearInfo();
  positionChanged();
});

function newGame(colour) {
  abandonSearch();
  $('promotion').hidden = true;
  human = colour;
  startFen = null;
  game.reset();
  played.length = 0;
  clearInfo();
  engine.request(['ucinewgame', 'isready'], (l) => l === 'readyok');
  positionChanged();
}
$('new-white').addEventListener('click', () => newGame('white'));
$('new-black').addEventListener('click', () => newGame('black'));

engine.exited.then((status) => setStatus(`the engine has ended (status ${status}); reload the page`));

if (!self.crossOriginIsolated) {
  setStatus('this page must be served cross-origin isolated (node web/serve.mjs) for the engine to read its input');
} else {
  engine.request(['uci'], (l) => l === 'uciok').then(() => {
    positionChanged();
    if (fenError) setStatus(`not a usable position (${fenError}); the usual start instead`);
  });
}
