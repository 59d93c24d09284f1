#!/usr/bin/env bash
# Builds everything, then runs the C++ suite (ctest) and the Python suite (pytest).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
python=$("$root/tools/build.sh" | tail -n 1)
build="${VELMIC_BUILD_DIR:-$root/build}"
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=1
PYTHONPATH="$build/python" "$python" -m pytest -q "$root/tests/python" || status=1
exit $status
