#!/usr/bin/env bash
# Builds the libFuzzer target over the Markdown parser (clang++ with fuzzer, address and
# undefined-behaviour sanitizers) into build/fuzz/ and runs it.
#   tools/fuzz.sh [seconds]   (default 60; the corpus lives in build/fuzz/corpus, seeded with
#                              the fixture documents)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz"
seconds="${1:-60}"
mkdir -p "$out/corpus"
mapfile -t sources < <(ls "$root"/src/markdown/*.cpp "$root"/src/unicode/*.cpp | grep -Ev '_(test|fuzz)\.cpp$')
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I "$root/src" "${sources[@]}" "$root/src/markdown/mdast_fuzz.cpp" -o "$out/mdast_fuzz"
if [ -z "$(ls -A "$out/corpus")" ]; then
  python3 - "$root/tests/data/markdown" "$out/corpus" <<'PY'
import json, pathlib, sys
src, dst = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
n = 0
for f in sorted(src.glob("*.jsonl")):
    for line in f.read_text(encoding="utf-8").splitlines():
        (dst / f"seed-{n}").write_bytes(json.loads(line)["text"].encode("utf-8"))
        n += 1
PY
fi
"$out/mdast_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 "$out/corpus"
