// SPDX-License-Identifier: MIT
// The page: takes the chosen or dropped files, puts each option file with
// its companions into a folder of its own under DOS names made from their
// own, runs upgrade() (qm_upgrd.js) on each in a worker (worker.js, made
// into workerMain by the build), and shows one result for each: what the
// program printed, its status, the old and the new file side by side by
// section, and the new files to download under the chosen file's own name.
// Everything stays in the page.
const form = document.getElementById('form');
const input = document.getElementById('files');
const drop = document.getElementById('drop');
const chosenList = document.getElementById('chosen');
const why = document.getElementById('why');
const button = document.getElementById('upgrade');
const results = document.getElementById('results');
const resultList = document.getElementById('result-list');
const working = document.getElementById('working');
const workingText = document.getElementById('working-text');
const announce = document.getElementById('announce');
const kMoreBytes = 65536;  // what one click on "Show more" reads of a section
const worker = new Worker(URL.createObjectURL(
  new Blob([`(${workerMain})();\n`], { type: 'text/javascript' })));
let groups = [];  // the option files chosen: {cfg, stem, companions, dos, key, files}
let links = [];
let choice = 0;  // counts the choices, so that an old one's answers are dropped
let nextId = 0;
const waiting = new Map();  // id -> the resolve of the worker's answer

worker.onmessage = ({ data }) => {
  const resolve = waiting.get(data.id);
  waiting.delete(data.id);
  if (resolve) resolve(data);
};

function ask(message) {
  const id = ++nextId;
  return new Promise((resolve) => {
    waiting.set(id, resolve);
    worker.postMessage({ ...message, id });
  });
}

// A DOS name made from a chosen file's own: upper case, each character DOS
// refuses replaced by "_", cut to eight; a name already `taken` gets "~N"
// in its last characters.
function dosStem(stem, taken) {
  const made = stem.toUpperCase().replace(/[^A-Z0-9!#$%&'()@^_`{}~-]/g, '_').slice(0, 8) || '_';
  let name = made;
  for (let n = 1; taken.has(name); ++n) name = made.slice(0, 8 - `~${n}`.length) + `~${n}`;
  taken.add(name);
  return name;
}

function plural(count, word) {
  return `${count} ${word}${count === 1 ? '' : 's'}`;
}

function element(tag, className, textContent) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (textContent !== undefined) made.textContent = textContent;
  return made;
}

// Sorts the files into option files, each with the companions of its base
// name, and the files left aside with the reason.
function sortFiles(files) {
  const byStem = new Map();
  const aside = [];
  const companions = [];
  for (const file of files) {
    const parts = /^(.*)\.(cfg|col|key)$/i.exec(file.name);
    if (parts === null) {
      aside.push([file, 'not an option file (NAME.CFG) nor one of its companions (NAME.COL, NAME.KEY)']);
    } else if (parts[2].toUpperCase() !== 'CFG') {
      companions.push([file, parts[1].toUpperCase(), parts[2].toUpperCase()]);
    } else if (byStem.has(parts[1].toUpperCase())) {
      aside.push([file, 'a second option file of that name']);
    } else {
      byStem.set(parts[1].toUpperCase(), { cfg: file, stem: parts[1], companions: new Map() });
    }
  }
  for (const [file, stem, extension] of companions) {
    const group = byStem.get(stem);
    if (group === undefined) aside.push([file, 'no option file of its base name among the files']);
    else if (group.companions.has(extension)) aside.push([file, 'a second companion of that name']);
    else group.companions.set(extension, file);
  }
  const taken = new Set();
  const list = [...byStem.values()];
  for (const group of list) {
    group.dos = dosStem(group.stem, taken);
    group.key = ++nextId;
    group.files = [[`${group.dos}.CFG`, group.cfg]];
    for (const [extension, file] of group.companions) group.files.push([`${group.dos}.${extension}`, file]);
  }
  return { list, aside };
}

// Clears the results shown; with `files`, the worker drops the bytes of
// the files chosen too.
function clearResults(files) {
  for (const url of links) URL.revokeObjectURL(url);
  links = [];
  resultList.replaceChildren();
  results.hidden = true;
  worker.postMessage({ type: 'forget', files });
}

function take(files) {
  ++choice;
  clearResults(true);
  const { list, aside } = sortFiles([...files]);
  groups = list;
  for (const group of list) worker.postMessage({ type: 'read', key: group.key, files: group.files });
  const items = [];
  for (const group of list) {
    items.push(element('li', '', `${group.cfg.name} (${plural(group.cfg.size, 'byte')}): upgraded as ${group.dos}.CFG`));
    for (const [extension, file] of group.companions) {
      items.push(element('li', '', `${file.name} (${plural(file.size, 'byte')}): read with ${group.cfg.name} as ${group.dos}.${extension}`));
    }
  }
  for (const [file, reason] of aside) items.push(element('li', 'aside', `${file.name}: left aside, ${reason}`));
  chosenList.replaceChildren(...items);
  button.disabled = list.length === 0;
  why.hidden = list.length > 0 || files.length === 0;
  why.textContent = list.length > 0 || files.length === 0 ? ''
    : `Nothing to upgrade: ${files.length === 1 ? 'the file chosen is not' : 'none of the files chosen is'} an option file, NAME.CFG.`;
  announce.textContent = list.length === 0 ? why.textContent
    : `${plural(list.length, 'option file')} to upgrade: ${list.map((group) => group.cfg.name).join(', ')}.`;
}

function reset() {
  ++choice;
  groups = [];
  input.value = '';
  chosenList.replaceChildren();
  why.hidden = true;
  why.textContent = '';
  button.disabled = true;
  clearResults(true);
  announce.textContent = 'Reset: no file chosen.';
}

input.addEventListener('change', () => take(input.files));
// A file dropped anywhere on the page is taken, never opened by the browser
// in the page's place.
let dragging = 0;
document.addEventListener('dragenter', (event) => {
  event.preventDefault();
  if (++dragging === 1) drop.classList.add('over');
});
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('dragleave', () => {
  if (--dragging <= 0) {
    dragging = 0;
    drop.classList.remove('over');
  }
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  dragging = 0;
  drop.classList.remove('over');
  if (event.dataTransfer && event.dataTransfer.files.length > 0) take(event.dataTransfer.files);
});

// Option files are DOS text: one character a byte.
function text(bytes) {
  let out = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    out += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  }
  return out;
}

