// SPDX-License-Identifier: MIT
// Times the upgrade call of the WebAssembly module on one option file, in
// Node and in headless Chromium (the page's module, served on 127.0.0.1):
// the median of RUNS calls of upgrade() after one untimed call, each on a
// fresh copy of the folder. Prints "node MICROSECONDS" and "chromium
// MICROSECONDS" (chromium left out when Chromium or puppeteer-core is
// missing). Used by bench/web.sh.
//
//   node bench/web.mjs SITE FILE NAME RUNS
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const [site, file, name, runs] = process.argv.slice(2);
const count = Number(runs);
const bytes = new Uint8Array(fs.readFileSync(file));
const median = (times) => times.sort((a, b) => a - b)[Math.floor(times.length / 2)];

async function timeCalls(upgrade, bytes, name, count) {
  const times = [];
  for (let i = 0; i <= count; ++i) {
    const folder = new Map([[`${name}.CFG`, bytes.slice()]]);
    const start = performance.now();
    const { status } = await upgrade(folder, ` ${name}`);
    const took = performance.now() - start;
    if (status !== 0) throw new Error(`status ${status}`);
    if (i > 0) times.push(took);
  }
  return times;
}

const { upgrade } = await import(pathToFileURL(path.resolve(site, 'qm_upgrd.js')).href);
console.log(`node ${Math.round(median(await timeCalls(upgrade, bytes, name, count)) * 1000)}`);

const chromium = process.env.QM_CHROMIUM || '/usr/bin/chromium';
let puppeteer;
try {
  const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
  puppeteer = (await import(pathToFileURL(require.resolve('puppeteer-core')).href)).default;
} catch {
  puppeteer = null;
}
if (puppeteer && fs.existsSync(chromium)) {
  const server = http.createServer((request, response) => {
    const file = path.join(site, new URL(request.url, 'http://x').pathname);
    if (!file.startsWith(path.resolve(site)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': file.endsWith('.js') ? 'text/javascript' : 'text/html' });
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const args = ['--headless=new', '--disable-gpu'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, args });
  const page = await browser.newPage();
  // The page's policy forbids the eval that brings timeCalls into it; the
  // module's time does not depend on the policy.
  await page.setBypassCSP(true);
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  const times = await page.evaluate(async (base64, name, count, timeCalls) => {
    const { upgrade } = await import('/qm_upgrd.js');
    const text = atob(base64);
    const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
    // eslint-disable-next-line no-new-func
    return new Function(`return ${timeCalls}`)()(upgrade, bytes, name, count);
  }, Buffer.from(bytes).toString('base64'), name, count, timeCalls.toString());
  console.log(`chromium ${Math.round(median(times) * 1000)}`);
  await browser.close();
  server.close();
}
