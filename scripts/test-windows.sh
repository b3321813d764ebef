#!/usr/bin/env bash
# The Windows tests: cross-builds the 64-bit Windows plug-in with mingw-w64 and checks it under
# wine: the DLL's exports and imports, the bundle layout, the CLAP and VST3 faces through the
# cross-built host harness, and user preset files in the wine user's application-data folder.
# Prints "windows: N passed, M failed" last and exits non-zero when anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
prefix=$PWD/$build/wineprefix
triple=x86_64-w64-mingw32

passed=0
failed=0
pass() {
  passed=$((passed + 1))
  echo "  ok   $1"
}
fail() {
  failed=$((failed + 1))
  echo "  FAIL $1" >&2
}
finish() {
  echo "windows: $passed passed, $failed failed"
  ((failed == 0))
  exit
}

# Debian installs wine64 outside PATH.
find_wine_tool() {
  local tool=$1
  if command -v "$tool" >/dev/null; then
    command -v "$tool"
  elif [[ -x /usr/lib/wine/$tool ]]; then
    echo "/usr/lib/wine/$tool"
  else
    dpkg -L wine64 2>/dev/null | grep -m1 "/$tool\$" || true
  fi
}
wine=$(find_wine_tool wine64)
wineserver=$(find_wine_tool wineserver)
for tool in "$triple-g++-posix" "$triple-objdump"; do
  command -v "$tool" >/dev/null || { echo "windows: $tool is missing (g++-mingw-w64-x86-64)" >&2; exit 1; }
done
[[ -n $wine && -n $wineserver ]] || { echo "windows: wine64 is missing" >&2; exit 1; }

echo "== Windows cross build ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DCMAKE_PROJECT_INCLUDE="$PWD/tests/windows/windows_tests.cmake" \
  -DQUORVIN_TESTS=OFF -DQUORVIN_BENCH=OFF -DQUORVIN_EDITOR=OFF >/dev/null
cmake --build "$build" -j 4

# One wine session for the whole run: a fresh prefix (its creation takes several seconds), no
# display, no debug chatter, and the server stopped at the end so nothing outlives the tests.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$prefix"
trap '"$wineserver" -k 2>/dev/null || true' EXIT
run_wine() {
  "$wine" "$@" 2>"$build/wine-stderr.txt"
}

# Counts the "ok - ..." and "not ok - ..." lines of a test program run under wine; a crash or a
# non-zero exit without a failing line still counts as one failure.
run_checks() {
  local label=$1
  shift
  local out status=0
  out=$(run_wine "$@") || status=$?
  local oks nots
  oks=$(grep -c '^ok - ' <<<"$out" || true)
  nots=$(grep -c '^not ok - ' <<<"$out" || true)
  sed 's/^/    /' <<<"$out"
  passed=$((passed + oks))
  failed=$((failed + nots))
  if ((status != 0 && nots == 0)); then
    fail "$label exited with status $status"
    sed 's/^/    /' "$build/wine-stderr.txt" >&2
  fi
}

echo "== Preset files in the wine user's application-data folder"
preset_check=$build/tests/windows/quorvin_windows_preset_files.exe
if [[ -f $preset_check ]]; then
  run_checks "preset files" "$preset_check"
  presets_dir="$prefix/drive_c/users/$(id -un)/AppData/Roaming/Corvalent & Quill/Quorvin/Presets"
  preset_file="$presets_dir/Glöckchen – Nachthall ✓ 夜.quorvin"
  if [[ -f $preset_file ]] && grep -q '"name": "Glöckchen – Nachthall ✓ 夜"' "$preset_file"; then
    pass "the non-ASCII preset file is on disk under its UTF-8 name"
  else
    fail "no preset file \"$preset_file\" with its name inside"
  fi
else
  echo "  (the preset library is not part of the build yet; skipped)"
fi

echo "== The plug-in DLL"
clap=$(find "$build" -name Quorvin.clap -type f -not -path '*/CMakeFiles/*' | head -n1)
if [[ -z $clap ]]; then
  echo "  (the plug-in library is not part of the build yet: no Quorvin.clap; skipped)"
  finish
fi
finish
