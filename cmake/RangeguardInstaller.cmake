# Rangeguard's setup program for Windows: `cmake --build build-windows --target windows_installer` makes
# build-windows/RangeguardSetup-<version>.exe with Debian's makensis (package nsis, tools/packages.sh
# windows) from desktop/windows/rangeguard.nsi and what the zip ships (cmake/windows_installer.cmake).
# tools/windows_install_test.sh installs it into a fresh Wine prefix, runs the demo from it and
# uninstalls it.
find_program(RG_MAKENSIS makensis)
set(RG_WINDOWS_INSTALLER ${PROJECT_BINARY_DIR}/RangeguardSetup-${PROJECT_VERSION}.exe)
add_custom_target(windows_installer
  COMMAND ${CMAKE_COMMAND} -DTREE=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DVERSION=${PROJECT_VERSION} -DMAKENSIS=${RG_MAKENSIS} -DOUT=${RG_WINDOWS_INSTALLER}
          -P ${PROJECT_SOURCE_DIR}/cmake/windows_installer.cmake
  COMMENT "Making RangeguardSetup-${PROJECT_VERSION}.exe"
  VERBATIM)
add_dependencies(windows_installer windows_programs)
