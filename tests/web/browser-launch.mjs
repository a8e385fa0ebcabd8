// SPDX-License-Identifier: GPL-3.0-or-later
// browser-launch.mjs -- starts the system's Chromium for the page's test and the speed tool:
// puppeteer-core drives it over the DevTools protocol; puppeteer's own browser download is
// not used.

import { execFileSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';

// The first Chromium (or Chrome) on PATH.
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

