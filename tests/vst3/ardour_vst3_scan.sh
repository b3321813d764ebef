#!/usr/bin/env bash
# Runs Debian's Ardour VST3 scanner on a bundle and checks what it reports:
#   ardour_vst3_scan.sh <bundle.vst3> <class name> <vendor>
# The scanner must find the class with two audio inputs, two audio outputs and one MIDI input.
set -euo pipefail
bundle=$1
name=$2
vendor=$3

scanner=$(dpkg -L ardour 2>/dev/null | grep '/ardour-vst3-scanner$' | head -n 1 || true)
if [[ -z "$scanner" ]]; then
  if [[ $(id -u) -eq 0 ]]; then
    apt-get install -y ardour >/dev/null
    scanner=$(dpkg -L ardour | grep '/ardour-vst3-scanner$' | head -n 1)
  else
    echo "ardour-vst3-scanner is not installed" >&2
    exit 1
  fi
fi
libdir=$(dirname "$scanner")

# The scanner writes its cache beside the bundle's user folder; keep it out of the real home.
export HOME=$(mktemp -d)
trap 'rm -rf "$HOME"' EXIT
output=$(LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  timeout 60 "$scanner" -f -v "$bundle" 2>&1) || {
  echo "$output"
  echo "scanner failed on $bundle" >&2
  exit 1
}
echo "$output"

# In verbose mode the scanner prints the cache record it writes: one <VST3Info> per class.
xml_text() { sed -e 's/&/\&amp;/g' -e 's/"/\&quot;/g' <<<"$1"; }
# Ardour 7.3 prints the record's texts without escaping them; accept either form.
info=$(grep -F "<VST3Info " <<<"$output" |
  grep -F -e "name=\"$name\"" -e "name=\"$(xml_text "$name")\"" || true)
if [[ -z "$info" ]]; then
  echo "the scanner reported no class named $name" >&2
  exit 1
fi

fail=0
expect() {
  if ! grep -Fq -e "$1" -e "${2:-$1}" <<<"$info"; then
    echo "missing in the scanner's report: $1" >&2
    fail=1
  fi
}
expect "vendor=\"$vendor\"" "vendor=\"$(xml_text "$vendor")\""
expect 'n_inputs="2"'
expect 'n_outputs="2"'
expect 'n_midi_inputs="1"'
exit $fail
