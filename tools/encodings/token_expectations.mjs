// Token expectations from the reference package (npm tiktoken@1.0.22, WASM build of the
// reference tokenizer core), so that the C++ tests run without Node.js.
//
//   node tools/encodings/token_expectations.mjs random
//       rewrites tests/data/tokens/random-texts.jsonl (deterministic)
//   node tools/encodings/token_expectations.mjs generate
//       rewrites tests/data/tokens/expectations.txt
//   node tools/encodings/token_expectations.mjs check BUILD/tools/token-dump [KEY_PREFIX]
//       runs token-dump on every text (or those whose key starts with KEY_PREFIX) and shows,
//       for each mismatch, the first token whose byte length differs from the reference's
//       (texts holding U+0000, token-dump's separator, are skipped)
//
// expectations.txt, after a comment line, one line per text:
//   KEY TEXT_HASH CELL CELL CELL CELL
// with one CELL per encoding (r50k_base, p50k_base, cl100k_base, o200k_base), COUNT:IDS_HASH,
// followed by :ID,ID,... when there are at most FULL_IDS tokens. TEXT_HASH is the first 16 hex
// digits of the SHA-256 of the text's UTF-8, IDS_HASH the same of the ids as little-endian
// 32-bit words. The texts are listed in tools/encodings/token_texts.mjs.
import { createHash } from 'node:crypto';
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { loadReference } from './reference_package.mjs';
import { allTexts, ROOT, RANDOM_TEXTS, xorshift32 } from './token_texts.mjs';

const EXPECTATIONS = join(ROOT, 'tests/data/tokens/expectations.txt');
const FULL_IDS = 16;
const ENCODINGS = ['r50k_base', 'p50k_base', 'cl100k_base', 'o200k_base'];
// A model name that selects each encoding, for token-dump.
const MODEL_OF = { r50k_base: 'gpt2', p50k_base: 'text-davinci-003', cl100k_base: 'gpt-4', o200k_base: 'gpt-4o' };

const sha16 = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 16);
const idsBytes = (ids) => Buffer.from(Uint32Array.from(ids).buffer);

function writeRandomTexts() {
  const fragments = [
    ['hello', 'World', 'the', 'ABC', 'iPhone', 'naïve', 'foo_bar', 'camelCase', 'HTTPServer', 'x86_64'],
    ['é', 'ß', 'Ω', 'ñ', 'ǅ', 'αβγ', 'ΑΒΓ', 'привет', 'ПРИВЕТ', 'مرحبا', 'שלום', 'नमस्ते', 'สวัสดี',
     '中文', '日本語', '한국어', 'カタカナ', 'e\u0301', 'ʰ', 'ﬁ', 'İ', 'ǈ'],
    ['0', '7', '42', '123', '2024', '1234567', '٣٤٥', '１２３', '½', 'Ⅻ', '3.14'],
    ["'s", "'t", "'re", "'ve", "'m", "'ll", "'d", "'S", "'T", "'RE", "'Ve", "'LL", "'D", "'ſ", "'x",
     '’s', "'"],
    [' ', '  ', '   ', '\t', '\t\t', ' \t ', '\u00a0', '\u3000', '\u2003', '\u200b', '     '],
    ['\n', '\r\n', '\r', '\n\n', '\r\n\r\n', '\n\n\n', ' \n', '\u0085', '\u2028', '\n \n'],
    ['😀', '👍🏽', '👨‍👩‍👧', '🇫🇷', '❤️', '✨', '🤖', '🙂🙂'],
    ['.', ',', '!', '?', '...', '—', '-', '/', '//', '(', ')', '{', '}', '[', ']', '<', '>', '#',
     '##', '*', '**', '_', '`', '```', '"', '@', '$', '%', '&', '+', '=', '|', '\\', '~', '^', ':',
     ';', '«', '»', '¿', '、', '。', 'https://example.com/a?b=c', 'v1.2.3'],
  ];
  const next = xorshift32(20261212);
  const lines = [];
  for (let t = 0; t < 2000; ++t) {
    const count = 1 + (next() % 60);
    let text = '';
    for (let i = 0; i < count; ++i) {
      const group = fragments[next() % fragments.length];
      text += group[next() % group.length];
    }
    lines.push(`{"text": ${JSON.stringify(text)}}`);
  }
  mkdirSync(join(ROOT, 'tests/data/tokens'), { recursive: true });
  writeFileSync(RANDOM_TEXTS, lines.join('\n') + '\n');
}

