// SPDX-License-Identifier: MIT
// The page's worker: runs upgrade() (qm_upgrd.js) on one option file and its
// companions away from the page, so that no file stalls it, and hands back
// what the page shows: the status, what the program printed, the folder
// after the run as blobs, and the old and the new file side by side by
// section. Of each section it sends the first lines; the page reads the rest
// from the blobs when asked, and asks for more rows in pages.
//
//   {type: 'read', key, files: [[name, File]]}  starts reading them
//   {type: 'upgrade', id, key, files, argument, convert}
//     -> {type: 'result', id, status, stdout, version, lf, files, upgraded,
//         rows, more}
//   {type: 'rows', id, from} -> {type: 'rows', id, from, rows, more}
//   {type: 'forget', files}  drops the rows of every run, and with files
//                            the bytes read
const kHeadLines = 16;
const kHeadBytes = 4096;
const kRowsAtOnce = 50;
const kCR = 13;
const kLF = 10;
let rowsOf = new Map();  // id -> every row of that run's side-by-side view
let reads = new Map();  // key -> the bytes of that option file's files

// Option files are DOS text: one character a byte.
function text(bytes) {
  let out = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    out += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  }
  return out;
}

// Whether the first line ends in LF alone: the first byte outside the
// printable characters the first line may hold (0x20 to 0x7F) is an LF.
function firstLineEndsInLf(bytes) {
  for (const byte of bytes) {
    if (byte === kLF) return true;
    if (byte < 0x20 || byte > 0x7f) return false;
  }
  return false;
}

// The bytes with each LF that follows no CR made CR LF.
function withCrLf(bytes) {
  let lone = 0;
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] === kLF && (i === 0 || bytes[i - 1] !== kCR)) ++lone;
  }
  if (lone === 0) return bytes;
  const out = new Uint8Array(bytes.length + lone);
  let to = 0;
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] === kLF && (i === 0 || bytes[i - 1] !== kCR)) out[to++] = kCR;
    out[to++] = bytes[i];
  }
  return out;
}

function versionFound(bytes, out) {
  const first = text(bytes.subarray(0, 64)).split('\r')[0];
  const keyed = /^\[Quillmar V(\d\.\d)\]/.exec(first);
  if (keyed) return keyed[1];
  if (/is not a Quillmar configuration file/.test(out)) return 'none: not a Quillmar option file';
  if (/V2\.3-config format/.test(out)) return '2.3 (the legacy layout)';
  return '2.1 to 2.3 (the legacy layout)';
}

// The end of the line that starts at `at`: the offset of its CR LF, or the
// file's end.
function lineEnd(bytes, at) {
  for (let cr = bytes.indexOf(kCR, at); cr >= 0; cr = bytes.indexOf(kCR, cr + 1)) {
    if (bytes[cr + 1] === kLF) return cr;
  }
  return bytes.length;
}

// The file's sections in order, each {header, head, rest, end}: its header
// line, the text of its first lines, and the byte range [rest, end) of the
// lines after them. Lines before the first header (all of a legacy file) go
// under an empty header. Only a "[" that starts a line is looked at, so a
// long list of lines costs one search.
function sections(bytes) {
  const list = [];
  const add = (header, start, end) => {
    let rest = start;
    for (let line = 0; line < kHeadLines && rest < end; ++line) rest = Math.min(lineEnd(bytes, rest) + 2, end);
    rest = Math.min(rest, start + kHeadBytes);
    const head = text(bytes.subarray(start, rest)).replace(/\r\n$/, '').replace(/\r\n/g, '\n');
    list.push({ header, head, rest, end });
  };
  let header = '';
  let start = 0;
  for (let at = bytes[0] === 0x5b ? 0 : bytes.indexOf(0x5b); at >= 0; at = bytes.indexOf(0x5b, at + 1)) {
    if (at > 0 && (at < 2 || bytes[at - 1] !== kLF || bytes[at - 2] !== kCR)) continue;
    if (at > 0) add(header, start, at);
    const end = lineEnd(bytes, at);
    header = text(bytes.subarray(at, Math.min(end, at + 256)));
    start = Math.min(end + 2, bytes.length);
    at = start - 1;
  }
  add(header, start, bytes.length);
  return list;
}

// The rows of the side-by-side view: each section of the new file beside
// the old file's section of that header, a legacy file's whole text first,
// and the old file's sections that the new one no longer has last.
function rows(before, after) {
  const old = sections(before);
  const now = sections(after);
  const oldByHeader = new Map(old.map((section) => [section.header.toUpperCase(), section]));
  const shown = new Set();
  const list = [];
  if (oldByHeader.has('') && !now.some(({ header }) => header === '')) {
    list.push({ header: '', old: oldByHeader.get(''), now: null });
    shown.add('');
  }
  for (const section of now) {
    const key = section.header.toUpperCase();
    list.push({ header: section.header, old: shown.has(key) ? null : oldByHeader.get(key) ?? null, now: section });
    shown.add(key);
  }
  for (const section of old) {
    if (!shown.has(section.header.toUpperCase())) list.push({ header: section.header, old: section, now: null });
  }
  return list;
}

function found(files, name) {
  return [...files.keys()].find((key) => key.toUpperCase() === name.toUpperCase());
}

// The bytes of a choice's files, read once: from the choice on, while the
// user looks at what was chosen. upgrade() copies them into the module and
// changes nothing of them, so a second run (the LF one) reads them again.
function read(key, files) {
  if (!reads.has(key)) {
    reads.set(key, Promise.all(files.map(async ([name, file]) => [name, new Uint8Array(await file.arrayBuffer())])));
  }
  return reads.get(key);
}

async function run({ id, key, files, argument, convert }) {
  const folder = new Map();
  for (const [name, bytes] of await read(key, files)) folder.set(name, convert ? withCrLf(bytes) : bytes);
  const cfg = `${argument}.CFG`;
  const given = folder.get(cfg);
  const { status, stdout, files: after } = await upgrade(folder, argument);
  const out = text(stdout);
  const newName = found(after, cfg);
  const oldName = found(after, `${argument}.OLD`);
  const upgraded = status === 0 && newName !== undefined && oldName !== undefined;
  const all = upgraded ? rows(after.get(oldName), after.get(newName)) : [];
  rowsOf.set(id, all);
  return {
    type: 'result',
    id,
    status,
    stdout: out,
    version: versionFound(given, out),
    lf: status === 2 && !convert && firstLineEndsInLf(given),
    files: [...after].map(([name, bytes]) => [name, new Blob([bytes], { type: 'application/octet-stream' })]),
    upgraded,
    rows: all.slice(0, kRowsAtOnce),
    more: Math.max(0, all.length - kRowsAtOnce),
  };
}

self.onmessage = async ({ data }) => {
  if (data.type === 'forget') {
    rowsOf = new Map();
    if (data.files) reads = new Map();
  } else if (data.type === 'read') {
    read(data.key, data.files).catch(() => {});
  } else if (data.type === 'rows') {
    const all = rowsOf.get(data.id) ?? [];
    const end = data.from + kRowsAtOnce;
    self.postMessage({ type: 'rows', id: data.id, from: data.from, rows: all.slice(data.from, end),
      more: Math.max(0, all.length - end) });
  } else {
    try {
      self.postMessage(await run(data));
    } catch (error) {
      self.postMessage({ type: 'error', id: data.id, message: error.message });
    }
  }
};
