// Times the Ghostery ad-block engine (npm @ghostery/adblocker 2.x) on the same
// filter lists and requests as kelvra-adblock-bench, for compare-adblock.py.
// Only its public interface is used; it is installed outside the repository:
//
//   npm install --prefix /tmp/adblock-reference @ghostery/adblocker@2
//   node reference-adblock.js /tmp/adblock-reference REQUESTS LIST...
//
// Prints the figures in kelvra-adblock-bench's words: the load time, the
// first and the second ("warm") pass over the requests.
'use strict';
const fs = require('fs');
const path = require('path');

const [moduleDir, requestsFile, ...lists] = process.argv.slice(2);
if (!moduleDir || !requestsFile || lists.length === 0) {
  console.error('usage: reference-adblock.js MODULE_DIR REQUESTS LIST...');
  process.exit(2);
}
const { FiltersEngine, Request } =
  require(path.join(moduleDir, 'node_modules', '@ghostery', 'adblocker'));

// The request file's type names (the benchmark's own and the filter lists'
// option names) in the engine's words.
const TYPES = {
  'main frame': 'main_frame', 'sub-frame': 'sub_frame', 'subdocument': 'sub_frame',
  'style sheet': 'stylesheet', 'stylesheet': 'stylesheet', 'script': 'script',
  'image': 'image', 'font': 'font', 'other': 'other', 'object': 'object', 'media': 'media',
  'xmlhttprequest': 'xmlhttprequest', 'plug-in resource': 'object_subrequest', 'ping': 'ping',
  'websocket': 'websocket',
};

function percentile(values, p) {
  const sorted = Float64Array.from(values).sort();
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

const texts = lists.map((file) => fs.readFileSync(file, 'utf8'));
const heapBefore = process.memoryUsage().heapUsed;
let start = process.hrtime.bigint();
const engine = FiltersEngine.parse(texts.join('\n'));
const loadMs = Number(process.hrtime.bigint() - start) / 1e6;
const heapAfter = process.memoryUsage().heapUsed;

const requests = [];
for (const line of fs.readFileSync(requestsFile, 'utf8').split('\n')) {
  if (!line.trim() || line.startsWith('#'))
    continue;
  const [url, sourceUrl, type] = line.trim().split('\t');
  const mapped = TYPES[(type || '').toLowerCase()];
  if (!mapped) {
    console.error('bad request: ' + line);
    process.exit(1);
  }
  requests.push({ url, sourceUrl, type: mapped });
}

const passes = [];
let blocked = 0;
for (let pass = 0; pass < 2; ++pass) {
  const times = new Float64Array(requests.length);
  for (let i = 0; i < requests.length; ++i) {
    start = process.hrtime.bigint();
    const { match } = engine.match(Request.fromRawDetails(requests[i]));
    times[i] = Number(process.hrtime.bigint() - start) / 1e3;
    if (pass === 1 && match)
      ++blocked;
  }
  passes.push(times);
}

const us = (value) => value.toFixed(2);
console.log(`load: ${loadMs.toFixed(1)} ms`);
console.log(`requests: ${requests.length} (${blocked} blocked, ` +
  `${(requests.length ? 100 * blocked / requests.length : 0).toFixed(1)}%)`);
console.log(`decision, first pass: median ${us(percentile(passes[0], 0.5))} us, ` +
  `p99 ${us(percentile(passes[0], 0.99))} us`);
console.log(`decision: median ${us(percentile(passes[1], 0.5))} us, ` +
  `p99 ${us(percentile(passes[1], 0.99))} us`);
console.log(`memory: heap of the engine ${((heapAfter - heapBefore) / 1048576).toFixed(1)} MB`);
