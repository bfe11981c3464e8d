#!/usr/bin/env bash
# Installs the Debian packages of one or more groups, those not installed yet (apt-get, as root or
# through sudo): `programs` what the programs need to build and run (setup.sh), `tests` what the tests
# add (test.sh), `ci` the checking tools CI adds (clang-tidy, the fuzzers' clang, lintian), `windows` what
# the build for Windows and its tests under Wine need. Each package is here for what uses it; nothing else
# is installed.
set -euo pipefail

programs=(
  # The build: the compiler, CMake and its Makefile generator; pkg-config, which CMake's FindFontconfig
  # asks first; ccache, which the build and the ThreadSanitizer tree use when it is there.
  g++ cmake make pkg-config ccache
  # The window (FLTK, X11, OpenGL and GLU), its texts (FreeType, fontconfig) and images (stb); Mesa's
  # OpenGL drivers (software rendering where there is no other), and the fonts the window looks for
  # (Liberation Sans, then DejaVu Sans).
  libfltk1.3-dev libx11-dev libfreetype-dev libfontconfig-dev libgl1-mesa-dev libglu1-mesa-dev libstb-dev
  libgl1-mesa-dri fonts-liberation fonts-dejavu-core
  # Downloads: the libcurl library, opened at the first download, and its header (libcurl4-openssl-dev,
  # a build dependency only: the program is compiled against it, never linked with it); xdg-open for
  # what the program starts without waiting (the manual).
  libcurl4 libcurl4-openssl-dev xdg-utils
)
tests=(
  # GoogleTest and gmock, which every test program links (tests/CMakeLists.txt); Google Benchmark (bench/).
  libgtest-dev libgmock-dev libbenchmark-dev
  # python3 for test.sh's count of skipped tests, the downloads' loopback server and the tests that
  # read the outputs.
  python3
  # Outside readers the tests check against: GeographicLib (UTM, tests/foundation/utm_test.cpp), gpsbabel
  # (the IGC files written, tests/records/write_igc_test.cpp; bench/igc_read.cpp), gdal-bin (ogr2ogr reads
  # the GeoJSON, tests/app; gdal_translate and gdalbuildvrt make grids, tests/terrain/gdal_grid_test.cpp),
  # python3-pandas (the report read as the README shows, tests/app), Chromium and Leaflet (the GeoJSON
  # drawn on a map page, tests/install/geojson_map_test.sh); desktop-file-validate, update-mime-database,
  # man and col (the installed copy's entries, file types and manual pages, tests/install/install_test.sh).
  libgeographiclib-dev gpsbabel gdal-bin python3-pandas chromium libjs-leaflet
  desktop-file-utils shared-mime-info man-db bsdextrautils
  # The Debian package that the install test makes (cpack -G DEB): dpkg-shlibdeps names the libraries
  # the programs link.
  dpkg-dev
  # The window and dialog tests: a virtual X server (xvfb-run needs xauth), keys and clicks (xdotool).
  xvfb xauth xdotool
)
ci=(
  # tools/lint.sh (clang-tidy); fuzz/run.sh (clang and its libFuzzer runtime); tools/state_census.py
  # (clang-query).
  clang clang-tidy libclang-rt-14-dev clang-tools
  # tools/lintian_check.sh: the Debian package as Debian checks it, and its manual pages.
  lintian mandoc
)
windows=(
  # The cross-compiler for 64-bit Windows (MinGW-w64's g++ with POSIX threads, for std::thread), and
  # Wine, which runs the programs and tests built for Windows (wine64; wine brings its loader).
  g++-mingw-w64-x86-64-posix wine64 wine
  # GoogleTest's sources (/usr/src/googletest), which the Windows tree builds for its tests.
  googletest
  # stb's headers (text, image reading and writing), compiled into the window's library for Windows
  # (stb is header-only there).
  libstb-dev
  # The installer for Windows (makensis: cmake/RangeguardInstaller.cmake, tools/windows_install_test.sh).
  nsis
  # The fonts the splash images of the Windows tree are drawn with (rgsplash.exe reads them under Wine),
  # and the map window's texts under Wine (tools/windows_window_check.sh).
  fonts-liberation
  # The virtual X display the map window opens on under Wine (tools/windows_window_check.sh; xvfb-run
  # needs xauth).
  xvfb xauth
)

wanted=()
for group in "$@"; do
  case "$group" in
    programs) wanted+=("${programs[@]}") ;;
    tests) wanted+=("${tests[@]}") ;;
    ci) wanted+=("${ci[@]}") ;;
    windows) wanted+=("${windows[@]}") ;;
    *) echo "packages.sh: unknown group '$group' (programs, tests, ci, windows)" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
