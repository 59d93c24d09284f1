#!/usr/bin/env python3
"""Generates the expected pre-tokenizer splits in tests/data/pre_tokenizer/.

Run with CPython 3.14 (its unicodedata is Unicode 16.0) on a machine with Node.js:
    python3.14 tools/gen_pre_tokenizer_cases.py

Node runs the three split patterns (tools/pre_tokenizer_oracle.mjs) with character classes
spelled out from this interpreter's Unicode 16.0 tables, so V8's own Unicode version does not
leak into the expected data. Outputs, each described in tests/data/pre_tokenizer/README.md:
  sweep.txt     every scalar value in eleven contexts, one hash per block of 1024 code points
  random.txt    random strings mixing scripts, digits, contractions, whitespace runs, emoji,
                and long runs without spaces, with their piece lengths
  markdown.txt  one hash per document of tests/data/markdown/*.jsonl
"""

import json
import pathlib
import random
import subprocess
import sys
import threading
import unicodedata

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "tests" / "data" / "pre_tokenizer"
ORACLE = ROOT / "tools" / "pre_tokenizer_oracle.mjs"

# PropList.txt of Unicode 16.0: White_Space.
WHITE_SPACE = [(0x09, 0x0D), (0x20, 0x20), (0x85, 0x85), (0xA0, 0xA0), (0x1680, 0x1680),
               (0x2000, 0x200A), (0x2028, 0x2029), (0x202F, 0x202F), (0x205F, 0x205F),
               (0x3000, 0x3000)]
SWEEP_BLOCK = 1024


def scalar_values():
    return (c for c in range(0x110000) if not 0xD800 <= c <= 0xDFFF)


def unicode_classes():
    """The character classes the patterns use, as lists of [first, last] ranges."""
    groups = {"L": {"Lu", "Ll", "Lt", "Lm", "Lo"}, "Lu_Lt": {"Lu", "Lt"}, "Ll": {"Ll"},
              "Lm_Lo": {"Lm", "Lo"}, "M": {"Mn", "Mc", "Me"}, "N": {"Nd", "Nl", "No"}}
    ranges = {name: [] for name in groups}
    for c in scalar_values():
        category = unicodedata.category(chr(c))
        for name, categories in groups.items():
            if category in categories:
                if ranges[name] and ranges[name][-1][1] == c - 1:
                    ranges[name][-1][1] = c
                else:
                    ranges[name].append([c, c])
    ranges["White_Space"] = [list(r) for r in WHITE_SPACE]
    return ranges


def sweep_contexts(c):
    """The texts each scalar value is tried in; pre_tokenizer_test.cpp mirrors this list."""
    return [c, "a" + c + "B", " " + c, c + "123", c * 3, "'" + c + "'s", "x'" + c + "y",
            "A" + c + "a", " " + c + "A", "\t" + c + "\n", c + " x"]


