// SPDX-License-Identifier: MIT
// The module's own refusals under Node (the test web.module): each file it
// does not take is refused with the one cause that holds, and a name that
// names a folder ("." and "..", any name of dots alone) is no file name, so
// no run can upgrade it in place.
//
//   node module.mjs SITE
//
// SITE holds qm_upgrd.js and qm_upgrd.wasm.js.
import path from 'node:path';

const [site] = process.argv.slice(2);
if (!site) {
  console.error('usage: node module.mjs SITE');
  process.exit(2);
}
const { upgrade } = await import(new URL(`file://${path.resolve(site, 'qm_upgrd.js')}`).href);

let problems = 0;
function expect(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) ++problems;
}

const cfg = new TextEncoder().encode('[Quillmar V2.4]\r\n[Mouse]\r\n8\r\n0\r\n');
const many = new Map();
for (let i = 0; i <= 64; ++i) many.set(`F${i}.TXT`, cfg);
const cases = [
  [{ '.': cfg }, '.', '.: not a file name ("." and ".." name folders)'],
  [{ '..': cfg }, '..', '..: not a file name ("." and ".." name folders)'],
  [{ '...': cfg }, '...', '...: not a file name ("." and ".." name folders)'],
  [{ 'A/MY.CFG': cfg }, 'MY', 'A/MY.CFG: not a name in the one folder, which has no subfolders or drives'],
  [{ 'C:MY.CFG': cfg }, 'MY', 'C:MY.CFG: not a name in the one folder, which has no subfolders or drives'],
  [{ [`${'N'.repeat(252)}.CFG`]: cfg }, 'MY', `${'N'.repeat(252)}.CFG: the name is too long`],
  [new Map([['MY.CFG', cfg], ['my.cfg', cfg]]), 'MY', 'my.cfg: given twice (names are compared without regard to case)'],
  [many, 'MY', 'F64.TXT: one file more than the folder holds'],
  [{ 'BIG.CFG': new Uint8Array(1 << 30) }, 'BIG', "BIG.CFG: too large for the module's memory"],
];
for (const [files, argument, message] of cases) {
  let error = null;
  try {
    await upgrade(files, argument);
  } catch (thrown) {
    error = thrown;
  }
  expect(error instanceof RangeError && error.message === message, `${message}${error ? '' : ' (taken)'}`);
  if (error && error.message !== message) console.log(`     got: ${error.message}`);
}

// A name of dots and more is a file name as ever.
const kept = await upgrade({ 'MY.CFG': cfg, '..KEEP': cfg }, 'MY');
expect(kept.status === 0 && Object.keys(kept.files).join() === '..KEEP,MY.CFG,MY.OLD', '..KEEP is taken');

process.exit(problems === 0 ? 0 : 1);
