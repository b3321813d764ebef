#!/usr/bin/env bash
# Main job: install what is missing, build in Release, install the plug-in into ~/.clap and
# ~/.vst3, then play a short note sequence through the installed plug-in with the project's
# host harness and write it to out/demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVIN_TESTS=OFF -DQUORVIN_BENCH=OFF -DQUORVIN_EDITOR=ON -DQUORVIN_SANITIZE=OFF
cmake --build build/release
cmake --install build/release

mkdir -p out
build/release/tools/host/quorvin_host "$HOME/.clap/Quorvin.clap" render \
  --rate 48000 --seconds 8 \
  --set "exc_source=Oscillator" --set "exc_level=100 %" --set "exc_osc_decay=400 ms" \
  --set "exc_pitch_track=On" --set "mix=100 %" --set "output=6 dB" \
  --set "node_count=6" --set "global_fb=110 %" --set "stereo_spread=80 %" \
  --set "delay_ms_1=113 ms" --set "delay_ms_2=179 ms" --set "delay_ms_3=231 ms" \
  --set "delay_ms_4=317 ms" --set "delay_ms_5=413 ms" --set "delay_ms_6=539 ms" \
  --set "mod_depth=30 %" --set "mod_target=Filter Cutoffs" --set "mod_rate=0.3" \
  --note 0:48:1:0.3 --note 1:55:1:0.3 --note 2:60:1:0.3 --note 3:67:1:0.3 \
  --out out/demo.wav
echo "Installed $HOME/.clap/Quorvin.clap and $HOME/.vst3/Quorvin.vst3; rendered out/demo.wav"
