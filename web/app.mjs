// SPDX-License-Identifier: GPL-3.0-or-later
// app.mjs -- the page: a game against the engine (or an analysis board) on one board, and
// beside it the engine's own view of the current position (its attack maps, the pieces it sees
// hanging, its legal captures with their exchange values, its score) drawn over a second board.
//
// The engine is a text program: the page speaks to it only in its command lines (UCI plus its
// console commands "attacks", "hung", "captures") and reads its printed answers. chess.js
// keeps the game and offers only legal moves; chessground draws the boards and arrows.
// Every score the page shows is from White's point of view, in pawns, and so is every value.

import { Chess, validateFen } from './lib/chess.js';
import { Chessground } from './lib/chessground/chessground.js';
import { Engine } from './engine.mjs';
import { hangingPieces } from './exchange.mjs';

const VIEW_DEPTH = 4;            // plies of the search that stands in for "eval"
const MAX_DEPTH = 60;            // a played search is bound by its think time, not its depth
const PV_ARROWS = 4;             // moves of the principal variation drawn while playing
const MAX_LINES = 5;             // lines offered in analysis mode, when the engine has MultiPV
const FILES = 'abcdefgh';
const $ = (id) => document.getElementById(id);

// ---- the game: a start position, a line of moves, and how far along it the boards are ----

let startFen = null;             // the position the game began from, when not the usual one
let line = [];                   // the game's moves (chess.js verbose moves), all of them
let cursor = 0;                  // how many of them are on the board
let game = new Chess();          // the position after line[0 .. cursor)
let human = 'white';             // the side the person plays (play mode)
let orientation = 'white';
let search = null;               // the search running: { kind, dropped }
let epoch = 0;                   // bumped by every change of position; stale answers are dropped
let view = null;                 // the engine's view of the position now on the boards
let lines = [];                  // the latest report of each line of the running search
const declared = {};             // the engine's options that the page uses, by name, from "uci"
const sentOptions = {};          // their values as last set
// The seed of the engine's choice among its plausible moves at a limited strength: a level
// plays the same move in the same position for one seed, so each new game draws another.
let strengthSeed = 0;

function analysisMode() {
  return $('analysis').checked;
}

function rebuild() {
  game = new Chess(startFen || undefined);
  for (const m of line.slice(0, cursor)) game.move({ from: m.from, to: m.to, promotion: m.promotion });
}

function turnColour(g = game) {
  return g.turn() === 'w' ? 'white' : 'black';
}

function positionCommand() {
  const moves = cursor ? ` moves ${line.slice(0, cursor).map((m) => m.lan).join(' ')}` : '';
  return (startFen ? `position fen ${startFen}` : 'position startpos') + moves;
}

// The end of the game on the board, or null while it goes on.
function gameResult(g = game) {
  if (g.isCheckmate()) {
    const white = g.turn() === 'b';
    return { score: white ? '1-0' : '0-1', text: `checkmate: ${white ? 'White' : 'Black'} wins`, fill: white ? 100 : 0 };
  }
  const draw = (why) => ({ score: '½-½', text: `${why}: a draw`, fill: 50 });
  if (g.isStalemate()) return draw('stalemate');
  if (g.isThreefoldRepetition()) return draw('threefold repetition');
  if (g.isInsufficientMaterial()) return draw('insufficient material');
  if (g.isDrawByFiftyMoves()) return draw('the fifty-move rule');
  return null;
}

// The UCI moves of a line as SAN from the position now on the board, as far as they are legal.
function sanLine(uciMoves) {
  const g = new Chess(game.fen());
  const out = [];
  for (const u of uciMoves) {
    try {
      const m = g.move({ from: u.slice(0, 2), to: u.slice(2, 4), promotion: u[4] || undefined });
      out.push(m.san);
    } catch {
      break;
    }
  }
  return out;
}

// An engine score (from the side to move) as White's, or null.
function scoreOf(info, whiteToMove) {
  const m = / score (cp|mate) (-?\d+)/.exec(info || '');
  if (!m) return null;
  return { kind: m[1], value: Number(m[2]) * (whiteToMove ? 1 : -1) };
}

function scoreText(s) {
  if (!s) return '–';
  if (s.kind === 'mate') return `mate in ${Math.abs(s.value)} for ${s.value > 0 ? 'White' : 'Black'}`;
  return (s.value >= 0 ? '+' : '') + (s.value / 100).toFixed(2);
}

// ---- boards ---------------------------------------------------------------------------------

// One colour per meaning (style.css has the same): the engine's lines are drawn in the colour
// of the side making each move.
const BRUSHES = {
  white: { key: 'qw', color: 'rgb(40, 110, 255)', opacity: 1, lineWidth: 10 },
  whitePale: { key: 'qwp', color: 'rgb(40, 110, 255)', opacity: 0.5, lineWidth: 10 },
  black: { key: 'qb', color: 'rgb(220, 40, 40)', opacity: 1, lineWidth: 10 },
  blackPale: { key: 'qbp', color: 'rgb(220, 40, 40)', opacity: 0.5, lineWidth: 10 },
  win: { key: 'qcw', color: '#15781b', opacity: 1, lineWidth: 6 },
  even: { key: 'qce', color: '#4a4a4a', opacity: 1, lineWidth: 6 },
  loss: { key: 'qcl', color: '#68217a', opacity: 1, lineWidth: 6 },
  hung: { key: 'qh', color: '#e68f00', opacity: 1, lineWidth: 6 },
  better: { key: 'qbt', color: '#c98a00', opacity: 0.9, lineWidth: 10 },
};