// Appends `content` to `pre` with a place to wrap after each path
// separator, "\\" and ";", so that a long line of paths wraps there first.
function appendWrapping(pre, content) {
  const parts = content.split(/(?<=[\\;])/);
  for (let i = 0; i < parts.length; ++i) {
    if (i > 0) pre.append(document.createElement('wbr'));
    pre.append(parts[i]);
  }
}

// One side of a section: its first lines, and a button that reads the rest
// from `blob` a piece at a time.
function side(section, blob, label) {
  const td = element('td');
  td.dataset.label = label;
  if (section === null) return td;
  const pre = element('pre');
  appendWrapping(pre, section.head);
  pre.tabIndex = 0;  // it scrolls, so the keyboard must reach it
  td.append(pre);
  let rest = section.rest;
  if (rest >= section.end) return td;
  const more = element('button', 'more');
  more.type = 'button';
  const say = () => {
    more.textContent = `Show more (${plural(section.end - rest, 'byte')} left)`;
  };
  say();
  more.addEventListener('click', async () => {
    more.disabled = true;
    // The byte before the piece says whether it starts a line or goes on
    // with a long one that the last piece cut.
    const read = new Uint8Array(await blob.slice(rest - 1, Math.min(rest + kMoreBytes, section.end)).arrayBuffer());
    let piece = read.subarray(1);
    // Up to the last whole line, when the piece holds a line end.
    const lastEnd = piece.lastIndexOf(10);
    if (rest + piece.length < section.end && lastEnd > 0) piece = piece.subarray(0, lastEnd + 1);
    rest += piece.length;
    const lines = text(piece).replace(/\r\n$/, '').replace(/\r\n/g, '\n');
    appendWrapping(pre, read[0] === 10 ? `\n${lines}` : lines);
    more.disabled = false;
    if (rest >= section.end) more.remove();
    else say();
  });
  td.append(more);
  return td;
}

function addRows(body, rows, before, after) {
  for (const row of rows) {
    const tr = body.insertRow();
    const th = element('th', '', row.header || '(no section: the legacy layout)');
    th.scope = 'row';
    tr.append(th, side(row.old, before, 'before'), side(row.now, after, 'after'));
  }
}

function sideBySide(id, name, rows, more, before, after) {
  const part = element('div', 'compare');
  const table = element('table', 'sections');
  table.append(element('caption', '', `${name}, the old and the new file by section`));
  const head = table.createTHead().insertRow();
  for (const title of ['Section', `${name} before`, `${name} after`]) {
    const th = element('th', '', title);
    th.scope = 'col';
    head.append(th);
  }
  const body = table.createTBody();
  addRows(body, rows, before, after);
  part.append(table);
  if (more > 0) {
    const next = element('button', 'more');
    next.type = 'button';
    let from = rows.length;
    next.textContent = `Show the next sections (${more} more)`;
    next.addEventListener('click', async () => {
      next.disabled = true;
      const answer = await ask({ type: 'rows', id, from });
      addRows(body, answer.rows, before, after);
      from += answer.rows.length;
      next.disabled = false;
      if (answer.more === 0) next.remove();
      else next.textContent = `Show the next sections (${answer.more} more)`;
    });
    part.append(next);
  }
  return part;
}

function fact(list, term, value, className) {
  const dd = element('dd', className);
  if (className === 'message') dd.append(element('pre', '', value));
  else dd.textContent = value;
  list.append(element('dt', '', term), dd);
}

function download(name, blob) {
  const url = URL.createObjectURL(blob);
  links.push(url);
  const link = element('a', '', name);
  link.href = url;
  link.download = name;
  return link;
}

