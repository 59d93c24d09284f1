#!/usr/bin/env bash
# Builds the libFuzzer targets (every src/*/*_fuzz.cpp) with clang++, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ and runs one of them, or each in turn.
#   tools/fuzz.sh [target] [seconds] [libFuzzer options...]
#     target   mdast (the Markdown parser; the default), chunking_request (the whole request)
#              or all
#     seconds  how long each target runs; 60 unless given
# Each target keeps its corpus in build-fuzz/corpus/TARGET, seeded with the fixture documents,
# and any crashing input in build-fuzz/findings/TARGET. Inputs are at most 4096 bytes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target="${1:-mdast}"
seconds="${2:-60}"
shift $(($# < 2 ? $# : 2))
python=$("$root/tools/setup.sh" | tail -n 1)
out="$root/build-fuzz"
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELMIC_FUZZ=ON \
  -DVELMIC_SANITIZE=address,undefined -DVELMIC_PYTHON_MODULE=OFF -DVELMIC_TESTS=OFF \
  -DVELMIC_BENCHMARKS=OFF >&2

targets=("$target")
[ "$target" = all ] && targets=(mdast chunking_request)
for name in "${targets[@]}"; do
  cmake --build "$out" -j "$(nproc)" --target "${name}_fuzz" >&2
done

# The fixture texts as seeds, each cut to the input limit at a character boundary.
seed() {
  "$python" - "$root/tests/data/markdown" "$1" <<'PY'
import json, pathlib, sys
src, dst = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
n = 0
for f in sorted(src.glob("*.jsonl")):
    # One document a line, split at "\n" only: a text may hold U+0085 or U+2028 unescaped.
    for line in f.read_text(encoding="utf-8").rstrip("\n").split("\n"):
        text = json.loads(line)["text"].encode("utf-8")[:4096]
        (dst / f"seed-{n}").write_bytes(text.decode("utf-8", "ignore").encode("utf-8"))
        n += 1
PY
}

for name in "${targets[@]}"; do
  corpus="$out/corpus/$name"
  findings="$out/findings/$name"
  mkdir -p "$corpus" "$findings"
  [ -n "$(ls -A "$corpus")" ] || seed "$corpus"
  echo "== ${name}_fuzz for $seconds s" >&2
  "$out/${name}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix="$findings/" "$@" "$corpus"
done
