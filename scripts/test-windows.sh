#!/usr/bin/env bash
# The Windows tests: cross-builds the 64-bit Windows plug-in with mingw-w64 and checks it under
# wine: the DLL's exports and imports, the bundle layout, the CLAP and VST3 faces through the
# cross-built host harness, user preset files in the wine user's application-data folder, and
# the editor on a virtual X display (its pictures land in build/windows/pictures).
# QUORVIN_LINUX_BUILD names a native build folder to take the Linux editor's picture from
# (default: build/windows/linux-reference, configured here when missing).
# Prints "windows: N passed, M failed" last and exits non-zero when anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh windows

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
  -DQUORVIN_TESTS=OFF -DQUORVIN_BENCH=OFF -DQUORVIN_EDITOR=ON >/dev/null
cmake --build "$build" -j 4

# One wine session for the whole run: a fresh prefix, no display, no debug chatter, and the
# server stopped at the end so nothing outlives the tests.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
"$wineserver" -k 2>/dev/null || true # a server left from an earlier run would keep the old prefix
rm -rf "$prefix"
trap '"$wineserver" -k 2>/dev/null || true' EXIT
# Windows programs end their lines with CR LF; the checks below read plain lines (pipefail keeps
# the program's exit status). A program that hangs is stopped rather than holding up the suite.
run_wine() {
  timeout --kill-after=10 600 "$wine" "$@" 2>"$build/wine-stderr.txt" | tr -d '\r'
}
# The same on a virtual X display of its own, for programs that open windows.
run_wine_on_display() {
  timeout --kill-after=10 600 xvfb-run -a -s "-screen 0 1280x1024x24" "$wine" "$@" \
    2>"$build/wine-stderr.txt" | tr -d '\r'
}

# Counts the "ok - ..." and "not ok - ..." lines of a test program run under wine; a crash or a
# non-zero exit without a failing line still counts as one failure.
run_checks() {
  local label=$1
  shift
  local out status=0
  out=$(${runner:-run_wine} "$@") || status=$?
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

echo "== A fresh wine prefix ($prefix)"
started=$SECONDS
run_wine wineboot --init || { cat "$build/wine-stderr.txt" >&2; fail "wine could not create its prefix"; finish; }
"$wineserver" -w
echo "  created in $((SECONDS - started)) s"
system32=$prefix/drive_c/windows/system32

echo "== Preset files in the wine user's application-data folder"
preset_check=$build/tests/windows/quorvin_windows_preset_files.exe
if [[ -f $preset_check ]]; then
  run_checks "preset files" "$preset_check"
  # Wine names the user's profile folder after $USER, which CI may leave unset.
  preset_file=$(find "$prefix/drive_c/users" -path \
    "*/AppData/Roaming/Corvalent & Quill/Quorvin/Presets/Glöckchen – Nachthall ✓ 夜.quorvin" |
    head -n1)
  if [[ -n $preset_file ]] && grep -q '"name": "Glöckchen – Nachthall ✓ 夜"' "$preset_file"; then
    pass "the non-ASCII preset file is on disk under its UTF-8 name"
  else
    fail "no file \"Glöckchen – Nachthall ✓ 夜.quorvin\" with its name inside in the roaming folder"
  fi
else
  echo "  (the preset library is not part of the build yet; skipped)"
fi

echo "== Kit samples: WAV files under UTF-16 paths, search, resampling"
run_checks "samples" "$build/tests/windows/pellmor_windows_samples_check.exe"

echo "== The plug-in DLL"
native=$build/linux-reference
clap=$(find "$build" -path "$native" -prune -o -name Quorvin.clap -type f -print | head -n1)
if [[ -z $clap ]]; then
  echo "  (the plug-in library is not part of the build yet: no Quorvin.clap; skipped)"
  finish
fi
bundle=$(dirname "$clap")/Quorvin.vst3
bundle_dll=$bundle/Contents/x86_64-win/Quorvin.vst3
if [[ -f $bundle_dll ]] && cmp -s "$clap" "$bundle_dll"; then
  pass "Quorvin.clap and Quorvin.vst3/Contents/x86_64-win/Quorvin.vst3 are one DLL"
else
  fail "the VST3 bundle lacks Contents/x86_64-win/Quorvin.vst3 or it differs from Quorvin.clap"
fi

headers=$("$triple-objdump" -p "$clap")
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" |
  sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | xargs)
if [[ $exports == "ExitDll GetPluginFactory InitDll clap_entry" ]]; then
  pass "the DLL exports exactly clap_entry, GetPluginFactory, InitDll and ExitDll"
else
  fail "the DLL exports: ${exports:-nothing}"
fi

# Every DLL the plug-in imports must come with Windows itself: a mingw runtime DLL
# (libstdc++, libgcc, winpthread) would not be found beside a plug-in in a host's folder.
missing_imports=()
while read -r dll; do
  [[ -n $(find "$system32" -maxdepth 1 -iname "$dll" -print -quit) ]] || missing_imports+=("$dll")
