// SPDX-License-Identifier: MIT
// Times the page on one large option file in headless Chromium, served on
// 127.0.0.1: the module's own upgrade() call in the page, and the page
// from the click on Upgrade to the result shown (the worker, the copies
// and the side-by-side view included), with the page's longest task over
// that time (the Long Tasks API: a task under 50 ms is not told, and
// counts as 0). Medians of RUNS runs after one untimed run. Prints one
// markdown table. Used by bench/page.sh.
//
//   node bench/page.mjs SITE FILE RUNS
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const [site, file, runs] = process.argv.slice(2).map((arg, i) => (i < 2 ? path.resolve(arg) : arg));
const count = Number(runs);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
const puppeteer = (await import(pathToFileURL(require.resolve('puppeteer-core')).href)).default;

const types = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript', '.svg': 'image/svg+xml' };
const server = http.createServer((request, response) => {
  const name = path.join(site, new URL(request.url, 'http://x').pathname);
  const at = name.endsWith('/') ? path.join(name, 'index.html') : name;
  if (!at.startsWith(path.resolve(site)) || !fs.existsSync(at) || fs.statSync(at).isDirectory()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[path.extname(at)] || 'application/octet-stream' });
  response.end(fs.readFileSync(at));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const args = ['--headless=new', '--disable-gpu'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.QM_CHROMIUM || '/usr/bin/chromium', args });
const page = await browser.newPage();
await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
await page.evaluate(() => {
  window.longestTask = 0;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
  }).observe({ type: 'longtask' });
});
await (await page.$('#files')).uploadFile(path.resolve(file));
await page.waitForFunction(() => !document.getElementById('upgrade').disabled);

// The module alone, on the bytes of the file chosen, as the page's worker
// calls it.
const moduleTimes = await page.evaluate(async (count) => {
  const { upgrade } = await import('/qm_upgrd.js');
  const file = document.getElementById('files').files[0];
  const bytes = new Uint8Array(await file.arrayBuffer());
  const times = [];
  for (let i = 0; i <= count; ++i) {
    const folder = new Map([['LARGE.CFG', bytes.slice()]]);
    const start = performance.now();
    const { status } = await upgrade(folder, 'LARGE');
    if (status !== 0) throw new Error(`status ${status}`);
    if (i > 0) times.push(performance.now() - start);
  }
  return times;
}, count);

const pageRuns = [];
for (let i = 0; i <= count; ++i) {
  const run = await page.evaluate(() => new Promise((resolve) => {
    window.longestTask = 0;
    const done = () => document.getElementById('working').hidden
      && document.querySelector('#result-list article .status') !== null;
    const start = performance.now();
    document.getElementById('upgrade').click();
    const watch = new MutationObserver(() => {
      if (!done()) return;
      watch.disconnect();
      const took = performance.now() - start;
      // The longest task is told once it has ended: wait a frame.
      setTimeout(() => resolve({ took, longest: window.longestTask,
        status: document.querySelector('#result-list article .status').textContent }), 50);
    });
    watch.observe(document.body, { subtree: true, childList: true, attributes: true });
  }));
  if (run.status !== '0') throw new Error(`the page's status ${run.status}`);
  if (i > 0) pageRuns.push(run);
}
await browser.close();
server.close();

const size = fs.statSync(file).size;
const own = median(moduleTimes);
const shown = median(pageRuns.map((run) => run.took));
const longest = Math.max(...pageRuns.map((run) => run.longest));
console.log(`| ${size} bytes, median of ${count} | time | against the module |`);
console.log('|---|---|---|');
console.log(`| the module's upgrade() in the page | ${Math.round(own)} ms | 1.00 |`);
console.log(`| the page, click to result shown | ${Math.round(shown)} ms | ${(shown / own).toFixed(2)} |`);
console.log(`| the page's longest task, worst run | ${Math.round(longest)} ms | |`);