def random_texts(rng):
    fragments = [
        # Scripts: cased, caseless, with marks; title case and modifier letters.
        "hello", "World", "HTTPServer", "camelCase", "ALLCAPS", "Straße", "ǅungla", "ǈ",
        "Ελληνικά", "ΣΊΣΥΦΟΣ", "русский", "ПРИВЕТ", "中文", "日本語テキスト", "ー", "한국어",
        "العربية", "עִבְרִית", "हिन्दी", "ไทย", "ʰʲ", "e\u0301", "E\u0301", "\u0301", "\u0301a",
        "A\u0301b", "\u20DD", "ᾼ", "ﬁ", "𝐀𝐛", "\U00010D50", "\U00010D70",
        # Numbers in several scripts and forms.
        "0", "12", "123", "1234567", "٣٤٥", "１２３", "²", "Ⅻ", "½", "𝟘𝟙", "3.14", "1,000,000",
        # Contractions in every case, with the long s, and look-alikes that are not ones.
        "'s", "'S", "'t", "'T", "'re", "'RE", "'rE", "'ve", "'VE", "'m", "'M", "'ll", "'LL",
        "'lL", "'d", "'D", "'\u017F", "'\u017Fx", "’s", "''", "'", "'x", "'l", "'r", "don't",
        "I'M", "we'Ll", "it'ſ",
        # Whitespace runs and line breaks.
        " ", "  ", "   ", "\t", "\t\t", " \t ", "\u00A0", "\u3000", "\u3000\u3000", "\u1680",
        "\u2002", "\u2028", "\u2029", "\u0085", "\u000B", "\u000C", "\n", "\r\n", "\n\n",
        "\r\n\r\n", "\r", " \n", "\n ", " \r\n  ", "\t\n\t", "\u00A0\n", "\n\u3000",
        # Punctuation, symbols, slashes, emoji.
        ".", ",", "!", "?!", "...", "(", ")", "[x]", "{", "}", "-", "--", "_", "__init__", "/",
        "//", "/\n", "\n/", "./", "://", "#", "##", "**", "`", "```", "$", "€", "%", "&&", "@",
        "😀", "👍🏽", "👨\u200D👩\u200D👧", "❤\uFE0F", "🇫🇷", "\u200B", "\uFEFF", "\u00AD",
        "\x00", "\x7F", "\U000E0001",
    ]
    texts = []
    for _ in range(1800):
        count = rng.randint(1, 12)
        texts.append("".join(rng.choice(fragments) for _ in range(count)))
    # Long runs without spaces.
    no_space = [f for f in fragments if not any(unicodedata.category(ch).startswith("Z")
                                                or ch in "\t\n\r\x0b\x0c\x85" for ch in f)]
    for length in (300, 1000, 3000):
        for _ in range(4):
            texts.append("".join(rng.choice(no_space) for _ in range(length // 4)))
    texts += ["a" * 5000, "A" * 2000 + "b", "1" * 1000, "." * 2000 + "\n" * 50,
              " " * 1000 + "x", "\n" * 1000, " \r\n" * 500 + "z", "\u0301" * 1000 + "A"]
    return texts


def run_oracle(classes, texts):
    """Yields the piece lengths of each text under the three patterns, three lists per text."""
    with subprocess.Popen(["node", str(ORACLE)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          text=True, encoding="utf-8") as node:
        def feed():
            node.stdin.write(json.dumps(classes) + "\n")
            for text in texts:
                node.stdin.write(json.dumps(text) + "\n")
            node.stdin.close()
        writer = threading.Thread(target=feed)
        writer.start()
        for line in node.stdout:
            yield [[int(n) for n in part.split(",")] if part else []
                   for part in line.rstrip("\n").split("|")]
        writer.join()
    if node.returncode != 0:
        sys.exit(f"oracle failed with status {node.returncode}")


def fnv1a(lengths_per_text):
    """FNV-1a 64 over 32-bit words: each piece length, and 0 after each text."""
    h = 0xCBF29CE484222325
    for lengths in lengths_per_text:
        for n in lengths:
            h = ((h ^ n) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return f"{h:016x}"


def escape(text):
    """Printable ASCII but backslash as is, every other byte as \\xHH."""
    out = []
    for b in text.encode("utf-8"):
        out.append(chr(b) if 0x20 <= b <= 0x7E and b != 0x5C else f"\\x{b:02x}")
    return "".join(out)


def main():
    if unicodedata.unidata_version != "16.0.0":
        sys.exit(f"need Unicode 16.0 (CPython 3.14), have {unicodedata.unidata_version}")
    classes = unicode_classes()
    OUT.mkdir(parents=True, exist_ok=True)

    # Sweep: hashes per block, per pattern.
    blocks = [(block, [c for c in range(block, block + SWEEP_BLOCK) if not 0xD800 <= c <= 0xDFFF])
              for block in range(0, 0x110000, SWEEP_BLOCK)]
    blocks = [(block, values) for block, values in blocks if values]
    texts = (t for _, values in blocks for c in values for t in sweep_contexts(chr(c)))
    results = run_oracle(classes, texts)
    per_value = len(sweep_contexts("a"))
    with open(OUT / "sweep.txt", "w") as f:
        f.write("# first code point of the block, then FNV-1a hashes: r50k cl100k o200k\n")
        for block, values in blocks:
            rows = [next(results) for _ in range(len(values) * per_value)]
            f.write(f"{block:x} " + " ".join(fnv1a(r[p] for r in rows) for p in range(3)) + "\n")
        assert next(results, None) is None

    # Random strings, in full.
    texts = random_texts(random.Random(20261212))
    results = run_oracle(classes, texts)
    with open(OUT / "random.txt", "w") as f:
        for text, result in zip(texts, results):
            f.write(escape(text) + "\t" + "\t".join(",".join(map(str, r)) for r in result) + "\n")

    # Markdown documents: one hash per document.
    docs = []
    for path in sorted((ROOT / "tests" / "data" / "markdown").glob("*.jsonl")):
        # Split at "\n" only: a text may hold U+0085 or U+2028 unescaped.
        lines = path.read_text(encoding="utf-8").rstrip("\n").split("\n")
        for line_index, line in enumerate(lines):
            text = json.loads(line)["text"]
            try:
                text.encode("utf-8")
            except UnicodeEncodeError:
                continue  # a lone surrogate: no Python str of valid UTF-8 carries it
            docs.append((path.stem, line_index, text))
    results = run_oracle(classes, [d[2] for d in docs])
    with open(OUT / "markdown.txt", "w") as f:
        f.write("# file, line index, then FNV-1a hashes: r50k cl100k o200k\n")
        for (stem, line_index, _), result in zip(docs, results):
            f.write(f"{stem} {line_index} " + " ".join(fnv1a([r]) for r in result) + "\n")


if __name__ == "__main__":
    main()