done < <(awk '/DLL Name:/ {print $3}' <<<"$headers")
if ((${#missing_imports[@]} == 0)); then
  pass "the DLL imports only system DLLs"
else
  fail "the DLL imports DLLs Windows does not have: ${missing_imports[*]}"
fi

echo "== The plug-in through CLAP and VST3 (host harness library)"
# Paths relative to the repository: wine maps the working folder to a drive of its own.
plugin_check=$build/tests/windows/quorvin_windows_plugin_check.exe
run_checks "plug-in check" "$plugin_check" "$clap" "$bundle"

echo "== The plug-in through the quorvin_host command"
host=$build/tools/host/quorvin_host.exe
for plugin in "$clap" "$bundle"; do
  out=$(run_wine "$host" "$plugin" render --seconds 1 --block 480 --tempo 96 \
    --set exc_source=Impulse --note 0.1:60:0.9:0.4 --note 0.5:64:0.6:0.3) || true
  peak=$(sed -n 's/^rendered 48000 frames at 48000 Hz, peak \([0-9.e+-]*\)$/\1/p' <<<"$out")
  if [[ -n $peak ]] && awk -v p="$peak" 'BEGIN { exit !(p > 0.001) }'; then
    pass "quorvin_host renders notes through $(basename "$plugin") (peak $peak)"
  else
    fail "quorvin_host render through $(basename "$plugin"): ${out:-no output}"
    sed 's/^/    /' "$build/wine-stderr.txt" >&2
  fi
done

echo "== The editor under wine on a virtual X display"
editor_check=$build/tests/windows/quorvin_windows_editor_check.exe
if [[ -f $editor_check ]]; then
  # The Linux editor's picture of the same (default) state, to compare with pixel for pixel.
  linux_build=${QUORVIN_LINUX_BUILD:-$native}
  pictures=$build/pictures
  mkdir -p "$pictures"
  rm -f "$pictures"/*.png
  if [[ ! -f $linux_build/CMakeCache.txt ]]; then
    cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVIN_WINDOWS_CHECKS=ON \
      -DQUORVIN_TESTS=OFF -DQUORVIN_BENCH=OFF -DQUORVIN_EDITOR=ON -DQUORVIN_SANITIZE=OFF >/dev/null
  fi
  cmake --build "$linux_build" -j 4 --target quorvin_host quorvin_plugin >/dev/null
  reference=()
  if xvfb-run -a -s "-screen 0 1280x1024x24" "$linux_build/tools/host/quorvin_host" \
    "$linux_build/src/plugin/Quorvin.clap" screenshot "$pictures/editor-linux.png" >/dev/null; then
    reference=(--reference "$pictures/editor-linux.png")
  else
    fail "the Linux editor's picture to compare with"
  fi
  probe=$build/tests/windows/EditorProbe
  # Wine's desktop belongs to the server: let the one started without a display end first.
  "$wineserver" -w
  runner=run_wine_on_display run_checks "editor check" "$editor_check" "$clap" "$bundle" \
    "$probe.clap" "$probe.vst3" "$pictures" "${reference[@]}"
else
  fail "the build has no editor check program"
fi

echo "== The Windows editor worked through window messages: PANIC/CLEAR, patterns, presets"
# Clicks go to the editor's window and keys to the window holding the focus, as Windows delivers
# them; the pictures land beside the others. Positions are the editor's layout at its defaults.
if [[ -n ${pictures:-} ]]; then
  flow=(
    --step "shot:$pictures/editor-windows-strip-disarmed.png"
    --step click:791,566 --step wait:500 --step "shot:$pictures/editor-windows-strip-armed.png"
    --step click:100,525 --step wait:500
    --step click:264,566 --step "shot:$pictures/editor-windows-pattern-menu.png"
    --step click:100,525
    --step click:744,42 --step "shot:$pictures/editor-windows-browser.png"
    --step click:760,95
    --step click:744,42 --step click:610,70 --step "type:Night Bloom"
    --step "shot:$pictures/editor-windows-dialog.png" --step click:551,338
    # The same name in lower case names the same file on Windows: the dialog asks first.
    --step click:744,42 --step click:610,70 --step "type:night bloom" --step click:551,338
    --step "shot:$pictures/editor-windows-replace-question.png"
  )
  out=$(run_wine_on_display "$host" "$clap" screenshot "$pictures/editor-windows-saved.png" \
    "${flow[@]}") || true
  saved=$(find "$prefix/drive_c/users" -path \
    "*/AppData/Roaming/Corvalent & Quill/Quorvin/Presets/Night Bloom.quorvin" | head -n1)
  if [[ -n $saved ]] && grep -q '"mix": 0.8,' "$saved"; then
    pass "a factory preset loaded and saved under a typed name through the Windows editor"
  else
    fail "no \"Night Bloom.quorvin\" holding the loaded First Contact: ${out:-no output}"
    sed 's/^/    /' "$build/wine-stderr.txt" >&2
  fi
  lower=$(find "$prefix/drive_c/users" -name "night bloom.quorvin" | head -n1)
  if [[ -n $saved && -z $lower ]] && grep -q '"name": "Night Bloom"' "$saved"; then
    pass "saving the name in lower case asks before it replaces the preset's file"
  else
    fail "a save of \"night bloom\" replaced \"Night Bloom\" without asking"
  fi
fi

# The Windows DLL's process cost under wine beside the Linux build's, on demand: the Linux side
# needs a native build of its own.
if [[ ${QUORVIN_WINDOWS_BENCH:-0} == 1 ]]; then
  echo "== Process cost, Windows DLL under wine"
  run_wine "$plugin_check" "$clap" "$bundle" --bench 30 | sed 's/^/    /' ||
    fail "the process-cost run under wine"
  echo "== Process cost, Linux build ($native)"
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORVIN_WINDOWS_CHECKS=ON -DQUORVIN_TESTS=OFF -DQUORVIN_BENCH=OFF -DQUORVIN_EDITOR=ON \
    -DQUORVIN_SANITIZE=OFF >/dev/null
  cmake --build "$native" -j 4 >/dev/null
  native_clap=$(find "$native" -name Quorvin.clap -type f | head -n1)
  "$native/tests/windows/quorvin_windows_plugin_check" "$native_clap" \
    "$(dirname "$native_clap")/Quorvin.vst3" --bench 30 | sed 's/^/    /' ||
    fail "the process-cost run on Linux"
fi

finish
