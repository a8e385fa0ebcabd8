// SPDX-License-Identifier: GPL-3.0-or-later
// exchange.mjs -- the engine's measure of hanging material, piece by piece, so that the page
// can mark the pieces that make up the one total "hung" prints. The engine sums, for each
// piece of the side to move but the king, what the other colour wins by starting an exchange
// on its square, judged from the two attack bytes there (see.cpp's quickswap, which its table
// holds); the same rule on the bytes "attacks" prints gives the same parts, and their sum is
// checked against the engine's figure wherever the page shows them.

// Attack bytes: the attacker count in bits 0-2, the kinds present above it.
const COUNT = 7, PAWN = 8, MINOR = 16, ROOK = 32, QUEEN = 64, KING = 128;
// Exchange units by piece (a pawn is 1); "hung" prints its total in hundredths of them.
export const EXCHANGE_VALUE = { p: 1, n: 3, b: 3, r: 5, q: 10, k: 100 };

// The value of the cheapest attacker a byte names.
function smallestAttacker(b) {
  return b & PAWN ? 1 : b & MINOR ? 3 : b & ROOK ? 5 : b & QUEEN ? 10 : b & KING ? 100 : 10;
}

// The byte once its cheapest attacker has captured: one fewer, and its kind gone unless the
// count still covers another piece of it.
function smallestRemoved(b) {
  let kinds = 0, low = 0;
  for (let bit = PAWN; bit <= KING; bit <<= 1) {
    if (b & bit) {
      kinds++;
      if (!low) low = bit;
    }
  }
  const count = b & COUNT;
  return (count - 1 >= kinds ? b - 1 : b - 1 - low) & 0xff;
}

// What the colour with attack byte `mine` gains by capturing a piece worth v that the other
// colour covers with `theirs`; a capture that does not pay is not made.
export function quickswap(mine, theirs, v) {
  if ((mine & COUNT) === 0) return 0;
  if ((theirs & COUNT) === 0) return v;
  const r = v - quickswap(theirs, smallestRemoved(mine), smallestAttacker(mine));
  return r > 0 ? r : 0;
}

// The pieces of `side` ('white' or 'black') that the engine counts as hanging, with what each
// loses in pawns: pieces is [{ square, type, colour }], maps the two attack maps by square.
export function hangingPieces(pieces, maps, side) {
  const other = side === 'white' ? 'black' : 'white';
  const hung = [];
  for (const p of pieces) {
    if (p.colour !== side || p.type === 'k') continue;
    const gain = quickswap(maps[other][p.square] || 0, maps[side][p.square] || 0, EXCHANGE_VALUE[p.type]);
    if (gain > 0) hung.push({ square: p.square, gain });
  }
  return hung;
}
