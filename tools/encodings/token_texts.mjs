// The texts whose token ids the tokenizer tests compare with the reference package, in a fixed
// order. src/tokenizer/token_expectations_test.cpp builds the same texts in C++ (a text hash in
// the expectations file catches any drift between the two).
//
// Sets:
// - markdown/FILE/LINE: every text of tests/data/markdown/*.jsonl (files by name; texts holding
//   a lone surrogate are left out: they have no UTF-8 form);
// - sweep/CONTEXT/BLOCK: every Unicode scalar value in blocks of 4096 code points, each value
//   put into CONTEXT (alone, between letters, after a space, before digits, repeated);
// - random/N: the stored random texts of tests/data/tokens/random-texts.jsonl;
// - long/NAME: long runs without spaces (one letter, digits, a minified line, base64, ...).
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

export const ROOT = new URL('../..', import.meta.url).pathname;
const MARKDOWN_DIR = join(ROOT, 'tests/data/markdown');
export const RANDOM_TEXTS = join(ROOT, 'tests/data/tokens/random-texts.jsonl');

const hasLoneSurrogate = (s) => /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(s);

export const SWEEP_BLOCK = 4096;
export const SWEEP_CONTEXTS = {
  alone: (c) => c + '\n',
  letters: (c) => 'a' + c + 'b ',
  space: (c) => ' ' + c,
  digits: (c) => c + '123 ',
  repeated: (c) => c + c + c + '\n',
};

function* sweepTexts() {
  for (const [context, wrap] of Object.entries(SWEEP_CONTEXTS)) {
    for (let block = 0; block < 0x110000 / SWEEP_BLOCK; ++block) {
      const parts = [];
      for (let c = block * SWEEP_BLOCK; c < (block + 1) * SWEEP_BLOCK; ++c) {
        if (c >= 0xd800 && c < 0xe000) continue;
        parts.push(wrap(String.fromCodePoint(c)));
      }
      yield [`sweep/${context}/${block}`, parts.join('')];
    }
  }
}

// xorshift32; the C++ side has the same generator.
export function xorshift32(seed) {
  let x = seed >>> 0;
  return () => {
    x ^= x << 13; x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5; x >>>= 0;
    return x;
  };
}

const BASE64_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const HEX_ALPHABET = '0123456789abcdef';

// name, then either [unit, count] (unit repeated) or [alphabet, length, seed] (random picks).
export const LONG_RUNS = [
  ['one-letter', 'a', 100000],
  ['two-letters', 'ab', 50000],
  ['capitals', 'A', 100000],
  ['digits', '0123456789', 10000],
  ['accented', 'é', 50000],
  ['cjk', '日本語', 20000],
  ['emoji', '😀', 25000],
  ['newlines', '\n', 100000],
  ['spaces', ' ', 100000],
  ['minified', 'if(a){b=c+d;}else{e=f(g,h)/2;}', 3000],
  ['base64', BASE64_ALPHABET, 100000, 12345],
  ['hex', HEX_ALPHABET, 100000, 777],
];

function longRunText(spec) {
  const [, alphabet, count, seed] = spec;
  if (seed === undefined) return alphabet.repeat(count);
  const next = xorshift32(seed);
  let out = '';
  for (let i = 0; i < count; ++i) out += alphabet[next() % alphabet.length];
  return out;
}

function* markdownTexts() {
  for (const file of readdirSync(MARKDOWN_DIR).filter((f) => f.endsWith('.jsonl')).sort()) {
    const stem = file.slice(0, -'.jsonl'.length);
    const lines = readFileSync(join(MARKDOWN_DIR, file), 'utf8').split('\n');
    for (let i = 0; i < lines.length; ++i) {
      if (!lines[i]) continue;
      const { text } = JSON.parse(lines[i]);
      if (hasLoneSurrogate(text)) continue;
      yield [`markdown/${stem}/${i}`, text];
    }
  }
}

function* randomTexts() {
  const lines = readFileSync(RANDOM_TEXTS, 'utf8').split('\n');
  for (let i = 0; i < lines.length; ++i) {
    if (lines[i]) yield [`random/${i}`, JSON.parse(lines[i]).text];
  }
}

// Every [key, text] pair, in the expectations file's order.
export function* allTexts() {
  yield* markdownTexts();
  yield* sweepTexts();
  yield* randomTexts();
  for (const spec of LONG_RUNS) yield [`long/${spec[0]}`, longRunText(spec)];
}
