// SPDX-License-Identifier: GPL-3.0-or-later
// readme.mjs -- writes the package's README from its template, with the engine's own lists
// in place of @OPTIONS@ (the options its "uci" reply declares) and @COMMANDS@ (what its
// "help" prints), asked of the built worker itself so that the README cannot fall behind.
//
// Usage: node readme.mjs QUENOX_JS TEMPLATE OUTPUT

import fs from 'node:fs';
import path from 'node:path';
import { Worker } from 'node:worker_threads';

const [script, template, output] = process.argv.slice(2);
if (!output) {
  console.error('usage: readme.mjs QUENOX_JS TEMPLATE OUTPUT');
  process.exit(2);
}

const engine = new Worker(path.resolve(script));
const seen = [];
engine.on('message', (line) => seen.push(line));
const timer = setTimeout(() => { console.error('readme.mjs: the engine did not answer'); process.exit(1); }, 30000);
engine.on('exit', () => {
  clearTimeout(timer);
  const options = seen.filter((l) => l.startsWith('option name ')).map((l) => {
    const m = /^option name (.+?) type (\S+)(.*)$/.exec(l.trim());
    const field = (name) => (new RegExp(` ${name} (\\S+)`).exec(m[3]) || [])[1];
    const parts = [m[2]];
    if (field('default') !== undefined) parts.push(`default ${field('default')}`);
    if (field('min') !== undefined) parts.push(`${field('min')} to ${field('max')}`);
    return `- \`${m[1]}\` (${parts.join(', ')})`;
  });
  const start = seen.findIndex((l) => l.startsWith('commands '));
  const end = seen.findIndex((l, i) => i > start && /^\s+quit\s/.test(l));
  if (!options.length || start < 0 || end < 0) {
    console.error(`readme.mjs: no option list or command list in the engine's answer:\n${seen.join('\n')}`);
    process.exit(1);
  }
  const commands = ['```', ...seen.slice(start + 1, end + 1).map((l) => l.replace(/\s+$/, '')), '```'];
  const text = fs.readFileSync(template, 'utf8')
    .replace('@OPTIONS@', options.join('\n'))
    .replace('@COMMANDS@', commands.join('\n'));
  fs.writeFileSync(output, text);
});
engine.postMessage('uci\nhelp\nquit');
