// SPDX-License-Identifier: MIT
// The page: takes the chosen or dropped files, runs upgrade() (qm_upgrd.js)
// on them as one folder, and shows what the program printed, its status,
// the old and the new file side by side by section, and the new files to
// download. Everything stays in the page.
const form = document.getElementById('form');
const input = document.getElementById('files');
const drop = document.getElementById('drop');
const chosenList = document.getElementById('chosen');
const button = document.getElementById('upgrade');
const result = document.getElementById('result');
const announce = document.getElementById('announce');
let chosen = new Map();  // name -> bytes
let links = [];

// Option files are DOS text: one character a byte.
function text(bytes) {
  let out = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    out += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  }
  return out;
}

function optionFile() {
  for (const name of chosen.keys()) if (/\.cfg$/i.test(name)) return name;
  return null;
}

async function take(fileList) {
  chosen = new Map();
  for (const file of fileList) chosen.set(file.name, new Uint8Array(await file.arrayBuffer()));
  chosenList.replaceChildren(...[...chosen].map(([name, bytes]) => {
    const item = document.createElement('li');
    item.textContent = `${name} (${bytes.length} bytes)`;
    return item;
  }));
  const cfg = optionFile();
  button.disabled = cfg === null;
  announce.textContent = cfg === null
    ? 'No NAME.CFG among the files chosen.'
    : `${chosen.size} file${chosen.size === 1 ? '' : 's'} chosen; ${cfg} is the option file.`;
}

input.addEventListener('change', () => take(input.files));
for (const type of ['dragenter', 'dragover']) {
  drop.addEventListener(type, (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
}
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  take(event.dataTransfer.files);
});

function versionFound(bytes, out) {
  const first = text(bytes.subarray(0, 64)).split('\r')[0];
  const keyed = /^\[Quillmar V(\d\.\d)\]/.exec(first);
  if (keyed) return keyed[1];
  if (/is not a Quillmar configuration file/.test(out)) return 'none: not a Quillmar option file';
  if (/V2\.3-config format/.test(out)) return '2.3 (the legacy layout)';
  return '2.1 to 2.3 (the legacy layout)';
}

// The file's sections in order: [header, its lines]. Lines before the
// first header (all of a legacy file) go under an empty header.
function sections(content) {
  const list = [];
  let current = null;
  for (const line of content.split('\r\n')) {
    if (line.startsWith('[') || current === null) {
      current = [line.startsWith('[') ? line : '', []];
      list.push(current);
      if (line.startsWith('[')) continue;
    }
    current[1].push(line);
  }
  return list;
}

function cell(tag, content) {
  const element = document.createElement(tag);
  if (tag === 'td') {
    const pre = document.createElement('pre');
    pre.textContent = content;
    element.append(pre);
  } else {
    element.textContent = content;
  }
  return element;
}

function showSideBySide(name, before, after) {
  const compare = document.getElementById('compare');
  compare.replaceChildren();
  if (after === undefined) return;
  const heading = document.createElement('h3');
  heading.textContent = 'The old and the new file, by section';
  const table = document.createElement('table');
  table.className = 'sections';
  const head = table.createTHead().insertRow();
  for (const title of ['Section', `${name} before`, `${name} after`]) {
    const th = cell('th', title);
    th.scope = 'col';
    head.append(th);
  }
  const old = sections(text(before));
  const now = sections(text(after));
  const oldByHeader = new Map(old.map(([header, lines]) => [header.toUpperCase(), lines]));
  const shown = new Set();
  const body = table.createTBody();
  const row = (header, left, right) => {
    const tr = body.insertRow();
    const th = cell('th', header || '(no section: the legacy layout)');
    th.scope = 'row';
    tr.append(th, cell('td', left.join('\r\n')), cell('td', right.join('\r\n')));
  };
  // A legacy file has no sections: the whole of it comes first.
  if (oldByHeader.has('') && !now.some(([header]) => header === '')) {
    row('', oldByHeader.get(''), []);
    shown.add('');
  }
  for (const [header, lines] of now) {
    const key = header.toUpperCase();
    row(header, shown.has(key) ? [] : oldByHeader.get(key) ?? [], lines);
    shown.add(key);
  }
  for (const [header, lines] of old) {
    if (!shown.has(header.toUpperCase())) row(header, lines, []);
  }
  compare.append(heading, table);
}

function showDownloads(files, names) {
  for (const url of links) URL.revokeObjectURL(url);
  links = [];
  const downloads = document.getElementById('downloads');
  downloads.replaceChildren();
  for (const name of names) {
    const bytes = files.get(name);
    if (bytes === undefined) continue;
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    links.push(url);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = name;
    downloads.append(link);
  }
}

// The name in the folder after the run (a Map, as the folder given), in any
// case.
function found(files, name) {
  return [...files.keys()].find((key) => key.toUpperCase() === name.toUpperCase());
}

form.addEventListener('submit', async (event) => {
  event.preventDefault();
  const cfg = optionFile();
  if (cfg === null) return;
  button.disabled = true;
  try {
    const { status, stdout, files } = await upgrade(chosen, cfg);
    const out = text(stdout);
    const stem = cfg.replace(/\.[^.]*$/, '');
    document.getElementById('version').textContent = versionFound(chosen.get(cfg), out);
    document.getElementById('status').textContent = String(status);
    document.getElementById('message').textContent = out === '' ? '(nothing printed)' : out;
    const newName = found(files, cfg);
    const oldName = found(files, `${stem}.OLD`);
    const upgraded = status === 0 && oldName !== undefined;
    showDownloads(files, upgraded ? [newName, oldName] : []);
    showSideBySide(cfg, chosen.get(cfg), upgraded ? files.get(newName) : undefined);
    result.hidden = false;
    announce.textContent = upgraded
      ? `Upgraded, status 0. ${newName} and ${oldName} are ready to download.`
      : `Not upgraded, status ${status}. ${out}`;
    document.getElementById('result-heading').focus();
  } catch (error) {
    announce.textContent = `The upgrade failed: ${error.message}`;
  } finally {
    button.disabled = false;
  }
});