const play = Chessground($('play-board'), {
  movable: { free: false, showDests: true, events: { after: onBoardMove } },
  premovable: { enabled: false },
  drawable: { enabled: false, visible: true, brushes: BRUSHES },
  animation: { duration: 150 },
});
const viewBoard = Chessground($('view-board'), {
  viewOnly: true,
  drawable: { enabled: false, visible: true, brushes: BRUSHES },
  highlight: { lastMove: true, check: true },
  animation: { duration: 150 },
});

function legalDests() {
  const dests = new Map();
  for (const m of game.moves({ verbose: true })) {
    if (!dests.has(m.from)) dests.set(m.from, []);
    dests.get(m.from).push(m.to);
  }
  return dests;
}

// Who may move pieces on the play board now: the person on their turn in play mode, either
// side in analysis mode (also past a draw by rule, while moves remain); nobody while the
// engine plays or once the game is over.
function movableColour() {
  if (analysisMode()) return game.moves().length ? turnColour() : undefined;
  if (gameResult()) return undefined;
  if (search && search.kind === 'play') return undefined;
  return turnColour() === human ? human : undefined;
}

function showPosition() {
  const last = cursor ? line[cursor - 1] : null;
  const common = {
    fen: game.fen(),
    orientation,
    turnColor: turnColour(),
    lastMove: last ? [last.from, last.to] : undefined,
    check: game.inCheck() ? turnColour() : false,
  };
  const colour = movableColour();
  play.set({ ...common, movable: { color: colour, dests: colour ? legalDests() : new Map() } });
  viewBoard.set(common);
  showMoveList();
  for (const [id, off] of [['nav-start', cursor === 0], ['nav-back', cursor === 0],
    ['nav-forward', cursor === line.length], ['nav-end', cursor === line.length]]) $(id).disabled = off;
  $('stop').disabled = !search;
  drawReview();
  const result = gameResult();
  $('result').hidden = !result;
  $('result').textContent = result ? `${result.score}, ${result.text}` : '';
}

// The moves in SAN, numbered from the start position's move number; a click goes there.
function showMoveList() {
  const list = $('moves');
  list.innerHTML = '';
  const first = new Chess(startFen || undefined);
  let number = first.moveNumber(), li = null;
  line.forEach((m, i) => {
    if (m.color === 'w' || !li) {
      li = document.createElement('li');
      li.value = number;
      if (m.color === 'b') li.append('… ');
      list.appendChild(li);
    }
    const span = document.createElement('span');
    span.textContent = m.san;
    span.dataset.ply = String(i + 1);
    const mark = reviewMark(i + 1);
    if (mark) {
      const b = document.createElement('b');
      b.className = `mark ${mark.name}`;
      b.textContent = mark.glyph;
      b.title = `${mark.name}: loses ${pawns(mark.loss)} against ${mark.better}`;
      span.append(b);
    }
    if (i + 1 === cursor) span.className = 'current';
    span.addEventListener('click', () => goTo(i + 1));
    li.append(span, ' ');
    if (m.color === 'b') number++;
  });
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

// Why a capture in the engine's (pseudo-legal) list cannot be played: it would leave the
// mover's own king attacked, and how depends on the position.
function illegalReason(from) {
  if (game.inCheck()) return 'the king is in check';
  if (game.get(from)?.type === 'k') return 'the king would be attacked';
  return 'pinned: it would expose the king';
}

// Asks the engine for its view of the position now on the board and draws it.
async function analyse() {
  const mine = epoch;
  const setup = positionCommand();
  const over = gameResult() !== null && game.moves().length === 0;
  const wanted = (lines) => () => mine === epoch ? lines : null;
  // Both requests are queued at once, ahead of the played search that may follow.
  const [diag, searched] = await Promise.all([
    engine.request(wanted([setup, 'attacks', 'hung', 'captures', 'isready']), (l) => l === 'readyok'),
    over ? [] : engine.request(() => mine === epoch ? [...optionLines('view'), `go depth ${VIEW_DEPTH}`] : null,
      (l) => l.startsWith('bestmove')),
  ]);
  if (mine !== epoch) return;
  const maps = parseAttacks(diag);
  const hungLine = diag.find((l) => l.startsWith('hung value: '));
  const at = diag.indexOf('generating captures ... ');
  const legal = new Map(game.moves({ verbose: true }).map((m) => [m.from + m.to + (m.promotion || ''), m]));
  const captures = [], refused = [];
  for (const l of diag.slice(at + 1)) {
    const m = /^ ([a-h][1-8])([a-h][1-8])([nbrq]?) \((-?\d+)\)$/.exec(l);
    if (!m) continue;
    const c = { from: m[1], to: m[2], promo: m[3], value: Number(m[4]) };
    // The engine's list holds its promotions too, which take nothing when the square ahead
    // is empty: they are no capture to draw or to value.
    if (!game.get(c.to) && !(game.get(c.from)?.type === 'p' && c.from[0] !== c.to[0])) continue;
    const move = legal.get(c.from + c.to + c.promo);
    if (move) captures.push({ ...c, san: move.san });
    else refused.push({ ...c, reason: illegalReason(c.from) });
  }
  const pieces = game.board().flat().filter(Boolean)
    .map((p) => ({ square: p.square, type: p.type, colour: p.color === 'w' ? 'white' : 'black' }));
  const info = searched.filter((l) => l.startsWith('info depth') && !l.includes(' currmove ')).at(-1);
  // Once no move is left the material that hangs and the captures nobody can make mean
  // nothing: the view shows the result instead.
  view = {
    maps,
    over,
    hung: over ? [] : hangingPieces(pieces, maps, turnColour()),
    hungValue: over ? 0 : hungLine ? Number(hungLine.slice(12)) : null,
    captures: over ? [] : captures,
    refused: over ? [] : refused,
    score: over ? null : scoreOf(info, game.turn() === 'w'),
    result: gameResult(),
  };
  drawView();
}

const pawns = (n) => String(Math.round(n * 100) / 100);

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
    for (const h of view.hung) shapes.push({ orig: h.square, brush: 'hung', label: { text: pawns(h.gain), fill: '#e68f00' } });
  }
  if ($('show-captures').checked) {
    for (const c of view.captures) {
      const brush = c.value > 0 ? 'win' : c.value < 0 ? 'loss' : 'even';
      shapes.push({ orig: c.from, dest: c.to, brush, label: { text: `${c.value > 0 ? '+' : ''}${c.value}` } });
    }
  }
  viewBoard.set({ highlight: { custom } });
  viewBoard.setAutoShapes(shapes);

  // The score and the bar: the search's, or the result once the game is over.
  let fill = 50, label = '';
  if (view.result) {
    $('eval-score').textContent = `${view.result.score} (${view.result.text})`;
    fill = view.result.fill;
    label = view.result.score;
  } else {
    $('eval-score').textContent = scoreText(view.score);
    const cp = !view.score ? 0 : view.score.kind === 'mate' ? Math.sign(view.score.value) * 1000 : view.score.value;
    fill = 50 + 50 * Math.tanh(cp / 600);
  }
  $('eval-fill').style.width = `${fill}%`;
  $('eval-label').textContent = label;
  $('eval-bar').classList.toggle('over', Boolean(label));

  // Hanging: the side to move's own pieces, what losing them costs that side, and whatever
  // of the engine's figure the marks do not account for.
  const side = turnColour() === 'white' ? 'White' : 'Black';
  const marked = view.hung.reduce((sum, h) => sum + h.gain, 0);
  let hungText = '–';
  if (view.over) {
    hungText = `none: the game is over (${view.result.score})`;
  } else if (view.hungValue !== null) {
    const total = view.hungValue / 100;
    hungText = total === 0 ? `none of ${side}'s pieces` : `${side}'s pieces, ${side} stands to lose ` +
      `${pawns(total)} pawn${total === 1 ? '' : 's'}: ` + view.hung.map((h) => `${h.square} ${pawns(h.gain)}`).join(', ');
    if (Math.abs(total - marked) > 1e-9) hungText += ` (${pawns(total - marked)} of it not attributed to a piece)`;
  }
  $('hung-value').textContent = hungText;
  const parts = view.captures.map((c) => `${c.san} ${c.value > 0 ? '+' : ''}${c.value}`);
  for (const c of view.refused) parts.push(`${c.from}${c.to}${c.promo} not legal (${c.reason})`);
  $('capture-list').textContent = view.over ? `none: the game is over (${view.result.score})`
    : parts.length ? parts.join(', ') : 'none';
  document.body.dataset.viewReady = String(epoch);
}

