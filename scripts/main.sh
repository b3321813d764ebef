#!/usr/bin/env bash
# Main job: install what is missing, build in Release, install the plug-in, render a demo.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVIN_TESTS=OFF -DQUORVIN_BENCH=OFF
cmake --build build/release
cmake --install build/release

mkdir -p out
build/release/tools/render/quorvin_render out/demo.wav
echo "Rendered out/demo.wav"
