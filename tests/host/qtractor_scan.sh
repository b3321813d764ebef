#!/usr/bin/env bash
# Loads a .clap in qtractor's plug-in scanner and checks its listing: the plug-in's name,
# 2 audio inputs and 2 outputs, one note input.
#   qtractor_scan.sh <path of .clap> <expected name>
set -euo pipefail
clap_file=$1
expected_name=$2

find_scanner() {
  dpkg -L qtractor 2>/dev/null | grep '/qtractor_plugin_scan$' | head -n 1
}
scanner=$(find_scanner || true)
if [[ -z "$scanner" ]]; then
  if [[ $(id -u) -eq 0 ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends qtractor >/dev/null
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends qtractor >/dev/null
  fi
  scanner=$(find_scanner)
fi

output=$(echo "CLAP:${clap_file}" | QT_QPA_PLATFORM=offscreen timeout 60 "$scanner" 2>&1)
echo "$output"
# One line per plug-in: CLAP|name|audio ins:outs|midi ins:outs|params ins:outs|flags|path|...
line=$(grep -F "CLAP|${expected_name}|" <<<"$output" | head -n 1 || true)
if [[ -z "$line" ]]; then
  echo "no CLAP listing named \"${expected_name}\"" >&2
  exit 1
fi
IFS='|' read -r _ name audio notes _rest <<<"$line"
[[ "$name" == "$expected_name" ]] || { echo "name: $name" >&2; exit 1; }
[[ "$audio" == "2:2" ]] || { echo "audio ports: $audio, expected 2:2" >&2; exit 1; }
[[ "$notes" == "1:0" ]] || { echo "note ports: $notes, expected 1:0" >&2; exit 1; }
echo "ok: $name with audio $audio and notes $notes"