for (const id of ['show-attacks', 'show-hung', 'show-captures']) $(id).addEventListener('change', drawView);

// ---- the engine's searches ------------------------------------------------------------------

function setStatus(text) {
  $('status').textContent = text;
}

// The setoption lines that make the engine search as `kind` asks: a played search at the
// chosen strength, an analysis with the chosen number of lines, the view's search at full
// strength with one line. Only options the engine declared, and only values that change.
function optionLines(kind) {
  const want = {};
  if (declared.MultiPV) want.MultiPV = kind === 'analysis' ? Number($('lines').value) : 1;
  if (declared.UCI_LimitStrength && declared.UCI_Elo) {
    const elo = kind === 'play' ? $('strength').value : '';
    want.UCI_LimitStrength = elo ? 'true' : 'false';
    if (elo) want.UCI_Elo = elo;
    if (elo && declared['Strength Seed']) want['Strength Seed'] = strengthSeed;
  }
  const out = [];
  for (const [name, value] of Object.entries(want)) {
    if (sentOptions[name] === String(value)) continue;
    sentOptions[name] = String(value);
    out.push(`setoption name ${name} value ${value}`);
  }
  return out;
}

function clearInfo() {
  lines = [];
  for (const id of ['info-depth', 'info-score', 'info-nps', 'info-nodes']) $(id).textContent = '–';
  $('lines-list').innerHTML = '';
  play.setAutoShapes([]);
}

function drawArrow(from, to, white, pale, label, lineWidth) {
  const brush = (white ? 'white' : 'black') + (pale ? 'Pale' : '');
  return { orig: from, dest: to, brush, modifiers: { lineWidth }, label: { text: label } };
}

