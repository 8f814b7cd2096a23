// SPDX-License-Identifier: MIT
// The page in headless Chromium (the test web.browser), opened from file://
// and from a static server on 127.0.0.1, as people use it and as it is
// attacked:
//   - names a browser hands over as they are (long, with blanks, clashing,
//     not ASCII), each put under a DOS name and downloaded under its own;
//   - three option files at once, one legacy with its companions, and a
//     file that is none: one result each, every download the bytes of the
//     Linux program's upgrade (EXPECTED/NAME.CFG, the sample as NAME.OLD);
//   - a new choice and Reset clearing the results; what the page says when
//     nothing can be upgraded; a drop outside the drop zone;
//   - a file with LF line ends: the offer, nothing converted before the
//     click, the upgrade after it;
//   - the samples in one click; a 30 MiB file with no task of the page
//     longer than 100 ms; a phone's screen: no sideways scroll, the old and
//     the new text stacked;
//   - the content security policy kept and enforced; focus rings of 3:1;
//     axe-core with no serious or critical violation;
//   - served, the page installable, and working with the server gone once
//     its service worker is in.
// No request may leave the site. Screenshots are kept in OUT.
//
//   node browser.mjs SITE SAMPLES EXPECTED OUT
//
// The system's Chromium (QM_CHROMIUM, default /usr/bin/chromium), driven by
// puppeteer-core from this folder's package.json (npm ci); skipped (77)
// without either. Bounded: the whole test ends after 240 s.
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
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
const here = path.dirname(new URL(import.meta.url).pathname);
let puppeteer;
let axeSource;
try {
  puppeteer = (await import('puppeteer-core')).default;
  axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
} catch {
  console.log(`no puppeteer-core or axe-core: run npm ci in ${here}`);
  process.exit(77);
}
setTimeout(() => {
  console.log('FAIL: the browser test took over 240 s');
  process.exit(1);
}, 240000).unref();

let problems = 0;
function expect(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) ++problems;
}
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
function expectSame(got, want, what) {
  expect(same(got, want), same(got, want) ? what : `${what}\n  got  ${JSON.stringify(got)}\n  want ${JSON.stringify(want)}`);
}

const sample = (name) => fs.readFileSync(path.join(samples, name));
const upgraded = (name) => fs.readFileSync(path.join(expected, name));
const withLf = (bytes) => Buffer.from(bytes.toString('latin1').replace(/\r\n/g, '\n'), 'latin1');
const kPolicy = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; "
  + "style-src 'self'; img-src 'self'; manifest-src 'self'; connect-src 'none'; base-uri 'none'; "
  + "form-action 'none'";

// A static server of the site, as any would serve it.
const types = {
  '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json',
};
async function serve() {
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
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}
const { server, url: served } = await serve();

fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });
const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-extensions',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--metrics-recording-only', '--no-default-browser-check'];
// Chromium's sandbox refuses to start as root, and only then is it left out.
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, args,
  userDataDir: path.join(out, 'profile') });

let downloadsMade = 0;
async function openPage(url, label, viewport = { width: 1200, height: 900 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.cdp = await page.createCDPSession();
  page.label = label;
  page.on('pageerror', (error) => expect(false, `${label}: the page's script: ${error.message}`));
  page.on('console', (message) => console.log(`  ${label} console: ${message.text()}`));
  page.loaded = false;
  page.requests = [];
  page.on('request', (request) => {
    const at = request.url();
    if (!at.startsWith('blob:') && !at.startsWith('data:')) page.requests.push({ at, loaded: page.loaded });
  });
  // What the policy refused, from the start: nothing but what a test tries.
  await page.evaluateOnNewDocument(() => {
    window.refused = [];
    document.addEventListener('securitypolicyviolation', (event) => window.refused.push(
      `${event.effectiveDirective} ${event.blockedURI}`));
  });
  await page.goto(url, { waitUntil: 'load' });
  page.loaded = true;
  return page;
}

// Drops `files` ([name, bytes]) on the element of `selector`; resolves to
// whether the page kept the browser from opening them.
async function dropFiles(page, files, selector = '#drop') {
  return page.evaluate((files, selector) => {
    const transfer = new DataTransfer();
    for (const [name, base64] of files) {
      transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    }
    const target = document.querySelector(selector);
    let kept = true;
    for (const type of ['dragenter', 'dragover', 'drop']) {
      const event = new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer });
      target.dispatchEvent(event);
      kept &&= event.defaultPrevented;
    }
    return kept;
  }, files.map(([name, bytes]) => [name, Buffer.from(bytes).toString('base64')]), selector);
}

