#!/usr/bin/env bash
# Installs the Debian packages Rangeguard needs to build and test, then builds it into build/.
set -euo pipefail
cd "$(dirname "$0")"

# Each package is here for what uses it; nothing else is installed.
packages=(
  # The build: the compiler, CMake and its Makefile generator; pkg-config, which CMake's FindFontconfig
  # asks first; ccache, which the build and the ThreadSanitizer tree use when it is there.
  g++ cmake make pkg-config ccache
  # GoogleTest and gmock, which every test program links (tests/CMakeLists.txt); Google Benchmark (bench/).
  libgtest-dev libgmock-dev libbenchmark-dev
  # The window (FLTK, X11, OpenGL and GLU), its texts (FreeType, fontconfig) and images (stb).
  libfltk1.3-dev libx11-dev libfreetype-dev libfontconfig-dev libgl1-mesa-dev libglu1-mesa-dev libstb-dev
  # Downloads: the libcurl library, opened at the first download, and its header (libcurl4-openssl-dev,
  # a build dependency only: the program is compiled against it, never linked with it); xdg-open for
  # what the program starts without waiting (the manual); python3 for test.sh's count of skipped tests,
  # the downloads' loopback server and the tests that read the outputs.
  libcurl4 libcurl4-openssl-dev xdg-utils python3
  # Outside readers the tests check against: GeographicLib (UTM, tests/foundation/utm_test.cpp), gpsbabel
  # (the IGC files written, tests/records/write_igc_test.cpp; bench/igc_read.cpp), gdal-bin (ogr2ogr reads
  # the GeoJSON, tests/app; gdal_translate makes a grid, tests/terrain/gdal_grid_test.cpp) and
  # python3-pandas (the report read as the README shows, tests/app).
  libgeographiclib-dev gpsbabel gdal-bin python3-pandas
  # The window and dialog tests: a virtual X server (xvfb-run needs xauth), Mesa's software OpenGL, keys
  # and clicks (xdotool), and the fonts the window looks for (Liberation Sans, then DejaVu Sans).
  xvfb xauth libgl1-mesa-dri xdotool fonts-liberation fonts-dejavu-core
  # tools/lint.sh (clang-tidy); fuzz/run.sh (clang and its libFuzzer runtime).
  clang clang-tidy libclang-rt-14-dev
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