// One option file's upgrade, shown in `box`; with `convert`, its line ends
// made CR LF first. Resolves to whether it was upgraded.
async function upgradeOne(group, box, convert) {
  const answer = await ask({ type: 'upgrade', key: group.key, files: group.files, argument: group.dos, convert });
  if (answer.type === 'error') throw new Error(answer.message);
  const cfgName = group.cfg.name;
  const heading = element('h3', '', cfgName);
  heading.id = `result-${answer.id}`;
  box.setAttribute('aria-labelledby', heading.id);
  const facts = element('dl', 'facts');
  const companions = [...group.companions.keys()].map((extension) => `${group.dos}.${extension}`);
  fact(facts, 'Upgraded as', [`${group.dos}.CFG`, ...companions].join(', '), 'dos');
  if (convert) fact(facts, 'Line ends', 'converted from LF to CR LF', 'converted');
  fact(facts, 'Version found', answer.version, 'version');
  fact(facts, 'Status', String(answer.status), 'status');
  fact(facts, 'Message', answer.stdout === '' ? '(nothing printed)' : answer.stdout, 'message');
  const parts = [heading, facts];
  if (answer.lf) {
    const offer = element('div', 'lf');
    offer.append(element('p', '', `The lines of ${cfgName} end in LF alone, not CR LF, as Linux `
      + 'editors write them; the program reads only CR LF. Nothing is changed unless you ask:'));
    const again = element('button', 'convert', 'Convert the line ends to CR LF and upgrade');
    again.type = 'button';
    again.addEventListener('click', async () => {
      again.disabled = true;
      const now = choice;
      showWorking(`Upgrading ${cfgName} with CR LF line ends`);
      try {
        const fresh = element('article', 'result');
        await upgradeOne(group, fresh, true);
        if (now === choice) {
          box.replaceWith(fresh);
          fresh.querySelector('h3').tabIndex = -1;
          fresh.querySelector('h3').focus();
        }
      } finally {
        if (now === choice) showWorking(null);
      }
    });
    offer.append(again);
    parts.push(offer);
  }
  const after = new Map(answer.files);
  const upgraded = answer.upgraded;
  if (upgraded) {
    const stem = cfgName.slice(0, -4);
    const downloads = element('div', 'downloads');
    downloads.append(download(cfgName, after.get(found(after, `${group.dos}.CFG`))),
      download(`${stem}.OLD`, after.get(found(after, `${group.dos}.OLD`))));
    parts.push(downloads, sideBySide(answer.id, cfgName, answer.rows, answer.more,
      after.get(found(after, `${group.dos}.OLD`)), after.get(found(after, `${group.dos}.CFG`))));
  }
  box.replaceChildren(...parts);
  announce.textContent = upgraded
    ? `${cfgName}: upgraded, status 0. ${cfgName} and ${cfgName.slice(0, -4)}.OLD are ready to download.`
    : `${cfgName}: not upgraded, status ${answer.status}. ${answer.stdout}`;
  return upgraded;
}

// The name in the folder after the run, in any case.
function found(files, name) {
  return [...files.keys()].find((key) => key.toUpperCase() === name.toUpperCase());
}

function showWorking(what) {
  working.hidden = what === null;
  results.setAttribute('aria-busy', String(what !== null));
  if (what !== null) workingText.textContent = `${what}…`;
}

async function upgradeAll() {
  const now = ++choice;
  const list = groups;
  clearResults(false);
  button.disabled = true;
  results.hidden = false;
  let done = 0;
  try {
    for (const group of list) {
      showWorking(`Upgrading ${group.cfg.name}${list.length > 1 ? ` (${done + 1} of ${list.length})` : ''}`);
      const box = element('article', 'result');
      resultList.append(box);
      try {
        if (await upgradeOne(group, box, false)) ++done;
      } catch (error) {
        box.replaceChildren(element('h3', '', group.cfg.name), element('p', '', `The upgrade failed: ${error.message}`));
      }
      if (now !== choice) return;
    }
    announce.textContent = `${done} of ${plural(list.length, 'option file')} upgraded.`;
    document.getElementById('results-heading').focus();
  } finally {
    if (now === choice) {
      showWorking(null);
      button.disabled = groups.length === 0;
    }
  }
}

form.addEventListener('submit', (event) => {
  event.preventDefault();
  if (groups.length > 0) upgradeAll();
});
document.getElementById('reset').addEventListener('click', reset);
document.getElementById('sample').addEventListener('click', () => {
  take(samples.map(([name, base64]) => new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name)));
  upgradeAll();
});

// Served over http(s), the page can be installed (its manifest) and keeps
// its files for working offline (sw.js); from the disk, where neither can
// be fetched, it needs no such help.
if (/^https?:$/.test(location.protocol)) {
  const manifest = document.createElement('link');
  manifest.rel = 'manifest';
  manifest.href = 'manifest.webmanifest';
  document.head.append(manifest);
  if ('serviceWorker' in navigator) {
    window.addEventListener('load', () => navigator.serviceWorker.register('sw.js').catch(() => {}));
  }
}