const chosen = (page) => page.$$eval('#chosen li', (items) => items.map((li) => li.textContent));

// Waits until the page has shown `count` results and is no longer working,
// and reads them.
async function results(page, count, timeout = 10000) {
  await page.waitForFunction((count) => document.getElementById('working').hidden
    && document.querySelectorAll('#result-list article').length === count
    && [...document.querySelectorAll('#result-list article')].every((box) => box.querySelector('.status')),
  { timeout }, count);
  return page.$$eval('#result-list article', (boxes) => boxes.map((box) => ({
    name: box.querySelector('h3').textContent,
    dos: box.querySelector('.dos').textContent,
    version: box.querySelector('.version').textContent,
    status: box.querySelector('.status').textContent,
    message: box.querySelector('.message').textContent,
    links: [...box.querySelectorAll('.downloads a')].map((a) => a.download),
    offer: box.querySelector('.lf button')?.textContent ?? null,
  })));
}

// The one file a download saved into `folder`, once it is complete. The
// browser spells the name the link gives in the file system's encoding,
// so a name beyond ASCII may be saved otherwise where the locale is C;
// the link's own name is what the page offers.
async function waitForFile(folder) {
  for (let i = 0; i < 200; ++i) {
    const names = fs.readdirSync(folder);
    if (names.length === 1 && !names[0].endsWith('.crdownload')) return path.join(folder, names[0]);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return null;
}

// Clicks the download link `name` (the `nth` of that name) and compares
// the file saved with `want` (with null, only that it is saved).
async function expectDownload(page, name, want, what, nth = 0) {
  const folder = path.join(out, 'downloads', String(++downloadsMade));
  fs.mkdirSync(folder, { recursive: true });
  await page.cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  await page.evaluate((name, nth) => [...document.querySelectorAll('.downloads a')]
    .filter((a) => a.download === name)[nth].click(), name, nth);
  const file = await waitForFile(folder);
  const ascii = /^[ -~]*$/.test(name);
  const there = file !== null && (!ascii || path.basename(file) === name);
  if (want === null) {
    expect(there, `${page.label}: the download "${name}" is saved`);
    return;
  }
  expect(there && Buffer.compare(fs.readFileSync(file), want) === 0,
    `${page.label}: the download "${name}" holds the bytes of ${what}`);
}

const bytesOf = (bytes) => `${bytes.length} bytes`;

// Three option files, one legacy with its companions, under names no DOS
// takes as they are, with a file that is no option file.
async function threeFiles(page) {
  const files = [
    ['verylongname.cfg', sample('MYSHELL.CFG')],
    ['My Shell.cfg', sample('OLDSHELL.CFG')],
    ['My Shell.col', sample('OLDSHELL.COL')],
    ['My Shell.key', sample('OLDSHELL.KEY')],
    ['done.cfg', upgraded('MYSHELL.CFG')],
    ['photo.jpg', Buffer.from([0xff, 0xd8, 0xff, 0xe0])],
  ];
  await dropFiles(page, files);
  expectSame(await chosen(page), [
    `verylongname.cfg (${bytesOf(files[0][1])}): upgraded as VERYLONG.CFG`,
    `My Shell.cfg (${bytesOf(files[1][1])}): upgraded as MY_SHELL.CFG`,
    `My Shell.col (${bytesOf(files[2][1])}): read with My Shell.cfg as MY_SHELL.COL`,
    `My Shell.key (${bytesOf(files[3][1])}): read with My Shell.cfg as MY_SHELL.KEY`,
    `done.cfg (${bytesOf(files[4][1])}): upgraded as DONE.CFG`,
    'photo.jpg: left aside, not an option file (NAME.CFG) nor one of its companions (NAME.COL, NAME.KEY)',
  ], `${page.label}: three option files chosen, each under the DOS name shown, the picture left aside`);
  await page.click('#upgrade');
  expectSame(await results(page, 3), [
    { name: 'verylongname.cfg', dos: 'VERYLONG.CFG', version: '2.4', status: '0',
      message: '(nothing printed)', links: ['verylongname.cfg', 'verylongname.OLD'], offer: null },
    { name: 'My Shell.cfg', dos: 'MY_SHELL.CFG, MY_SHELL.COL, MY_SHELL.KEY',
      version: '2.1 to 2.3 (the legacy layout)', status: '0', message: '(nothing printed)',
      links: ['My Shell.cfg', 'My Shell.OLD'], offer: null },
    { name: 'done.cfg', dos: 'DONE.CFG', version: '2.5', status: '1',
      message: 'DONE.CFG is already in Quillmar V2.5 format.\r\n', links: [], offer: null },
  ], `${page.label}: one result for each of the three option files`);
  await expectDownload(page, 'verylongname.cfg', upgraded('MYSHELL.CFG'), 'the upgraded MYSHELL.CFG');
  await expectDownload(page, 'verylongname.OLD', sample('MYSHELL.CFG'), 'the sample MYSHELL.CFG');
  await expectDownload(page, 'My Shell.cfg', upgraded('OLDSHELL.CFG'), 'the upgraded OLDSHELL.CFG');
  await expectDownload(page, 'My Shell.OLD', sample('OLDSHELL.CFG'), 'the sample OLDSHELL.CFG');
  const focused = await page.evaluate(() => document.activeElement.id);
  const sections = await page.$$eval('#result-list article', (boxes) => boxes.map((box) => box.querySelectorAll('tbody tr').length > 0));
  expect(focused === 'results-heading' && same(sections, [true, true, false]),
    `${page.label}: the focus on the results, the upgraded files side by side by section`);
}

// Names that clash once made DOS names, or that DOS refuses as they are.
async function clashingNames(page) {
  const names = ['a b.cfg', 'a_b.cfg', 'A+B.cfg', 'verylongname.cfg', 'verylongnamed.cfg', '.cfg', 'Ünïcode.cfg'];
  const bytes = sample('MYSHELL.CFG');
  await dropFiles(page, names.map((name) => [name, bytes]));
  const dos = ['A_B', 'A_B~1', 'A_B~2', 'VERYLONG', 'VERYLO~1', '_', '_N_CODE'];
  expectSame(await chosen(page), names.map((name, i) => `${name} (${bytesOf(bytes)}): upgraded as ${dos[i]}.CFG`),
    `${page.label}: clashing and refused names made distinct DOS names`);
  await page.click('#upgrade');
  const shown = (await results(page, names.length)).map(({ dos, status, links }) => [dos, status, links]);
  expectSame(shown, names.map((name, i) => [`${dos[i]}.CFG`, '0', [name, `${name.slice(0, -4)}.OLD`]]),
    `${page.label}: each of them upgraded and offered under its own name`);
  await expectDownload(page, 'Ünïcode.cfg', upgraded('MYSHELL.CFG'), 'the upgraded MYSHELL.CFG');
}

// A new choice, then Reset; a choice with nothing to upgrade; a drop
// outside the drop zone.
async function clearing(page) {
  const kept = await dropFiles(page, [['MYSHELL.CFG', sample('MYSHELL.CFG')]], 'h1');
  expect(kept && same(await chosen(page), [`MYSHELL.CFG (${bytesOf(sample('MYSHELL.CFG'))}): upgraded as MYSHELL.CFG`]),
    `${page.label}: a file dropped on the heading is taken, not opened by the browser`);
  await page.click('#upgrade');
  await results(page, 1);

  await dropFiles(page, [['photo.jpg', Buffer.from([0xff, 0xd8])], ['MINE.COL', sample('OLDSHELL.COL')]]);
  const nothing = await page.evaluate(() => ({
    results: document.querySelectorAll('#result-list article, .downloads a').length,
    hidden: document.getElementById('results').hidden,
    why: document.getElementById('why').hidden ? null : document.getElementById('why').textContent,
    disabled: document.getElementById('upgrade').disabled,
  }));
  expectSame(nothing, { results: 0, hidden: true,
    why: 'Nothing to upgrade: none of the files chosen is an option file, NAME.CFG.', disabled: true },
  `${page.label}: a new choice clears the results; with no option file the page says why`);
  expectSame(await chosen(page), [
    'photo.jpg: left aside, not an option file (NAME.CFG) nor one of its companions (NAME.COL, NAME.KEY)',
    'MINE.COL: left aside, no option file of its base name among the files',
  ], `${page.label}: each file left aside with its reason`);

  await dropFiles(page, [['MINE.KEY', sample('OLDSHELL.KEY')]]);
  expect(await page.$eval('#why', (p) => p.textContent) === 'Nothing to upgrade: the file chosen is not an option file, NAME.CFG.',
    `${page.label}: with one file and no option file the page says why`);

  await (await page.$('#files')).uploadFile(path.join(samples, 'MYSHELL.CFG'));
  await page.waitForFunction(() => !document.getElementById('upgrade').disabled);
  await page.click('#upgrade');
  await results(page, 1);
  await page.click('#reset');
  const after = await page.evaluate(() => ({
    results: document.querySelectorAll('#result-list article, .downloads a').length,
    hidden: document.getElementById('results').hidden,
    chosen: document.querySelectorAll('#chosen li').length,
    files: document.getElementById('files').files.length,
    why: document.getElementById('why').hidden,
    disabled: document.getElementById('upgrade').disabled,
  }));
  expectSame(after, { results: 0, hidden: true, chosen: 0, files: 0, why: true, disabled: true },
    `${page.label}: Reset clears the file chosen and the results`);
}

// A file with LF line ends, beside a file that is not an option file for
// another reason.
async function lineFeeds(page) {
  await dropFiles(page, [['lf shell.cfg', withLf(sample('MYSHELL.CFG'))], ['notes.cfg', Buffer.from('to do:\tall\r\n')]]);
  await page.click('#upgrade');
  expectSame(await results(page, 2), [
    { name: 'lf shell.cfg', dos: 'LF_SHELL.CFG', version: '2.4', status: '2',
      message: 'LF_SHELL.CFG is not a Quillmar configuration file.\r\n', links: [],
      offer: 'Convert the line ends to CR LF and upgrade' },
    { name: 'notes.cfg', dos: 'NOTES.CFG', version: 'none: not a Quillmar option file', status: '2',
      message: 'NOTES.CFG is not a Quillmar configuration file.\r\n', links: [], offer: null },
  ], `${page.label}: a file with LF line ends is offered the conversion, nothing converted`);
  const said = await page.$eval('#result-list .lf p', (p) => p.textContent);
  expect(said === 'The lines of lf shell.cfg end in LF alone, not CR LF, as Linux editors write them; '
    + 'the program reads only CR LF. Nothing is changed unless you ask:', `${page.label}: the page says why`);
  await page.click('#result-list .lf button');
  const [converted] = await results(page, 2);
  expectSame(converted, { name: 'lf shell.cfg', dos: 'LF_SHELL.CFG', version: '2.4', status: '0',
    message: '(nothing printed)', links: ['lf shell.cfg', 'lf shell.OLD'], offer: null },
  `${page.label}: after the click, the file converted and upgraded`);
  await expectDownload(page, 'lf shell.cfg', upgraded('MYSHELL.CFG'), 'the upgraded MYSHELL.CFG');
  await expectDownload(page, 'lf shell.OLD', sample('MYSHELL.CFG'), 'the sample MYSHELL.CFG, with CR LF');
}

async function theSamples(page) {
  await page.click('#sample');
  expectSame((await results(page, 2)).map(({ name, status, links }) => [name, status, links]), [
    ['MYSHELL.CFG', '0', ['MYSHELL.CFG', 'MYSHELL.OLD']],
    ['OLDSHELL.CFG', '0', ['OLDSHELL.CFG', 'OLDSHELL.OLD']],
  ], `${page.label}: the samples upgraded in one click`);
  await expectDownload(page, 'OLDSHELL.CFG', upgraded('OLDSHELL.CFG'), 'the upgraded OLDSHELL.CFG');
}

// The legend of the statuses, as the help's table has them.
async function legend(page) {
  const rows = await page.$$eval('#legend tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((cell) => cell.textContent).join(' ')));
  expectSame(rows, [
    '0 upgraded',
    '1 already in version 2.5 format, or a section header no version knows',
    '2 not an option file, or no such file',
    '3 no such folder',
    '5 permission denied, NAME.OLD already there, or upgrade.tmp refused',
    '101 disk full',
    'other the DOS error number of a failed file operation',
  ], `${page.label}: the legend says what each status means`);
}

// The policy as written, and kept: no connection and no script of the
// page's own making.
async function policy(page) {
  const written = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (meta) => meta.content);
  expect(written === kPolicy, `${page.label}: the content security policy is the one intended`);
  const tried = await page.evaluate(async (url) => {
    const seen = [];
    document.addEventListener('securitypolicyviolation', (event) => seen.push(event.effectiveDirective));
    let fetched = true;
    try {
      await fetch(url);
    } catch {
      fetched = false;
    }
    const script = document.createElement('script');
    script.textContent = 'window.inlineRan = true;';
    document.body.append(script);
    await new Promise((resolve) => setTimeout(resolve, 200));
    window.refused = [];
    return { fetched, inline: window.inlineRan === true, seen: [...new Set(seen)].sort() };
  }, `${served}index.html`);
  expectSame(tried, { fetched: false, inline: false, seen: ['connect-src', 'script-src-elem'] },
    `${page.label}: the policy refuses a connection and an inline script`);
}

function luminance(rgb) {
  const [r, g, b] = rgb.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((c) => {
    const s = c / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

// The focus ring of every control that Tab reaches, against the page's
// background, in the light and the dark scheme.
async function focusRings(page) {
  for (const scheme of ['light', 'dark']) {
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    const rings = [];
    await page.evaluate(() => document.activeElement.blur());
    for (let i = 0; i < 100; ++i) {
      await page.keyboard.press('Tab');
      const ring = await page.evaluate(() => {
        const at = document.activeElement;
        if (at === document.body || at.dataset.ringSeen) return null;
        at.dataset.ringSeen = 'yes';
        const style = getComputedStyle(at);
        return { what: `${at.tagName.toLowerCase()}${at.id ? `#${at.id}` : ''} ${at.textContent.slice(0, 30)}`,
          ring: style.outlineColor, width: parseFloat(style.outlineWidth), drawn: style.outlineStyle,
          page: getComputedStyle(document.body).backgroundColor };
      });
      if (ring === null) break;
      rings.push(ring);
    }
    await page.evaluate(() => document.querySelectorAll('[data-ring-seen]').forEach((at) => delete at.dataset.ringSeen));
    const weak = rings.filter((ring) => {
      const [light, dark] = [luminance(ring.ring), luminance(ring.page)].sort((a, b) => b - a);
      return ring.drawn !== 'solid' || ring.width < 2 || (light + 0.05) / (dark + 0.05) < 3;
    });
    expect(rings.length > 5 && weak.length === 0, `${page.label}: ${scheme}: the focus ring of each of the ${rings.length} `
      + `controls at 3:1 or more to the page${weak.map((ring) => `\n  ${JSON.stringify(ring)}`).join('')}`);
  }
  await page.emulateMediaFeatures([]);
}

async function axe(page, what) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(axeSource);
  const found = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'], preload: false }))
    .violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
  expect(found.length === 0, `${page.label}: axe-core finds no serious or critical violation ${what}${found.map((f) => `\n  ${f}`).join('')}`);
}

// A 30 MiB version 2.4 file, chosen with the file input: the page's longest
// task, from the choice to the result and a look at more of its biggest
// section, stays under 100 ms.
async function largeFile(page) {
  const file = path.join(out, 'large', 'large.cfg');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const lines = ['[Quillmar V2.4]', '[Mouse]', '8', '0', '[Tools]'];
  for (let i = 1, size = 40; size < 30 << 20; ++i) {
    const line = `Tool${String(i).padStart(6, '0')}=C:\\TOOLS\\BIN${i % 1000}\\TOOL${i % 10000}.EXE -o %df -i %di %Np`;
    lines.push(line);
    size += line.length + 2;
  }
  fs.writeFileSync(file, `${lines.join('\r\n')}\r\n`, 'latin1');
  // The measure sees a task of 80 ms planted first.
  const planted = await page.evaluate(async () => {
    window.longestTask = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
    }).observe({ type: 'longtask' });
    await new Promise((resolve) => setTimeout(() => {
      for (const start = performance.now(); performance.now() - start < 80;);
      resolve();
    }, 0));
    await new Promise((resolve) => setTimeout(resolve, 100));
    const seen = window.longestTask;
    window.longestTask = 0;
    return seen;
  });
  expect(planted >= 80, `${page.label}: the measure of the page's tasks sees a task of 80 ms planted (${Math.round(planted)} ms)`);
  const input = await page.$('#files');
  await input.uploadFile(file);
  await page.waitForFunction(() => !document.getElementById('upgrade').disabled);
  await page.click('#upgrade');
  const working = await page.evaluate(() => document.getElementById('working').getClientRects().length > 0
    && document.getElementById('working-text').textContent);
  expect(working === 'Upgrading large.cfg…', `${page.label}: while the 30 MiB file is upgraded the page says: ${working}`);
  const [shown] = await results(page, 1, 60000);
  for (let i = 0; i < 3; ++i) {
    await page.evaluate(() => [...document.querySelectorAll('#result-list td button.more')].pop().click());
    await page.waitForFunction(() => [...document.querySelectorAll('#result-list td button.more')].every((b) => !b.disabled));
  }
  const look = await page.evaluate(() => ({ longest: window.longestTask, height: document.documentElement.scrollHeight }));
  expect(shown.status === '0' && shown.links.length === 2,
    `${page.label}: the 30 MiB file upgraded (status ${shown.status})`);
  expect(look.longest <= 100, `${page.label}: the page's longest task with the 30 MiB file: ${Math.round(look.longest)} ms`);
  expect(look.height < 20000, `${page.label}: the view of the 30 MiB file is ${look.height} px tall`);
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
}

// The sections of `bytes` in order, [header, text] as the view shows them:
// lines joined by LF, the header apart, "" for the lines before any.
function sectionList(bytes) {
  const list = [];
  for (const line of bytes.toString('latin1').replace(/\r\n$/, '').split('\r\n')) {
    if (line.startsWith('[')) list.push([line, []]);
    else if (list.length === 0) list.push(['', [line]]);
    else list[list.length - 1][1].push(line);
  }
  return list.map(([header, lines]) => [header, lines.join('\n')]);
}

// A file with a long list of tools and a line longer than what one click
// shows: with every "Show more" clicked, each side of each section shows
// exactly the text of that section in the old file and in the new one.
async function wholeSections(page) {
  const tools = [];
  for (let i = 0; i < 3000; ++i) tools.push(`Tool${i}=C:\\TOOLS\\T${i}.EXE %df`);
  tools.push(`Long=C:\\${'L'.repeat(100000)}.EXE`);
  const given = Buffer.from(sample('MYSHELL.CFG').toString('latin1')
    .replace('[Tools]\r\n', `[Tools]\r\n${tools.join('\r\n')}\r\n`), 'latin1');
  await dropFiles(page, [['tools.cfg', given]]);
  await page.click('#upgrade');
  const [shown] = await results(page, 1);
  expect(shown.status === '0', `${page.label}: the file with 3000 tools upgraded (status ${shown.status})`);
  for (let clicks = 0; clicks < 200; ++clicks) {
    const left = await page.evaluate(() => {
      const more = document.querySelector('#result-list button.more:not(:disabled)');
      if (more) more.click();
      return more !== null;
    });
    if (!left) break;
    await page.waitForFunction(() => !document.querySelector('#result-list button.more:disabled'));
  }
  await expectDownload(page, 'tools.cfg', null, 'the new file');
  const now = fs.readFileSync(path.join(out, 'downloads', String(downloadsMade), 'tools.cfg'));
  const rows = await page.$$eval('#result-list tbody tr', (trs) => trs.map((tr) => [tr.querySelector('th').textContent,
    ...[...tr.querySelectorAll('td')].map((td) => (td.querySelector('pre') ? td.querySelector('pre').textContent : null))]));
  const key = (header) => (header.startsWith('(') ? '' : header);
  const after = rows.filter((row) => row[2] !== null).map(([header, , text]) => [key(header), text]);
  const old = sectionList(given).map((section) => JSON.stringify(section));
  const before = rows.filter((row) => row[1] !== null && !old.includes(JSON.stringify([key(row[0]), row[1]])));
  expect(same(after, sectionList(now)), `${page.label}: after "Show more", the new file's every section shown whole, in order`);
  expect(rows.length > 0 && before.length === 0, `${page.label}: after "Show more", the old file's sections shown whole`
    + `${before.map(([header]) => ` ${header}`).join('')}`);
}

// A phone's screen: the samples, one with a long line of paths.
async function phone(page) {
  const long = Buffer.from(sample('MYSHELL.CFG').toString('latin1')
    .replace('C:\\ZELTA;C:\\ZELTA\\BIN', Array(12).fill('C:\\ZELTA\\LONGDIR').join(';')), 'latin1');
  await dropFiles(page, [['long.cfg', long], ...['OLDSHELL.CFG', 'OLDSHELL.COL', 'OLDSHELL.KEY'].map((n) => [n, sample(n)])]);
  await page.click('#upgrade');
  await results(page, 2);
  const layout = await page.evaluate(() => {
    const shown = (id) => document.getElementById(id).getClientRects().length > 0;
    const cells = [...document.querySelectorAll('#result-list tbody tr')].map((tr) => {
      const [before, after] = [...tr.querySelectorAll('td')].map((td) => td.getBoundingClientRect());
      return { stacked: after.top >= before.bottom - 1, narrow: Math.min(before.width, after.width) < 0.8 * innerWidth };
    });
    return {
      working: shown('working'),
      sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth,
      rows: cells.length > 0,
      unstacked: cells.filter((cell) => !cell.stacked).length,
      narrow: cells.filter((cell) => cell.narrow).length,
    };
  });
  expectSame(layout, { working: false, sideways: false, rows: true, unstacked: 0, narrow: 0 },
    `${page.label}: no sign of work left, no sideways scroll, the old and the new text of each section stacked, as wide as the screen`);
  await page.evaluate(() => document.querySelector('#result-list table').scrollIntoView());
  await page.screenshot({ path: path.join(out, 'page-phone.png'), fullPage: false });
  await axe(page, 'on the phone');
}

// Nothing refused by the policy but what a test tried; the requests of the
// page: none outside the site, and after loading none
// but for the site's own page, stylesheet, icon, manifest and service
// worker, as the browser fetches them again when it likes.
async function requestsKept(page, own) {
  const refused = await page.evaluate(() => window.refused);
  expect(refused.length === 0, `${page.label}: the policy refused nothing of the page's own (${refused.join(', ')})`);
  const foreign = page.requests.filter((r) => !r.at.startsWith(own));
  const late = page.requests.filter((r) => r.loaded
    && !/\/(index\.html|style\.css|icon\.svg|manifest\.webmanifest|sw\.js)?$/.test(r.at));
  expect(foreign.length === 0, `${page.label}: no request but for the site's files (${foreign.map((r) => r.at).join(' ')})`);
  expect(late.length === 0, `${page.label}: no request after loading (${late.map((r) => r.at).join(' ')})`);
}

// Served, the page is installable; once its service worker is in, it opens
// and upgrades with the server gone.
async function offline() {
  const { server: own, url } = await serve();
  const page = await openPage(url, 'offline');
  try {
    await offlinePage(page, own);
  } catch (error) {
    expect(false, `offline: ${error.message}`);
  } finally {
    own.closeAllConnections();
    if (own.listening) own.close();
    await page.close();
  }
}

async function offlinePage(page, own) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
  const { installabilityErrors } = await page.cdp.send('Page.getInstallabilityErrors');
  expectSame(installabilityErrors, [], 'offline: served, the page is installable');
  own.closeAllConnections();
  await new Promise((resolve) => own.close(resolve));
  await page.reload({ waitUntil: 'load' });
  await theSamples(page);
}

