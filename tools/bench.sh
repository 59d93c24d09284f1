#!/usr/bin/env bash
# Builds everything, then runs every benchmark; each prints its own figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
python=$("$root/tools/build.sh" | tail -n 1)
build="${VELMIC_BUILD_DIR:-$root/build}"
for bench in markdown_parser_bench pre_tokenizer_bench tokenizer_bench punishment_bench; do
  echo "== $bench"
  "$build/bench/$bench"
done
echo "== get_chunks_bench.py"
PYTHONPATH="$build/python" "$python" "$root/bench/get_chunks_bench.py"
