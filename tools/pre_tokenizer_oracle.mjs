// Reference splitter for the pre-tokenizer tests: runs the encodings' split patterns on V8's
// backtracking, leftmost-first regex engine (the same matching discipline as the encodings' own
// engine) and prints piece lengths in UTF-8 bytes. Driven by tools/gen_pre_tokenizer_cases.py.
//
// Input on stdin: the first line is a JSON object of Unicode 16.0 character classes, each a
// list of [first, last] code point ranges: L, Lu_Lt, Ll, Lm_Lo, M, N, White_Space. Every
// further line is one text as a JSON string. Output: one line per text,
// "r50k lengths|cl100k lengths|o200k lengths", each a comma-separated list.
//
// The classes are spelled out from the 16.0 tables rather than written as \p{..}, because V8's
// Unicode version differs from 16.0; `node pre_tokenizer_oracle.mjs --compare` reads the same
// first line and prints the code points where V8's \p{..} classes disagree with it.
// (?i:...) is spelled out as classes: JavaScript regexes have no inline flag groups, and the
// simple case folding of s, t, r, e, v, m, l, d adds only U+017F (to s).
import { createInterface } from 'node:readline';

const lines = createInterface({ input: process.stdin, crlfDelay: Infinity });
const iterator = lines[Symbol.asyncIterator]();
const classes = JSON.parse((await iterator.next()).value);

const hex = (c) => `\\u{${c.toString(16)}}`;
const members = (name) =>
  classes[name].map(([a, b]) => (a === b ? hex(a) : `${hex(a)}-${hex(b)}`)).join('');

const L = members('L');
const N = members('N');
const S = members('White_Space');
const UpperSide = members('Lu_Lt') + members('Lm_Lo') + members('M');
const LowerSide = members('Ll') + members('Lm_Lo') + members('M');
const contraction = "'(?:[sS\\u{17f}]|[tT]|[rR][eE]|[vV][eE]|[mM]|[lL][lL]|[dD])";

const patterns = {
  r50k: `'(?:[sdmt]|ll|ve|re)| ?[${L}]+| ?[${N}]+| ?[^${S}${L}${N}]+|[${S}]+(?![^${S}])|[${S}]+`,
  cl100k:
    `${contraction}|[^\\r\\n${L}${N}]?[${L}]+|[${N}]{1,3}| ?[^${S}${L}${N}]+[\\r\\n]*|` +
    `[${S}]*[\\r\\n]+|[${S}]+(?![^${S}])|[${S}]+`,
  o200k:
    `[^\\r\\n${L}${N}]?[${UpperSide}]*[${LowerSide}]+(?:${contraction})?|` +
    `[^\\r\\n${L}${N}]?[${UpperSide}]+[${LowerSide}]*(?:${contraction})?|` +
    `[${N}]{1,3}| ?[^${S}${L}${N}]+[\\r\\n/]*|[${S}]*[\\r\\n]+|[${S}]+(?![^${S}])|[${S}]+`,
};
const regexes = Object.values(patterns).map((p) => new RegExp(p, 'gu'));

// Piece lengths in UTF-8 bytes; the matches must tile the text.
function pieceLengths(regex, text) {
  const lengths = [];
  let expected = 0;
  regex.lastIndex = 0;
  // exec, not matchAll: matchAll clones the regex, and V8 then compiles it again per text.
  for (let match; (match = regex.exec(text)) !== null;) {
    if (match.index !== expected) throw new Error(`gap before ${match.index} in ${JSON.stringify(text)}`);
    expected += match[0].length;
    lengths.push(Buffer.byteLength(match[0], 'utf8'));
  }
  if (expected !== text.length) throw new Error(`unmatched tail in ${JSON.stringify(text)}`);
  return lengths.join(',');
}

if (process.argv.includes('--compare')) {
  const own = {
    L: /\p{L}/u, Lu_Lt: /[\p{Lu}\p{Lt}]/u, Ll: /\p{Ll}/u, Lm_Lo: /[\p{Lm}\p{Lo}]/u, M: /\p{M}/u,
    N: /\p{N}/u, White_Space: /\p{White_Space}/u,
  };
  for (const [name, regex] of Object.entries(own)) {
    const reference = new Set();
    for (const [a, b] of classes[name]) for (let c = a; c <= b; ++c) reference.add(c);
    const differing = [];
    for (let c = 0; c < 0x110000; ++c) {
      if (c >= 0xd800 && c < 0xe000) continue;
      if (regex.test(String.fromCodePoint(c)) !== reference.has(c)) differing.push(c);
    }
    console.log(`${name}: ${differing.length} differ: ${differing.map((c) => c.toString(16)).join(' ')}`);
  }
} else {
  const out = [];
  for await (const line of iterator) {
    const text = JSON.parse(line);
    out.push(regexes.map((r) => pieceLengths(r, text)).join('|'));
    if (out.length >= 4096) process.stdout.write(out.splice(0).join('\n') + '\n');
  }
  if (out.length) process.stdout.write(out.join('\n') + '\n');
}
