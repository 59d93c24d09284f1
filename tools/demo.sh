#!/usr/bin/env bash
# Builds the module, then runs the demo: chunks a real Markdown file and shows the chunks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
python=$("$root/tools/build.sh" | tail -n 1)
build="${VELMIC_BUILD_DIR:-$root/build}"
PYTHONPATH="$build/python" exec "$python" "$root/demo.py" "$@"
