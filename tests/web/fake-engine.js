// SPDX-License-Identifier: GPL-3.0-or-later
// fake-engine.js -- a stand-in for quenox.js in the browser test: a worker that declares the
// UCI options "MultiPV", "UCI_LimitStrength" and "UCI_Elo", as the page's analysis lines and
// strength selector wait for, and answers the page's commands with fixed replies: MultiPV
// reports of three lines from the start position, an empty view. It keeps every line it was
// sent in self.received, for the test to read.
'use strict';

self.received = [];
let multipv = 1;
let searching = false;   // an infinite search, which waits for "stop"
const LINES = ['e2e4 e7e5 g1f3', 'd2d4 d7d5 c2c4', 'g1f3 g8f6 c2c4'];
const post = (text) => self.postMessage(text);

function command(line) {
  self.received.push(line);
  const word = line.split(' ')[0];
  if (line === 'uci') {
    for (const l of ['id name Fake', 'id author Test',
      'option name Hash type spin default 8 min 4 max 128',
      'option name MultiPV type spin default 1 min 1 max 64',
      'option name UCI_LimitStrength type check default false',
      'option name UCI_Elo type spin default 1940 min 1000 max 1940', 'uciok']) post(l);
  } else if (line === 'isready') {
    post('readyok');
  } else if (line.startsWith('setoption name MultiPV value ')) {
    multipv = Number(line.split(' ').at(-1));
  } else if (word === 'attacks') {
    for (const colour of ['white', 'black']) {
      post(`${colour} attacks`);
      for (let r = 0; r < 8; r++) post('00 00 00 00 00 00 00 00 ');
      post('');
    }
  } else if (word === 'hung') {
    post('hung value: 0');
  } else if (word === 'captures') {
    post('generating captures ... ');
  } else if (word === 'go') {
    const n = line.includes('infinite') ? multipv : 1;
    for (let k = 1; k <= n; k++) {
      const field = multipv > 1 ? ` multipv ${k}` : '';
      post(`info depth 8 seldepth 8${field} score cp ${40 - 10 * k} time 5 nodes 1000 pv ${LINES[k - 1]}`);
    }
    if (line.includes('infinite')) searching = true;
    else post(`bestmove ${LINES[0].split(' ')[0]}`);
  } else if (word === 'stop' && searching) {
    searching = false;
    post(`bestmove ${LINES[0].split(' ')[0]}`);
  }
}

self.onmessage = (event) => {
  if (typeof event.data === 'string') for (const l of event.data.split('\n')) if (l) command(l);
};