function generate() {
  const tiktoken = loadReference();
  const encoders = ENCODINGS.map((name) => tiktoken.get_encoding(name));
  const out = [`# KEY TEXT_HASH, then COUNT:IDS_HASH[:IDS] for ${ENCODINGS.join(' ')}`];
  for (const [key, text] of allTexts()) {
    const cells = encoders.map((encoder) => {
      const ids = Array.from(encoder.encode_ordinary(text));
      const cell = `${ids.length}:${sha16(idsBytes(ids))}`;
      return ids.length <= FULL_IDS ? `${cell}:${ids.join(',')}` : cell;
    });
    out.push([key, sha16(Buffer.from(text, 'utf8')), ...cells].join(' '));
  }
  writeFileSync(EXPECTATIONS, out.join('\n') + '\n');
  for (const encoder of encoders) encoder.free();
}

function check(tokenDump, keyPrefix = '') {
  const tiktoken = loadReference();
  // token-dump separates documents by U+0000, so texts holding it are left to the C++ tests.
  const selected = [...allTexts()].filter(([key]) => key.startsWith(keyPrefix));
  const texts = selected.filter(([, text]) => !text.includes('\0'));
  const input = Buffer.from(texts.map(([, text]) => text).join('\0'), 'utf8');
  let mismatches = 0;
  for (const name of ENCODINGS) {
    const encoder = tiktoken.get_encoding(name);
    const run = spawnSync(tokenDump, [MODEL_OF[name]], { input, maxBuffer: 1 << 30 });
    if (run.status !== 0) throw new Error(`token-dump failed: ${run.stderr}`);
    const lines = run.stdout.toString().split('\n');
    texts.forEach(([key, text], t) => {
      const ours = lines[t] ? lines[t].split(' ').map(Number) : [];
      const ids = Array.from(encoder.encode_ordinary(text));
      const theirs = ids.map((id) => encoder.decode_single_token_bytes(id).length);
      const i = theirs.findIndex((length, k) => ours[k] !== length);
      if (i < 0 && ours.length === theirs.length) return;
      const at = i < 0 ? theirs.length : i;
      const offset = theirs.slice(0, at).reduce((a, b) => a + b, 0);
      const bytes = Buffer.from(text, 'utf8');
      const show = (n) => JSON.stringify(bytes.subarray(offset, offset + n).toString('utf8'));
      console.log(`${name} ${key}: token ${at} at byte ${offset}: reference ${theirs[at]} bytes ` +
                  `${show(theirs[at] ?? 0)} (id ${ids[at]}), token-dump ${ours[at]} bytes ${show(ours[at] ?? 0)}; ` +
                  `context ${show(40)}`);
      ++mismatches;
    });
    encoder.free();
  }
  const skipped = (selected.length - texts.length) * ENCODINGS.length;
  console.log(`${texts.length * ENCODINGS.length - mismatches} passed, ${mismatches} failed, ${skipped} skipped`);
  process.exitCode = mismatches ? 1 : 0;
}

const [command, ...args] = process.argv.slice(2);
if (command === 'random') writeRandomTexts();
else if (command === 'generate') generate();
else if (command === 'check') check(...args);
else {
  console.error('usage: token_expectations.mjs random | generate | check TOKEN_DUMP [KEY_PREFIX]');
  process.exitCode = 2;
}