// One report of the running search: the table shows line 1, the list every line in SAN, and
// the board the line's moves (playing) or each line's first move (analysing) as arrows.
function showInfo(text, whiteToMove, kind) {
  const depth = / depth (\d+)/.exec(text), nodes = / nodes (\d+)/.exec(text), time = / time (\d+)/.exec(text);
  const nps = / nps (\d+)/.exec(text), pv = / pv (.*)$/.exec(text), k = / multipv (\d+)/.exec(text);
  const index = k ? Number(k[1]) : 1;
  if (index === 1) {
    if (depth) $('info-depth').textContent = depth[1];
    if (nodes) $('info-nodes').textContent = Number(nodes[1]).toLocaleString('en');
    if (nps) $('info-nps').textContent = Number(nps[1]).toLocaleString('en');
    else if (nodes && time && Number(time[1]) > 0)
      $('info-nps').textContent = Math.round(nodes[1] * 1000 / time[1]).toLocaleString('en');
  }
  const score = scoreOf(text, whiteToMove);
  if (!pv || !score) return;
  if (index === 1) $('info-score').textContent = scoreText(score);
  const moves = pv[1].trim().split(/\s+/).filter(Boolean);
  lines[index - 1] = { score, moves, san: sanLine(moves), depth: depth ? Number(depth[1]) : null };
  const list = $('lines-list');
  list.innerHTML = '';
  for (const l of lines) {
    if (!l) continue;
    const li = document.createElement('li');
    const s = document.createElement('span');
    s.className = 'line-score';
    s.textContent = scoreText(l.score);
    li.append(s, ' ', l.san.join(' '));
    list.appendChild(li);
  }
  const shapes = [];
  if (kind === 'play') {
    moves.slice(0, PV_ARROWS).forEach((m, i) => {
      const white = whiteToMove === (i % 2 === 0);
      shapes.push(drawArrow(m.slice(0, 2), m.slice(2, 4), white, i > 0, String(i + 1), i === 0 ? 10 : 6));
    });
  } else {
    lines.forEach((l, i) => {
      if (l && l.moves[0]) {
        shapes.push(drawArrow(l.moves[0].slice(0, 2), l.moves[0].slice(2, 4), whiteToMove, i > 0, String(i + 1), i === 0 ? 10 : 6));
      }
    });
  }
  play.setAutoShapes(shapes);
}

// Starts a search of the position on the board: `play` bound by the think time (the whole
// clock given as one move's worth: four fifths of it are used, so it gets a quarter more),
// `analysis` until stopped. Resolves with its bestmove line, or null when it was dropped.
async function runSearch(kind) {
  const mine = epoch;
  const whiteToMove = game.turn() === 'w';
  // started: its lines have gone to the engine (until then "stop" would reach another search)
  const asked = { kind, dropped: false, started: false, stopEarly: false };
  search = asked;
  clearInfo();
  showPosition();
  const clock = Math.round(Number($('think-time').value) * 1.25);
  const go = kind === 'play' ? `go depth ${MAX_DEPTH} wtime ${clock} btime ${clock} movestogo 1`
    : `go depth ${MAX_DEPTH} infinite`;
  const command = positionCommand();
  const answer = await engine.request(
    () => {
      if (asked.dropped) return null;
      asked.started = true;
      return [...optionLines(kind), command, go, ...(asked.stopEarly ? ['stop'] : [])];
    },
    (l) => l.startsWith('bestmove'),
    (l) => { if (l.startsWith('info') && !asked.dropped) showInfo(l, whiteToMove, kind); });
  if (search === asked) search = null;
  if (asked.dropped || mine !== epoch) return null;
  showPosition();
  return answer.at(-1);
}

async function enginePlay() {
  setStatus('the engine is thinking…');
  const answer = await runSearch('play');
  if (answer === null) return;
  const m = /^bestmove ([a-h][1-8])([a-h][1-8])([nbrq]?)/.exec(answer);
  if (!m) { setStatus(`the engine answered ${answer}`); return; }
  applyMove(m[1], m[2], m[3], true);
}

async function engineAnalyse() {
  setStatus('analysing… (Stop ends it)');
  const answer = await runSearch('analysis');
  if (answer !== null) setStatus('analysis stopped');
}

// Stops the search asked for: at once when it runs, or as soon as it starts.
function stopSearch() {
  if (!search) return;
  if (search.started) engine.send('stop');
  else search.stopEarly = true;
}

// Drops a search's answer and stops it; the position can then change under it. One still
// queued is dropped before it starts.
function abandonSearch() {
  if (!search) return;
  search.dropped = true;
  if (search.started) engine.send('stop');
  search = null;
}

// ---- changes of position --------------------------------------------------------------------

// A new position is on the board: show it, ask for the engine's view, and let the engine move
// when it is its turn at the end of the game's line, or think about it in analysis mode.
// The report of the engine's search stays up after the move it chose (keepInfo), without its
// arrows, which belong to the position before.
function positionChanged(keepInfo = false) {
  epoch++;
  abandonSearch();
  // a review is of one line of moves: another line drops it
  if (review && review.key !== lineKey()) dropReview();
  view = null;
  if (keepInfo) play.setAutoShapes([]);
  else clearInfo();
  showPosition();
  if (review && !review.running) play.setAutoShapes(reviewArrow());
  drawView();
  analyse();
  const result = gameResult();
  if (result && game.moves().length === 0) setStatus(`game over: ${result.score}, ${result.text}`);
  else if (reviewing()) setStatus(`reviewing… (move ${cursor} of ${line.length} on the board)`);
  else if (analysisMode()) engineAnalyse();
  else if (result) setStatus(`game over: ${result.score}, ${result.text}`);
  else if (turnColour() !== human && cursor === line.length) enginePlay();
  else if (turnColour() !== human) setStatus(`the engine's turn: go forward, or take back`);
  else setStatus(cursor === line.length ? 'your move' : `your move (move ${cursor} of ${line.length}; a move here replaces the rest)`);
}

function applyMove(from, to, promotion, byEngine = false) {
  const move = game.move({ from, to, promotion: promotion || undefined });
  line = [...line.slice(0, cursor), move];
  cursor = line.length;
  positionChanged(byEngine);
}

