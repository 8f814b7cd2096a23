// SPDX-License-Identifier: MIT
// The case folders through the WebAssembly module under Node (the test
// web.cases): every case that `case_check --host web plan` says holds in
// the module, each run on the files `case_check lay` lays out from its in/,
// with the command tail the plan gives, its result kept in a result folder
// (tree/, stdout, status) and checked by `case_check --host web check`.
// case_check is the one reader of the case folders, for every host: this
// runner reads no case file itself.
//
//   node cases.mjs SITE CASE_CHECK CASES WORK
//
// SITE holds qm_upgrd.js and qm_upgrd.wasm.js. Each run is bounded: it runs
// in a worker, ended after 20 s (times QM_TEST_TIME_SCALE); the module's
// memory cannot grow past 256 MiB; standard output past 1 MiB and files past
// 64 MiB together fail the case.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { Worker } from 'node:worker_threads';

const [site, caseCheck, cases, work] = process.argv.slice(2);
if (!work) {
  console.error('usage: node cases.mjs SITE CASE_CHECK CASES WORK');
  process.exit(2);
}
const scale = Number(process.env.QM_TEST_TIME_SCALE || 1);
const kWallClock = 20000 * scale;
const kMaxStdout = 1 << 20;
const kMaxFiles = 64 << 20;
const moduleUrl = new URL(`file://${path.resolve(site, 'qm_upgrd.js')}`).href;

function runInWorker(files, tail) {
  return new Promise((resolve) => {
    const worker = new Worker(new URL('./upgrade-worker.mjs', import.meta.url), {
      workerData: { moduleUrl, files, tail },
    });
    const timer = setTimeout(() => {
      worker.terminate();
      resolve({ error: `killed after ${kWallClock / 1000} s wall clock` });
    }, kWallClock);
    worker.once('message', (result) => {
      clearTimeout(timer);
      worker.terminate();
      resolve(result);
    });
    worker.once('error', (error) => {
      clearTimeout(timer);
      resolve({ error: String(error) });
    });
  });
}

// The files the case lays out, laid by case_check into `dir` and read back
// for the module (its one folder has no subfolders: the plan skips a case
// with one).
function laidOut(from, dir) {
  fs.rmSync(dir, { recursive: true, force: true });
  execFileSync(caseCheck, ['lay', from, dir]);
  const files = new Map();
  for (const name of fs.readdirSync(dir).sort()) {
    files.set(name, new Uint8Array(fs.readFileSync(path.join(dir, name))));
  }
  return files;
}

function keep(result, folder) {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(path.join(folder, 'tree'), { recursive: true });
  for (const [name, bytes] of result.files) fs.writeFileSync(path.join(folder, 'tree', name), bytes);
  fs.writeFileSync(path.join(folder, 'stdout'), result.stdout);
  fs.writeFileSync(path.join(folder, 'status'), `${result.status}\n`);
}

function boundsPassed(result) {
  if (result.error) return result.error;
  if (result.stdout.length > kMaxStdout) return 'standard output larger than 1 MiB';
  let total = 0;
  for (const bytes of result.files.values()) total += bytes.length;
  if (total > kMaxFiles) return 'files larger than 64 MiB together';
  return '';
}

const plan = execFileSync(caseCheck, ['--host', 'web', 'plan', cases, path.join(work, 'prepared')], {
  encoding: 'utf8',
});
let passed = 0;
let skipped = 0;
const failed = [];
for (const line of plan.split('\n').filter(Boolean)) {
  const [what, name, from, tail = ''] = line.split('\t');
  if (what === 'skip') {
    console.log(`skip ${name}: ${from}`);
    ++skipped;
    continue;
  }
  const result = await runInWorker(laidOut(from, path.join(work, 'laid', name)), tail);
  const why = boundsPassed(result);
  if (why) {
    console.log(`FAIL ${name}\n  ${why}`);
    failed.push(name);
    continue;
  }
  const folder = path.join(work, 'results', name);
  keep(result, folder);
  const check = spawnSync(caseCheck, ['--host', 'web', 'check', from, folder], { encoding: 'utf8' });
  if (check.status === 0) {
    ++passed;
    console.log(`ok   ${name}`);
  } else {
    console.log(`FAIL ${name}\n${check.stdout}${check.stderr}`);
    failed.push(name);
  }
}
console.log(`${passed} passed, ${failed.length} failed, ${skipped} skipped in the module`);
if (failed.length > 0) console.log(`failed: ${failed.join(' ')}`);
process.exit(failed.length > 0 ? 1 : 0);
