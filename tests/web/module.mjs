// SPDX-License-Identifier: MIT
// The module's own refusals under Node (the test web.module): each file it
// does not take is refused with the one cause that holds, and a name that
// names a folder ("." and "..", any name of dots alone) is no file name, so
// no run can upgrade it in place; a name of the longest length is taken,
// a folder full to the last entry refuses the scratch file, and a name past
// the buffer is refused by the module itself.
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

const decoder = new TextDecoder();
const same = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);
const other = new TextEncoder().encode('[Quillmar V2.5]\r\n');
// cfg's upgrade.
const v25 = new TextEncoder().encode(
  '[Quillmar V2.5]\r\n[Video]\r\nMouseDoubleDelay=8\r\nMouseReverse=0\r\n[Programs]\r\n' +
    'Editor Editor=<EditorEnv,> \r\nTeXcad TeXcad=<TeXcadEnv,>%r:\\zelta\\texcad.exe \r\n' +
    'TeXprg TeX=<TeXEnv,%PBp.LOG> \r\nBigTeXprg BigTeX=<TeXEnv,%PBp.LOG> \r\n' +
    'BibTeX BibTeX=<BibTeXEnv,%PBp.BLG>%r:\\zelta\\bibtex.exe %Bp\r\n' +
    'Indexer MakeIndex=<IndexEnv,%PBp.ILG>%r:\\zelta\\makeindx.exe \r\n' +
    'Previewer Previewer=<ViewEnv,%Pp%Bnvp.DLG> \r\nDraftPrinter Draft printer=<DraftEnv,%Pp%Bndp.DLG> \r\n' +
    'FinalPrinter Final printer=<FinalEnv,%Pp%Bnfp.DLG> \r\n' +
    'MFjob MFjob=<MetaFontEnv,%PBp.MLG>%r:\\zelta\\mfjob.exe \r\nShell =<,>#COMSPEC!\r\n',
);

// A name of the longest length the folder holds is taken, and kept as given.
const longest = `${'N'.repeat(251)}.TXT`;
const beside = await upgrade({ 'MY.CFG': cfg, [longest]: other }, 'MY').catch((error) => ({ status: error.message, files: {} }));
expect(
  beside.status === 0 && Object.keys(beside.files).join() === `MY.CFG,MY.OLD,${longest}` &&
    same(beside.files[longest], other) && same(beside.files['MY.CFG'], v25) &&
    same(beside.files['MY.OLD'], cfg),
  'a name of 255 bytes is taken and kept',
);

// A folder with room for the scratch file upgrades; a full one cannot
// create it: runtime error 5 at the scratch file's create, every file as it
// was, none written outside the folder.
for (const [given, status, stdout] of [
  [63, 0, ''],
  [64, 5, 'Runtime error 005 at 0003:0010.\r\n'],
]) {
  const folder = new Map([['MY.CFG', cfg]]);
  for (let i = 1; i < given; ++i) folder.set(`F${i}.TXT`, other);
  const run = await upgrade(folder, 'MY');
  const names = [...folder.keys()].concat(status === 0 ? ['MY.OLD'] : []).sort();
  const kept = [...run.files.keys()].join() === names.join() &&
    [...folder.keys()].every((name) => same(run.files.get(name), name === 'MY.CFG' && status === 0 ? v25 : folder.get(name)));
  expect(run.status === status && decoder.decode(run.stdout) === stdout && kept,
    `${given} files: status ${status}, the folder ${status === 0 ? 'upgraded' : 'as it was'}`);
  if (run.status !== status) console.log(`     got: status ${run.status}, ${JSON.stringify(decoder.decode(run.stdout))}`);
}

// The module's own refusal of a name longer than its buffer, met by a
// caller that does not check the length first: nothing is added.
{
  const { wasmBase64 } = await import(new URL(`file://${path.resolve(site, 'qm_upgrd.wasm.js')}`).href);
  const bytes = Uint8Array.from(atob(wasmBase64), (c) => c.charCodeAt(0));
  const { instance } = await WebAssembly.instantiate(bytes, {});
  const run = instance.exports;
  const room = run.qm_name_room();
  new Uint8Array(run.memory.buffer).fill(0x41, run.qm_name(), run.qm_name() + room + 1);
  const refused = [room + 1, 1 << 20].map((length) => [run.qm_add_file(length, 1), run.qm_add_refusal()]);
  let entries = 0;
  for (let i = 0; i < run.qm_file_slots(); ++i) if (new Uint8Array(run.memory.buffer)[run.qm_file_name(i)] !== 0) ++entries;
  expect(room === 255 && refused.every(([at, why]) => at === 0 && why === 3) && entries === 0,
    'a name past the buffer is refused as too long, and nothing is added');
}

process.exit(problems === 0 ? 0 : 1);
