// Where the time of a list statement's PDF goes, in Node on the render
// worker's own code: the generator's load, a first and warm renders, and the
// warm renders' CPU profile split between the generator's layout, the writer,
// font work, compression, Base64, garbage collection and our own code.
// Prints figures; never fails on time.
import { readFileSync } from 'node:fs';
import { SourceMap } from 'node:module';
import { Session } from 'node:inspector/promises';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

const [bundle, generatorFile, rows, runs] = [process.argv[2], process.argv[3], Number(process.argv[4] ?? 500), Number(process.argv[5] ?? 8)];
const bench = await import(bundle);
const ms = (value) => `${value.toFixed(0)} ms`;

let start = performance.now();
await bench.loadPdfGenerator();
const load = performance.now() - start;
const options = bench.listStatement(rows);
start = performance.now();
await bench.render(options);
const first = performance.now() - start;

const session = new Session();
session.connect();
await session.post('Profiler.enable');
await session.post('Profiler.setSamplingInterval', { interval: 200 });
await session.post('Profiler.start');
const cpu = [];
for (let i = 0; i < runs; i++) {
  const before = process.cpuUsage();
  await bench.render(options);
  const used = process.cpuUsage(before);
  cpu.push((used.user + used.system) / 1000);
}
const { profile } = await session.post('Profiler.stop');
cpu.sort((a, b) => a - b);
console.log(`list of ${rows} × 9: generator loaded (with both faces parsed) ${ms(load)}, first render ${ms(first)}, warm render CPU median ${ms(cpu[runs >> 1])} (min ${ms(cpu[0])}, ${runs} runs)`);

// The generator and our code are each one bundle: their source maps name the
// library or the source file each sample ran in.
const maps = new Map(
  [generatorFile, bundle].map((file) => [`file://${path.resolve(file)}`, new SourceMap(JSON.parse(readFileSync(`${file}.map`, 'utf8')))]),
);
const PARTS = [
  [/garbage collector/, 'garbage collection'],
  [/fflate/, 'compression (deflate)'],
  [/base64-js|node_modules\/buffer\//, 'Base64'],
  [/fontkit|restructure|brotli|unicode-|tiny-inflate|dfa/, 'font shaping and subsetting'],
  [/pdfkit|src\/Renderer|src\/TextDecorator|src\/PDFDocument|src\/OutputDocument|node_modules\/events/, "writing (generator's renderer and writer)"],
  [/^\.\/src\/|linebreak/, "layout (generator's)"],
  [/\/web\/src\/documents\/leanContent/, 'lean content (ours, in the writer)'],
  [/\/web\/src\//, 'description and measures (ours)'],
];
const nodes = new Map(profile.nodes.map((node) => [node.id, node]));
const parts = new Map();
for (let i = 0; i < profile.samples.length; i++) {
  const frame = nodes.get(profile.samples[i]).callFrame;
  let source = frame.url || frame.functionName;
  const map = maps.get(frame.url);
  if (map) source = map.findEntry(frame.lineNumber, frame.columnNumber)?.originalSource?.replace(/^webpack:\/\/pdfmake\//, '') ?? source;
  const part = PARTS.find(([pattern]) => pattern.test(source))?.[1] ?? 'other';
  parts.set(part, (parts.get(part) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000);
}
const total = [...parts.values()].reduce((sum, value) => sum + value, 0);
for (const [part, value] of [...parts].sort((a, b) => b[1] - a[1])) {
  console.log(`  ${part.padEnd(42)} ${ms(value / runs).padStart(8)} per warm render  ${((100 * value) / total).toFixed(0).padStart(3)} %`);
}