// chessground has moved the piece already; a pawn reaching the last rank asks what it becomes.
function onBoardMove(from, to) {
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

function goTo(ply) {
  if (!$('promotion').hidden) return;
  cursor = Math.max(0, Math.min(line.length, ply));
  rebuild();
  positionChanged();
}

$('nav-start').addEventListener('click', () => goTo(0));
$('nav-back').addEventListener('click', () => goTo(cursor - 1));
$('nav-forward').addEventListener('click', () => goTo(cursor + 1));
$('nav-end').addEventListener('click', () => goTo(line.length));

// Take back: back to the person's previous turn (in analysis mode one move), the moves after
// it dropped. The side to move before move i is the side that made it.
$('take-back').addEventListener('click', () => {
  if (!cursor || !$('promotion').hidden) return;
  let to = cursor - 1;
  if (!analysisMode()) while (to > 0 && line[to].color !== human[0]) to--;
  line = line.slice(0, to);
  goTo(to);
});

// Stop: a played search answers at once with its best move so far, which is played; an
// analysis ends with its lines left on the board.
$('stop').addEventListener('click', stopSearch);

function startGame(fen, moves, colour) {
  loadedHeaders = null;
  strengthSeed = Math.floor(Math.random() * 2147483647);
  startFen = fen;
  line = moves;
  cursor = moves.length;
  rebuild();
  human = colour || turnColour();
  orientation = human;
  $('promotion').hidden = true;
}

function newGame(colour) {
  abandonSearch();
  startGame(null, [], colour);
  engine.request(['ucinewgame', 'isready'], (l) => l === 'readyok');
  positionChanged();
}
$('new-white').addEventListener('click', () => newGame('white'));
$('new-black').addEventListener('click', () => newGame('black'));

$('flip').addEventListener('click', () => {
  orientation = orientation === 'white' ? 'black' : 'white';
  showPosition();
});

// The number of lines applies to analysis only: the selector shows in analysis mode.
let linesOffered = false;
function showLinesBox() {
  $('lines-box').hidden = !(linesOffered && analysisMode());
}

$('analysis').addEventListener('change', () => {
  showLinesBox();
  // Leaving analysis, the person takes the side to move.
  if (!analysisMode()) human = turnColour();
  positionChanged();
});
// The think time and the strength count from the next played search; the number of lines
// restarts the analysis.
$('lines').addEventListener('change', () => { if (analysisMode()) positionChanged(); });

// ---- PGN and FEN ----------------------------------------------------------------------------

// A loaded game keeps its own headers (its players, event, date): the page adds only the
// ones it lacks, and the result once the page knows it. A game begun here is named as played.
function pgnText() {
  const g = new Chess(startFen || undefined);
  for (const m of line) g.move({ from: m.from, to: m.to, promotion: m.promotion });
  const result = gameResult(g);
  const known = result ? (result.score === '½-½' ? '1/2-1/2' : result.score) : null;
  if (loadedHeaders) {
    for (const [name, value] of Object.entries(loadedHeaders)) g.setHeader(name, value);
    // moves added or taken back since the load leave its result behind
    if (known || !loadedHeaders.Result || loadedLine !== line.map((m) => m.lan).join(' ')) {
      g.setHeader('Result', known || '*');
    }
    return g.pgn();
  }
  const engineSide = analysisMode() ? null : human === 'white' ? 'Black' : 'White';
  g.setHeader('Event', analysisMode() ? 'Analysis' : 'Game against Quenox');
  g.setHeader('Site', 'Quenox in the browser');
  g.setHeader('Date', new Date().toISOString().slice(0, 10).replace(/-/g, '.'));
  g.setHeader('White', engineSide === 'White' ? 'Quenox' : engineSide ? 'Player' : '?');
  g.setHeader('Black', engineSide === 'Black' ? 'Quenox' : engineSide ? 'Player' : '?');
  g.setHeader('Result', known || '*');
  return g.pgn();
}
let loadedHeaders = null;        // the headers of the game loaded as PGN, while it is on the page
let loadedLine = '';             // and its moves as loaded

// Shows text in the PGN box and copies it to the clipboard; what names the game in the status.
async function copyPgn(text, what) {
  $('pgn-text').value = text;
  try {
    await navigator.clipboard.writeText(text);
    setStatus(`${what} is copied as PGN (and shown below)`);
  } catch {
    // No clipboard outside a secure context: the text is there to copy by hand.
    $('pgn-text').select();
    setStatus(`${what} is below as PGN: copy it from there`);
  }
}

$('copy-pgn').addEventListener('click', () => copyPgn(pgnText(), 'the game'));

// chess.js takes some positions that the engine refuses (the side not to move in check, say):
// the engine is asked first, so that the page never shows a game the engine is not playing.
async function engineRefusal(fen) {
  if (!fen) return null;
  const reply = await engine.request([`position fen ${fen}`, 'isready'], (l) => l === 'readyok');
  const refusal = reply.find((l) => /error/i.test(l))?.trim() || null;
  return refusal && refusal === 'FEN error' ? `${refusal}: ${refusalReason(fen)}` : refusal;
}

// The engine names no reason for a FEN it refuses; of what it checks, chess.js passes only
// a position whose side not to move stands in check.
function refusalReason(fen) {
  const fields = fen.split(' ');
  const mover = fields[1] === 'b' ? 'Black' : 'White', other = mover === 'White' ? 'Black' : 'White';
  try {
    fields[1] = fields[1] === 'b' ? 'w' : 'b';
    fields[3] = '-';
    if (new Chess(fields.join(' ')).inCheck()) return `${other} is in check with ${mover} to move`;
  } catch { /* no better reason to give */ }
  return 'not a position it plays';
}

// chess.js's reasons name the field; for the piece placement the rank and the character too.
function fenReason(text) {
  const why = validateFen(text).error.replace(/^Invalid FEN: /, '');
  const ranks = text.split(' ')[0].split('/');
  if (ranks.length === 8 && /piece data/.test(why)) {
    for (let r = 0; r < 8; r++) {
      const bad = /[^pnbrqkPNBRQK1-8]/.exec(ranks[r]);
      if (bad) return `${why}: "${bad[0]}" on rank ${8 - r} ("${ranks[r]}")`;
      const squares = [...ranks[r]].reduce((n, c) => n + (/\d/.test(c) ? Number(c) : 1), 0);
      if (squares !== 8 || /\d\d/.test(ranks[r])) return `${why}: rank ${8 - r} ("${ranks[r]}") holds ${squares} squares`;
    }
  }
  return why;
}

async function loadGame(fen, moves, what, headers = null) {
  const refusal = await engineRefusal(fen);
  if (refusal) {
    setStatus(`the engine refuses this ${what} (${refusal}); the game is unchanged`);
    return;
  }
  abandonSearch();
  startGame(fen, moves, null);
  loadedHeaders = headers;
  loadedLine = moves.map((m) => m.lan).join(' ');
  positionChanged();
}

// chess.js names the move it cannot play; the page adds where it stands in the game.
function pgnReason(text, error) {
  const bad = /^Invalid move in PGN: (.*)$/.exec(error.message);
  if (!bad) return error.message;
  const body = text.replace(/\[[^\]]*\]/g, ' ').replace(/\{[^}]*\}/g, ' ').replace(/;[^\n]*/g, ' ');
  const tokens = body.split(/\s+/).filter((t) => t && !/^\d+\.+$/.test(t) && !/^(\*|1-0|0-1|1\/2-1\/2)$/.test(t))
    .map((t) => t.replace(/^\d+\.+/, ''));
  const ply = tokens.indexOf(bad[1]);
  if (ply < 0) return `${bad[1]} is not a legal move`;
  return `move ${Math.floor(ply / 2) + 1}${ply % 2 ? '…' : '.'} ${bad[1]} is not legal there`;
}

