#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: install-deps.sh [build|windows|test]
#   windows: the build's packages, mingw, wine and Xvfb, and Dear ImGui's Debian source for the
#            Windows build, fetched into build/deps
#   test:    all of that and the third-party hosts
set -euo pipefail
cd "$(dirname "$0")/.."

build_packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev locales
  libimgui-dev fonts-dejavu-core
  libx11-dev libgl-dev libglx-dev
)
windows_packages=(
  xvfb xauth libgl1-mesa-dri
  g++-mingw-w64-x86-64 wine64 wine
  dpkg-dev libstb-dev
)
host_packages=(qtractor ardour)

mode=${1:-build}
packages=("${build_packages[@]}")
if [[ $mode == windows || $mode == test ]]; then
  packages+=("${windows_packages[@]}")
fi
if [[ $mode == test ]]; then
  packages+=("${host_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian ships Dear ImGui as a Linux library only: the Windows build compiles the same release
# from Debian's own source package, fetched through apt into the build tree.
if [[ $mode == windows || $mode == test ]] && ! compgen -G "build/deps/imgui-*/imgui.cpp" >/dev/null; then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  if [[ -z $(apt-cache showsrc imgui 2>/dev/null) ]]; then
    # A source entry for every binary archive the machine already uses.
    sources=/etc/apt/sources.list.d/quorvin-deb-src
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /(^|\n)Types:[^\n]*deb([ \n]|$)/ && !/deb-src/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
        /etc/apt/sources.list.d/debian.sources | $sudo tee "$sources.sources" >/dev/null
    else
      sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list | $sudo tee "$sources.list" >/dev/null
    fi
    $sudo apt-get update -qq
  fi
  mkdir -p build/deps
  (cd build/deps && apt-get source -qq imgui >/dev/null)
fi
