// The reference package's encode_ordinary throughput, for tokenizer_bench: reads the texts of
// real-documents.jsonl and prints "ENCODING MB/s" (10^6 bytes per second, best of 3 passes)
// for each encoding named on the command line.
import { readFileSync } from 'node:fs';
import { loadReference } from '../tools/encodings/reference_package.mjs';

const tiktoken = loadReference();
const path = new URL('../tests/data/markdown/real-documents.jsonl', import.meta.url).pathname;
const texts = readFileSync(path, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l).text);
const bytes = texts.reduce((n, t) => n + Buffer.byteLength(t, 'utf8'), 0);
for (const name of process.argv.slice(2)) {
  const encoder = tiktoken.get_encoding(name);
  let best = Infinity;
  for (let pass = 0; pass < 3; ++pass) {
    const start = process.hrtime.bigint();
    for (const text of texts) encoder.encode_ordinary(text);
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
  }
  console.log(`${name} ${(bytes / best / 1e6).toFixed(1)}`);
  encoder.free();
}