$('load').addEventListener('click', () => {
  const text = $('pgn-text').value.trim();
  if (!text) { setStatus('paste a PGN or a FEN into the box first'); return; }
  if (validateFen(text).ok) {
    loadGame(new Chess(text).fen(), [], 'position');
    return;
  }
  const g = new Chess();
  try {
    g.loadPgn(text);
  } catch (e) {
    const fenWhy = /^\S+\/\S+/.test(text) ? `not a usable FEN (${fenReason(text)})` : `not a PGN (${pgnReason(text, e)})`;
    setStatus(`${fenWhy}; the game is unchanged`);
    return;
  }
  loadGame(g.getHeaders().FEN || null, g.history({ verbose: true }), 'game', g.getHeaders());
});

// ---- the review of a whole game -------------------------------------------------------------

// Every position of the game searched to the chosen limit, one request at a time (the view of
// the position on the board gets its turn between them), then each move marked by what it
// lost, for its mover, against the engine's score before it.
const CLIP = 10;                 // pawns: the graph's range; a mate counts as this much
const MARKS = [                  // from the largest loss down
  { name: 'blunder', glyph: '??', nag: 4, loss: 2 },
  { name: 'mistake', glyph: '?', nag: 2, loss: 1 },
  { name: 'inaccuracy', glyph: '?!', nag: 6, loss: 0.5 },
];
let review = null;               // { key, scores: [White's score per position], best: [uci], running, stopped }

const lineKey = () => (startFen || '') + '|' + line.map((m) => m.lan).join(' ');
const reviewing = () => Boolean(review && review.running);
const clipped = (s) => !s ? 0 : s.kind === 'mate' ? Math.sign(s.value || 1) * CLIP : Math.max(-CLIP, Math.min(CLIP, s.value / 100));

// The score of a position the game ends in, which no search gives: a mate, or a draw.
function finalScore(g) {
  if (g.isCheckmate()) return { kind: 'mate', value: g.turn() === 'w' ? -0 - 1e-9 : 1e-9, over: true };
  return { kind: 'cp', value: 0, over: true };
}

function dropReview() {
  if (review) review.stopped = true;
  review = null;
  $('review-progress').value = 0;
}

// The mark of move `ply` (1 = the first), or null: what it lost for the side that made it.
function reviewMark(ply) {
  if (!review || review.scores[ply] === undefined || review.scores[ply - 1] === undefined) return null;
  const white = line[ply - 1].color === 'w';
  const loss = (clipped(review.scores[ply - 1]) - clipped(review.scores[ply])) * (white ? 1 : -1);
  const mark = MARKS.find((m) => loss >= m.loss - 1e-9);
  const best = review.best[ply - 1];
  if (!mark) return null;
  const playedLan = line[ply - 1].lan;
  const better = best && best !== playedLan ? sanOf(ply - 1, best) : null;
  return { ...mark, loss, better: better || 'the engine\'s best', bestUci: better ? best : null };
}

// The SAN of a UCI move in the position before move `ply` + 1.
function sanOf(ply, uci) {
  const g = new Chess(startFen || undefined);
  for (const m of line.slice(0, ply)) g.move({ from: m.from, to: m.to, promotion: m.promotion });
  try {
    return g.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] || undefined }).san;
  } catch {
    return null;
  }
}

