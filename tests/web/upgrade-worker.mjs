// SPDX-License-Identifier: MIT
// One upgrade through the module, in a worker that the case runner ends
// when it takes too long.
import { parentPort, workerData } from 'node:worker_threads';

const { upgrade } = await import(workerData.moduleUrl);
try {
  const result = await upgrade(workerData.files, workerData.tail);
  parentPort.postMessage(result);
} catch (error) {
  parentPort.postMessage({ error: `the module failed: ${error.stack || error}` });
}
