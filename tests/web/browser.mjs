// SPDX-License-Identifier: MIT
// The page in headless Chromium (the test web.browser): opened from file://
// and from a static server on 127.0.0.1, it takes the version 2.4 sample,
// then the legacy sample with its companion files, dropped on the drop
// zone; after a click on Upgrade both downloads must hold exactly the
// expected bytes (EXPECTED/NAME.CFG, and the sample itself as NAME.OLD),
// and the page must have made no request but for its own files. A
// screenshot of the page is kept in OUT.
//
//   node browser.mjs SITE SAMPLES EXPECTED OUT
//
// The system's Chromium (QM_CHROMIUM, default /usr/bin/chromium), driven by
// puppeteer-core from this folder's package.json (npm ci); skipped (77)
// without either. Bounded: the whole test ends after 120 s.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [site, samples, expected, out] = process.argv.slice(2).map((p) => p && path.resolve(p));
if (!out) {
  console.error('usage: node browser.mjs SITE SAMPLES EXPECTED OUT');
  process.exit(2);
}
const chromium = process.env.QM_CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(chromium)) {
  console.log(`no Chromium at ${chromium}: the page is not tried`);
  process.exit(77);
}
let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch {
  console.log(`no puppeteer-core: run npm ci in ${path.dirname(new URL(import.meta.url).pathname)}`);
  process.exit(77);
}
setTimeout(() => {
  console.log('FAIL: the browser test took over 120 s');
  process.exit(1);
}, 120000).unref();

let problems = 0;
function expect(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) ++problems;
}

// A static server of the site, as any would serve it.
const types = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const name = path.join(site, decodeURIComponent(new URL(request.url, 'http://x').pathname));
  const file = name.endsWith('/') ? path.join(name, 'index.html') : name;
  if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  response.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const served = `http://127.0.0.1:${server.address().port}/`;

fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });
const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-extensions',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--metrics-recording-only', '--no-default-browser-check'];
// Chromium's sandbox refuses to start as root, and only then is it left out.
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, args,
  userDataDir: path.join(out, 'profile') });

async function dropFiles(page, names) {
  const files = names.map((name) => [name, fs.readFileSync(path.join(samples, name)).toString('base64')]);
  await page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const [name, base64] of files) {
      const text = atob(base64);
      const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], name));
    }
    const zone = document.getElementById('drop');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      zone.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
    }
  }, files);
}

async function waitForFile(file) {
  for (let i = 0; i < 200; ++i) {
    if (fs.existsSync(file) && !fs.existsSync(`${file}.crdownload`)) return true;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return false;
}

async function tryPage(url, label) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  const downloads = path.join(out, `downloads-${label}`);
  fs.mkdirSync(downloads, { recursive: true });
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  page.on('pageerror', (error) => expect(false, `${label}: the page's script: ${error.message}`));
  page.on('console', (message) => console.log(`  ${label} console: ${message.text()}`));
  let loaded = false;
  const requests = [];
  page.on('request', (request) => {
    const at = request.url();
    if (!at.startsWith('blob:') && !at.startsWith('data:')) requests.push({ at, loaded });
  });
  await page.goto(url, { waitUntil: 'load' });
  loaded = true;

  for (const [cfg, names, version] of [
    ['MYSHELL', ['MYSHELL.CFG'], '2.4'],
    ['OLDSHELL', ['OLDSHELL.CFG', 'OLDSHELL.COL', 'OLDSHELL.KEY'], '2.1 to 2.3 (the legacy layout)'],
  ]) {
    await dropFiles(page, names);
    await page.waitForFunction(() => !document.getElementById('upgrade').disabled);
    await page.click('#upgrade');
    try {
      await page.waitForFunction((cfg) => [...document.querySelectorAll('#downloads a')]
        .some((a) => a.download === `${cfg}.OLD`), { timeout: 10000 }, cfg);
    } catch (error) {
      const said = await page.evaluate(() => document.getElementById('announce').textContent);
      throw new Error(`${label}: ${cfg} not upgraded; the page says: ${said}`);
    }
    const shown = await page.evaluate(() => ({
      version: document.getElementById('version').textContent,
      status: document.getElementById('status').textContent,
      message: document.getElementById('message').textContent,
      links: [...document.querySelectorAll('#downloads a')].map((a) => `${a.textContent}=${a.download}`),
      focused: document.activeElement.id,
      rows: document.querySelectorAll('#compare tbody tr').length,
    }));
    expect(shown.version === version && shown.status === '0' && shown.message === '(nothing printed)',
      `${label}: ${cfg} shows version ${shown.version}, status ${shown.status}, ${shown.message}`);
    expect(shown.links.join(' ') === `${cfg}.CFG=${cfg}.CFG ${cfg}.OLD=${cfg}.OLD`,
      `${label}: ${cfg} offers ${shown.links.join(' ')}`);
    expect(shown.focused === 'result-heading' && shown.rows > 0,
      `${label}: ${cfg}: the focus on the result, ${shown.rows} sections side by side`);
    for (const [name, want] of [[`${cfg}.CFG`, path.join(expected, `${cfg}.CFG`)],
      [`${cfg}.OLD`, path.join(samples, `${cfg}.CFG`)]]) {
      await page.click(`#downloads a[download="${name}"]`);
      const file = path.join(downloads, name);
      const there = await waitForFile(file);
      expect(there && Buffer.compare(fs.readFileSync(file), fs.readFileSync(want)) === 0,
        `${label}: the download ${name} holds the bytes of ${path.relative(process.cwd(), want)}`);
    }
    if (label === 'file') await page.screenshot({ path: path.join(out, `page-${cfg}.png`), fullPage: true });
  }
  const own = url.startsWith('file:') ? pathToFileURL(site).href : served;
  const foreign = requests.filter((r) => !r.at.startsWith(own));
  const late = requests.filter((r) => r.loaded);
  expect(foreign.length === 0, `${label}: no request but for the site's files (${foreign.map((r) => r.at).join(' ')})`);
  expect(late.length === 0, `${label}: no request after loading (${late.map((r) => r.at).join(' ')})`);
  await page.close();
}

try {
  await tryPage(pathToFileURL(path.join(site, 'index.html')).href, 'file');
  await tryPage(served, 'http');
} catch (error) {
  expect(false, `the page: ${error.stack || error}`);
} finally {
  await browser.close();
  server.close();
}
console.log(problems === 0 ? 'the page passes' : `${problems} problems`);
process.exit(problems === 0 ? 0 : 1);