const SVG = 'http://www.w3.org/2000/svg';
function svg(tag, attrs) {
  const e = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
  return e;
}

// The graph: x from move 1 to the last, y from +10 (top) to -10; White's area light above the
// curve's fill, one point per move, the marks coloured, the move on the board a line.
function drawReview() {
  const box = $('review-box'), graph = $('review-graph');
  $('review').disabled = reviewing() || line.length === 0;
  $('review-stop').disabled = !reviewing();
  const done = review && !review.running && review.scores.length === line.length + 1;
  $('copy-review').disabled = !done;
  box.hidden = !review;
  graph.innerHTML = '';
  if (!review) return;
  const W = 400, H = 100, n = line.length;
  const x = (ply) => n <= 1 ? W / 2 : (ply - 1) * W / (n - 1);
  const y = (v) => H / 2 - v * (H / 2) / CLIP;
  graph.append(svg('rect', { x: 0, y: 0, width: W, height: H, class: 'black-area' }));
  const pts = [];
  for (let ply = 1; ply <= n; ply++) if (review.scores[ply] !== undefined) pts.push([x(ply), y(clipped(review.scores[ply]))]);
  if (pts.length) {
    const area = `M ${pts[0][0]} ${H} ` + pts.map(([a, b]) => `L ${a} ${b}`).join(' ') + ` L ${pts.at(-1)[0]} ${H} Z`;
    graph.append(svg('path', { d: `M 0 0 L ${W} 0 L ${W} ${H} L 0 ${H} Z`, class: 'black-area' }));
    graph.append(svg('path', { d: area, class: 'white-area' }));
    graph.append(svg('polyline', { points: pts.map((p) => p.join(',')).join(' '), class: 'curve' }));
  }
  graph.append(svg('line', { x1: 0, y1: H / 2, x2: W, y2: H / 2, stroke: '#999', 'stroke-width': 0.5 }));
  if (cursor >= 1) graph.append(svg('line', { x1: x(cursor), y1: 0, x2: x(cursor), y2: H, class: 'now' }));
  for (let ply = 1; ply <= n; ply++) {
    if (review.scores[ply] === undefined) continue;
    const mark = reviewMark(ply);
    const dot = svg('ellipse', { cx: x(ply), cy: y(clipped(review.scores[ply])), rx: mark ? 4 : 1.6, ry: mark ? 6 : 2.4,
      class: `point${mark ? ' ' + mark.name : ''}` });
    dot.dataset.ply = String(ply);
    graph.append(dot);
  }
}

// A click or a drag on the graph goes to the move under the pointer.
{
  const graph = $('review-graph');
  const toMove = (event) => {
    const r = graph.getBoundingClientRect(), n = line.length;
    if (!n || !r.width) return;
    const ply = n === 1 ? 1 : Math.round((event.clientX - r.left) / r.width * (n - 1)) + 1;
    if (ply !== cursor) goTo(Math.max(1, Math.min(n, ply)));
  };
  let dragging = false;
  graph.addEventListener('pointerdown', (e) => { dragging = true; graph.setPointerCapture(e.pointerId); toMove(e); });
  graph.addEventListener('pointermove', (e) => { if (dragging) toMove(e); });
  graph.addEventListener('pointerup', () => { dragging = false; });
  graph.addEventListener('pointercancel', () => { dragging = false; });
}

// The better move as an arrow, on the board after a marked move.
function reviewArrow() {
  const mark = cursor >= 1 ? reviewMark(cursor) : null;
  if (!mark || !mark.bestUci) return [];
  return [{ orig: mark.bestUci.slice(0, 2), dest: mark.bestUci.slice(2, 4), brush: 'better' }];
}

async function runReview() {
  if (reviewing() || !line.length) return;
  abandonSearch();
  const key = lineKey();
  const mine = { key, scores: [], best: [], running: true, stopped: false };
  review = mine;
  const limit = $('review-limit').value;
  const progress = $('review-progress');
  progress.max = line.length + 1;
  progress.value = 0;
  drawReview();
  setStatus('reviewing…');
  const positions = [];
  {
    const g = new Chess(startFen || undefined);
    positions.push({ moves: [], over: false, g: new Chess(g.fen()) });
    line.forEach((m, i) => {
      g.move({ from: m.from, to: m.to, promotion: m.promotion });
      positions.push({ moves: line.slice(0, i + 1).map((x) => x.lan), g: new Chess(g.fen()) });
    });
  }
  for (let i = 0; i < positions.length && !mine.stopped; i++) {
    const p = positions[i];
    if (p.g.moves().length === 0) {
      mine.scores[i] = finalScore(p.g);
    } else {
      const setup = (startFen ? `position fen ${startFen}` : 'position startpos') + (p.moves.length ? ` moves ${p.moves.join(' ')}` : '');
      const answer = await engine.request(() => mine.stopped ? null : [...optionLines('view'), setup, `go ${limit}`],
        (l) => l.startsWith('bestmove'));
      if (mine.stopped) break;
      const info = answer.filter((l) => l.startsWith('info depth') && / score /.test(l) && !/ multipv [2-9]/.test(l)).at(-1);
      mine.scores[i] = scoreOf(info, p.g.turn() === 'w') || { kind: 'cp', value: 0 };
      mine.best[i] = (/^bestmove (\S+)/.exec(answer.at(-1) || '') || [])[1];
    }
    progress.value = i + 1;
    if (review === mine) { showMoveList(); drawReview(); }
  }
  mine.running = false;
  if (review !== mine) return;
  showPosition();
  play.setAutoShapes(reviewArrow());
  document.body.dataset.reviewDone = mine.stopped ? 'stopped' : 'done';
  setStatus(mine.stopped ? `review stopped after ${progress.value} of ${progress.max} positions` : 'review done: the marks are in the move list and on the graph');
  if (mine.stopped) return;
  positionChanged();
}