// Each scenario on a page of its own, so that one that fails leaves the
// others to run.
async function scenario(url, label, steps, viewport) {
  let page = null;
  try {
    page = await openPage(url, label, viewport);
    await steps(page);
    await requestsKept(page, url.startsWith('file:') ? pathToFileURL(site).href : url);
  } catch (error) {
    expect(false, `${label}: ${steps.name}: ${error.message}`);
  } finally {
    await page?.close();
  }
}

const fromDisk = pathToFileURL(path.join(site, 'index.html')).href;
const phoneScreen = { width: 390, height: 844, isMobile: true, hasTouch: true };
try {
  for (const [url, label] of [[fromDisk, 'file'], [served, 'http']]) {
    for (const steps of [policy, legend, threeFiles, clashingNames, clearing, lineFeeds, theSamples]) {
      await scenario(url, label, steps);
    }
  }
  await scenario(fromDisk, 'file', async function accessible(page) {
    await threeFiles(page);
    await page.screenshot({ path: path.join(out, 'page-results.png'), fullPage: true });
    await axe(page, 'with three results');
    await focusRings(page);
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    await axe(page, 'in the dark scheme');
    await page.emulateMediaFeatures([]);
    await lineFeeds(page);
    await axe(page, 'with the LF offer');
  });
  await scenario(fromDisk, 'file', largeFile);
  await scenario(fromDisk, 'file', wholeSections);
  await scenario(fromDisk, 'phone', phone, phoneScreen);
  await offline();
} catch (error) {
  expect(false, `the page: ${error.stack || error}`);
} finally {
  await browser.close();
  server.close();
}
console.log(problems === 0 ? 'the page passes' : `${problems} problems`);
process.exit(problems === 0 ? 0 : 1);
