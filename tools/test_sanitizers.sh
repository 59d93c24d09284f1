#!/usr/bin/env bash
# Builds the C++ suite with clang++, AddressSanitizer and UndefinedBehaviorSanitizer (no Python
# module) into build-sanitizers/ and runs it; any report fails the run. The normal build uses g++,
# so this one also keeps the tree compiling with clang.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh" >/dev/null
build="$root/build-sanitizers"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMIC_SANITIZE=address,undefined -DVELMIC_PYTHON_MODULE=OFF -DVELMIC_BENCHMARKS=OFF >&2
cmake --build "$build" -j "$(nproc)" --target velmic_tests >&2
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$build/velmic_tests" --gtest_brief=1