$('review').addEventListener('click', runReview);
$('review-stop').addEventListener('click', () => {
  if (!reviewing()) return;
  review.stopped = true;
  engine.send('stop');
});

// The reviewed game as PGN: the page's headers, each move with its mark (glyph and NAG) and
// the evaluation after it as an [%eval] comment, in pawns or as #N for a mate.
function evalText(s) {
  if (s.over && s.kind === 'mate') return s.value > 0 ? '#0' : '#-0';
  if (s.kind === 'mate') return `#${s.value}`;
  return (s.value / 100).toFixed(2);
}

function reviewedPgn() {
  const plain = pgnText();
  const headers = plain.slice(0, plain.indexOf('\n\n'));
  const result = /\[Result "([^"]*)"\]/.exec(headers)?.[1] || '*';
  const first = new Chess(startFen || undefined);
  let number = first.moveNumber();
  const words = [];
  line.forEach((m, i) => {
    if (m.color === 'w') words.push(`${number}.`);
    else if (i === 0) words.push(`${number}...`);
    const mark = reviewMark(i + 1);
    words.push(m.san + (mark ? mark.glyph : ''));
    if (mark) words.push(`$${mark.nag}`);
    words.push(`{[%eval ${evalText(review.scores[i + 1])}]}`);
    if (m.color === 'b') number++;
  });
  words.push(result);
  const lines = [];
  let current = '';
  for (const w of words) {
    if (current && current.length + 1 + w.length > 79) { lines.push(current); current = w; }
    else current = current ? `${current} ${w}` : w;
  }
  if (current) lines.push(current);
  return `${headers}\n\n${lines.join('\n')}\n`;
}

$('copy-review').addEventListener('click', () => {
  if (!review || review.running) return;
  copyPgn(reviewedPgn(), 'the reviewed game');
});

// ---- start --------------------------------------------------------------------------------

// The options of the "uci" reply that the page offers controls for: several lines in analysis
// mode, and a weaker engine to play against. Until the engine declares them the controls stay
// hidden and the page plays at full strength with one line.
function readOptions(reply) {
  for (const l of reply) {
    if (/^option name Strength Seed type spin /.test(l)) declared['Strength Seed'] = { type: 'spin' };
    const m = /^option name (\S+) type (\S+)(.*)$/.exec(l);
    if (!m) continue;
    const field = (name) => { const f = new RegExp(` ${name} (-?\\d+)`).exec(m[3]); return f ? Number(f[1]) : null; };
    declared[m[1]] = { type: m[2], min: field('min'), max: field('max'), default: field('default') };
  }
  if (declared.MultiPV && declared.MultiPV.type === 'spin') {
    const max = Math.min(MAX_LINES, declared.MultiPV.max || 1);
    for (let n = 1; n <= max; n++) $('lines').add(new Option(String(n), String(n)));
    $('lines').value = String(Math.min(3, max));
    linesOffered = max >= 2;
    showLinesBox();
  } else {
    delete declared.MultiPV;
  }
  const elo = declared.UCI_Elo;
  if (declared.UCI_LimitStrength && elo && elo.type === 'spin' && elo.min !== null && elo.max !== null) {
    $('strength').add(new Option('full strength', ''));
    const step = 100, from = Math.ceil(elo.min / step) * step;
    for (let e = from; e < elo.max; e += step) $('strength').add(new Option(`Elo ${e}`, String(e)));
    $('strength-box').hidden = false;
  } else {
    delete declared.UCI_Elo;
  }
}

// "?fen=TEXT" starts from that position with the person playing the side to move.
let fenError = null;
const askedFen = new URLSearchParams(location.search).get('fen');
if (askedFen) {
  const check = validateFen(askedFen);
  if (check.ok) startGame(new Chess(askedFen).fen(), [], null);
  else fenError = check.error;
}

let engine;
try {
  engine = new Engine();
} catch (e) {
  setStatus(`the engine could not start (${e.message}). Open the page from a web server, ` +
    'for example "python3 -m http.server" in its folder, not as a file');
}

window.quenoxPage = {
  engine, declared,
  get game() { return game; },
  get played() { return line.slice(0, cursor).map((m) => m.lan); },
  get line() { return line.map((m) => m.san); },
  get cursor() { return cursor; },
  get view() { return view; },
  get lines() { return lines; },
  get thinking() { return search !== null; },
  pgn: pgnText,
  reviewedPgn: () => reviewedPgn(),
  get review() { return review; },
};

if (engine) {
  showPosition();
  let started = false;
  engine.failed.then((why) => {
    started = true;
    setStatus(`the engine has stopped (${why}); reload the page`);
  });
  setTimeout(() => {
    if (!started) setStatus('the engine has not answered in 30 seconds: quenox.js or quenox.wasm may be missing from the server');
  }, 30000);
  engine.request(['uci'], (l) => l === 'uciok').then(async (reply) => {
    started = true;
    readOptions(reply);
    const refusal = await engineRefusal(startFen);
    if (refusal) {
      fenError = `the engine refuses it: ${refusal}`;
      startGame(null, [], 'white');
    }
    positionChanged();
    if (fenError) setStatus(`not a usable position (${fenError}); the usual start instead`);
  });
}
