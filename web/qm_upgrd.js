// SPDX-License-Identifier: MIT
// The upgrade of an option file in a web page or in Node 18 or later: the
// same upgrade as the programs, compiled to WebAssembly, run on a folder of
// files held in memory. Nothing is sent anywhere.
//
//   const {status, stdout, files} = await upgrade(files, argument);
//
// `files` maps each name of the folder to its bytes (a Map, or an object of
// names), `argument` is the command line's tail as the DOS program gets it
// ("MYSHELL": blanks separate arguments, quotes mean nothing). Names are
// compared without regard to case and created in upper case, as on DOS; the
// folder has no subfolders. The result: the exit status, the bytes written
// to standard output (a Uint8Array), and the folder after the run, in the
// form `files` was given in. Each call runs a fresh instance of the module.
import { wasmBase64 } from './qm_upgrd.wasm.js';

let compiled = null;

function wasmModule() {
  if (compiled === null) {
    const text = atob(wasmBase64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    compiled = WebAssembly.compile(bytes);
  }
  return compiled;
}

function bytesOf(value, what) {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  throw new TypeError(`${what}: a Uint8Array is expected`);
}

// Why the module did not take a file, by the number it gives
// (qm_add_refusal): one cause each.
const refusals = [
  'not added',
  'not a file name ("." and ".." name folders)',
  'not a name in the one folder, which has no subfolders or drives',
  'the name is too long',
  'given twice (names are compared without regard to case)',
  'one file more than the folder holds',
  "too large for the module's memory",
];

export async function upgrade(files, argument = '') {
  const instance = await WebAssembly.instantiate(await wasmModule(), {});
  const run = instance.exports;
  const memory = () => new Uint8Array(run.memory.buffer);
  const encoder = new TextEncoder();
  const given = files instanceof Map ? [...files] : Object.entries(files ?? {});

  for (const [name, value] of given) {
    const bytes = bytesOf(value, name);
    const encoded = encoder.encode(name);
    if (encoded.length > run.qm_name_room()) throw new RangeError(`${name}: the name is too long`);
    memory().set(encoded, run.qm_name());
    const at = run.qm_add_file(encoded.length, bytes.length);
    if (at === 0) throw new RangeError(`${name}: ${refusals[run.qm_add_refusal()]}`);
    memory().set(bytes, at);
  }

  const tail = typeof argument === 'string' ? encoder.encode(argument) : bytesOf(argument, 'argument');
  const length = Math.min(tail.length, run.qm_tail_room());
  memory().set(tail.subarray(0, length), run.qm_tail());
  try {
    run.qm_run(length);
  } catch (error) {
    // The run ends in a trap once its status is kept; any other end is a
    // fault of the module.
    if (!(error instanceof WebAssembly.RuntimeError) || run.qm_status() < 0) throw error;
  }
  const status = run.qm_status();
  if (status < 0) throw new Error('the upgrade ended without a status');

  const copy = (at, size) => memory().slice(at, at + size);
  const stdout = copy(run.qm_stdout(), run.qm_stdout_size());
  const decoder = new TextDecoder();
  const after = [];
  for (let i = 0; i < run.qm_file_slots(); ++i) {
    const at = run.qm_file_name(i);
    const mem = memory();
    let end = at;
    while (mem[end] !== 0) ++end;
    if (end === at) continue;
    after.push([decoder.decode(mem.subarray(at, end)), copy(run.qm_file_data(i), run.qm_file_size(i))]);
  }
  after.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  return { status, stdout, files: files instanceof Map ? new Map(after) : Object.fromEntries(after) };
}
