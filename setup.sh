#!/usr/bin/env bash
# Installs the Debian packages Rangeguard needs to build and test, then builds it into build/.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  g++ cmake make pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libfltk1.3-dev libx11-dev libfreetype-dev libfontconfig-dev libgl1-mesa-dev libglu1-mesa-dev libstb-dev
  libcurl4 xdg-utils python3
  libgeographiclib-dev gpsbabel gdal-bin python3-pandas
  xvfb xauth libgl1-mesa-dri xdotool fonts-liberation fonts-dejavu-core
  clang clang-tidy libclang-rt-14-dev libomp-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
