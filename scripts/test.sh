#!/usr/bin/env bash
# The whole test suite: a Release build and an AddressSanitizer/UBSan build, each through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
jobs=$(nproc)

# Every option is named: the main job configures the same folder without tests or benchmarks,
# and CMake's cache would otherwise keep its choice.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUORVIN_TESTS=ON -DQUORVIN_BENCH=ON -DQUORVIN_EDITOR=ON -DQUORVIN_SANITIZE=OFF
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure --no-tests=error -j "$jobs"

# Tests labelled "external" load the plug-in into programs we did not build;
# a sanitized library cannot be loaded there, so the sanitizer run skips them.
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVIN_SANITIZE=ON -DQUORVIN_TESTS=ON -DQUORVIN_BENCH=OFF -DQUORVIN_EDITOR=ON
cmake --build build/sanitize -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure --no-tests=error -j "$jobs" -LE external

if [[ -x scripts/test-windows.sh ]]; then
  QUORVIN_LINUX_BUILD=build/release scripts/test-windows.sh # its Linux editor picture from there
fi
