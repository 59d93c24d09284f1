#!/usr/bin/env bash
# Sets the machine up (tools/setup.sh), configures and builds everything into build/.
# Prints the CPython 3.14 interpreter's path on its last line of standard output.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
python=$("$root/tools/setup.sh" | tail -n 1)
build="${VELMIC_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DVELMIC_PYTHON="$python" >&2
cmake --build "$build" -j "$(nproc)" >&2
echo "$python"
