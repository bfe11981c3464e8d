# The Windows tree (cross-built with cmake/mingw-w64-x86_64.cmake): after the library folders, the
# test programs built for Windows and run under Wine.
#
# Every program runs through cmake/wine_run.sh, with the tree's own Wine prefix (wine-prefix/ in the
# build folder, made by the first program that runs, unattended).
set(RG_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
set(RG_WINE_RUN ${PROJECT_SOURCE_DIR}/cmake/wine_run.sh ${RG_WINE_PREFIX})
set(CMAKE_CROSSCOMPILING_EMULATOR ${RG_WINE_RUN})
# The programs of the map window's tests, with windows on an X display: a prefix of their own.
set(RG_WINE_WINDOW_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix-window)

# The test programs that do not build for Windows yet, each with its reason, are named in
# tools/windows_pending.txt (lines "test_<folder>  reason"); tools/windows_ci.sh reads the same file.
# A line "test_<folder>:<file>.cpp  reason" leaves one source of a folder's tests out of its program.
file(STRINGS ${PROJECT_SOURCE_DIR}/tools/windows_pending.txt rg_pending_lines REGEX "^test_[a-z_]+[ \t]")
set(RG_WINDOWS_PENDING_TESTS)
foreach(line ${rg_pending_lines})
  string(REGEX MATCH "^test_[a-z_]+" name "${line}")
  list(APPEND RG_WINDOWS_PENDING_TESTS ${name})
endforeach()
file(STRINGS ${PROJECT_SOURCE_DIR}/tools/windows_pending.txt rg_pending_lines REGEX "^test_[a-z_]+:[^ \t]+\\.cpp[ \t]")
set(RG_WINDOWS_PENDING_TEST_FILES)
foreach(line ${rg_pending_lines})
  string(REGEX MATCH "^test_([a-z_]+):([^ \t]+)" name "${line}")
  list(APPEND RG_WINDOWS_PENDING_TEST_FILES ${PROJECT_SOURCE_DIR}/tests/${CMAKE_MATCH_1}/${CMAKE_MATCH_2})
endforeach()
# A line "test_<folder>:<Suite>.<Test>  reason" leaves one test of a program out of its list under Wine
# (a fault of the Windows build that another change mends, or a long one), "<Suite>.*" a whole suite:
# rg_windows_pending_names_<folder>.
file(STRINGS ${PROJECT_SOURCE_DIR}/tools/windows_pending.txt rg_pending_lines
     REGEX "^test_[a-z_]+:[A-Za-z0-9_/]+\\.[A-Za-z0-9_/*]+[ \t]")
# (The matches are kept before the test: if(MATCHES) sets CMAKE_MATCH_<n> again.)
foreach(line ${rg_pending_lines})
  string(REGEX MATCH "^test_([a-z_]+):([^ \t]+)" name "${line}")
  set(rg_pending_folder ${CMAKE_MATCH_1})
  set(rg_pending_name ${CMAKE_MATCH_2})
  if(name AND NOT rg_pending_name MATCHES "\\.cpp$")
    list(APPEND rg_windows_pending_names_${rg_pending_folder} ${rg_pending_name})
  endif()
endforeach()

if(RANGEGUARD_TESTS)
  enable_testing()
  # GoogleTest and gmock built for Windows from Debian's sources (package googletest), as static
  # libraries inside this tree; GTest:: names as find_package(GTest) gives them on Linux.
  set(RG_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for Windows")
  if(NOT EXISTS ${RG_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are not in ${RG_GOOGLETEST_SOURCE}: install the Debian package "
                        "googletest (tools/packages.sh windows)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${RG_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(lib gtest gtest_main gmock gmock_main)
    set_property(TARGET ${lib} PROPERTY COMPILE_OPTIONS "")
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
  include(GoogleTest)

  # The test support (tests/support, tests/fixtures) and the generators of the simulator's files it
  # writes fixtures with. Driving X11 (x_server, xdo) is left out: Windows has no X display; the
  # window programs (window_program: rangeguard.exe and rgmapwin.exe driven by their event scripts)
  # come in with the application. The support that runs or links the application (the program folder, the demo's stage and
  # terrain, open_flight) comes in once the application builds for Windows.
  if(NOT TARGET rg_generators)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tools/generators ${PROJECT_BINARY_DIR}/tools/generators)
  endif()
  file(GLOB rg_support_srcs CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/support/*.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/*.cpp)
  list(FILTER rg_support_srcs EXCLUDE REGEX "/(x_server|xdo)\\.cpp$")
  set(rg_support_libs rg_check rg_reach rg_airspace rg_terrain rg_tasks rg_records rg_settings rg_foundation
      rg_generators)
  if(TARGET rg_app AND TARGET rg_demo)
    list(APPEND rg_support_libs rg_app rg_demo)
  else()
    list(FILTER rg_support_srcs EXCLUDE REGEX "/(open_flight|program_folder|demo_stage|demo_terrain|check_flights|window_program)\\.cpp$")
  endif()
  add_library(rg_test_support STATIC ${rg_support_srcs})
  # ws2_32: the loopback web server (foundation/platform/loopback.hpp).
  target_link_libraries(rg_test_support PUBLIC ${rg_support_libs} ws2_32 GTest::gtest)
  target_include_directories(rg_test_support PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # The test programs run under Wine on the build machine, whose root is Wine's drive Z: the folders of
  # the sources and of the tree are named on it (Z:/work/...), so that they stay the same folders for a
  # test that works on drive C: (in its temporary folder), where "/work/..." would name C:\work\....
  target_compile_definitions(rg_test_support PUBLIC
    RG_DATA_DIR="Z:${PROJECT_SOURCE_DIR}/tests/data"
    RG_SOURCE_DIR="Z:${PROJECT_SOURCE_DIR}"
    RG_BINARY_DIR="Z:${PROJECT_BINARY_DIR}"
    RG_CMAKE_COMMAND="${CMAKE_COMMAND}")

  # One test program per folder, as on Linux (tests/CMakeLists.txt), with the libraries its tests
  # call; those named in tools/windows_pending.txt are left out, and of the others the sources named
  # there ("test_<folder>:<file>"). A folder taken off that list names its libraries here
  # (rg_windows_test_libs_<folder>), or the configure stops.
  set(rg_windows_test_libs_shared rg_shared)
  foreach(folder records airspace tasks terrain reach check settings foundation tools)
    set(rg_windows_test_libs_${folder} rg_test_support)
  endforeach()
  if(TARGET rg_app AND TARGET rg_demo)
    set(rg_windows_test_libs_mapwindow rg_test_support rg_mapwindow)
  endif()
  set(rg_windows_test_libs_setup_programs rg_test_support rg_setup_programs)
  set(rg_windows_tests)
  foreach(folder shared foundation records tasks terrain airspace reach check settings app mapwindow tools setup_programs fuzz)
    set(exe test_${folder})
    if(exe IN_LIST RG_WINDOWS_PENDING_TESTS)
      continue()
    endif()
    if(NOT DEFINED rg_windows_test_libs_${folder})
      message(FATAL_ERROR "${exe} is neither built for Windows nor named in tools/windows_pending.txt")
    endif()
    file(GLOB test_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
    if(RG_WINDOWS_PENDING_TEST_FILES)
      list(REMOVE_ITEM test_srcs ${RG_WINDOWS_PENDING_TEST_FILES})
    endif()
    add_executable(${exe} ${test_srcs})
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${exe} PRIVATE ${rg_windows_test_libs_${folder}} GTest::gmock GTest::gtest_main)
    # The programs its tests start (rangeguard_exe(), rgprobe_path()) are brought up to date with it, as
    # on Linux.
    foreach(program rangeguard rgprobe rgmapwin)
      if(TARGET ${program})
        add_dependencies(${exe} ${program})
      endif()
    endforeach()
    # The map window's tests and the setup programs' open windows: they run on the run's X display, in a
    # Wine prefix of their own (cmake/wine_window_run.sh).
    if(folder MATCHES "^(mapwindow|setup_programs)$")
      set_property(TARGET ${exe} PROPERTY CROSSCOMPILING_EMULATOR
                   ${PROJECT_SOURCE_DIR}/cmake/wine_window_run.sh ${RG_WINE_WINDOW_PREFIX})
    endif()
    set(workdir ${PROJECT_BINARY_DIR}/tests/work/${folder})
    file(MAKE_DIRECTORY ${workdir})
    # The tests are listed when ctest starts (under Wine too), not at build time: the build needs no
    # Wine. Each is labelled with its program (ctest -L test_terrain).
    set(filter)
    if(rg_windows_pending_names_${folder})
      list(JOIN rg_windows_pending_names_${folder} ":" names)
      set(filter TEST_FILTER "-${names}")
    endif()
    gtest_discover_tests(${exe}
      ${filter}
      WORKING_DIRECTORY ${workdir}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      PROPERTIES TIMEOUT 300 ENVIRONMENT "RANGEGUARD_DIALOGS=none" LABELS ${exe})
    list(APPEND rg_windows_tests ${exe})
  endforeach()
  # The comparison of the demo's outputs on Linux and under Wine holds them equal but for paths and
  # line ends only (a host program: it runs without Wine).
  find_program(RG_PYTHON3 python3 REQUIRED)
  add_test(NAME windows.DemoCompareNormalisesPathsAndLineEndsOnly
           COMMAND ${RG_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/windows_demo_compare.py --self-test)
  # All of them at once: cmake --build build-windows --target windows_tests
  add_custom_target(windows_tests DEPENDS ${rg_windows_tests})
endif()

# The zip for Windows users (cpack -G ZIP in the tree): one folder, Rangeguard-<version>-win64, to
# unpack anywhere; the programs lie in it with their data files beside them (a portable copy: the
# programs look beside themselves first, foundation/paths.hpp, and keep their settings there), the
# manual in Manual/, the licence, the README, and the demo (demo.cmd: rgdemo.exe makes the demo's
# landscape and flights, rangeguard.exe checks them in one batch run).
# Packing builds the programs (windows_programs), not the test programs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(rg_windows_programs)
foreach(program rangeguard rgprobe rangeguard-setup rangeguard-map-setup rgdemo)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .)
    list(APPEND rg_windows_programs ${program})
  endif()
endforeach()
add_custom_target(windows_programs DEPENDS ${rg_windows_programs})
install(FILES ${PROJECT_SOURCE_DIR}/app/Rangeguard_default.ini ${PROJECT_SOURCE_DIR}/app/AltCol.txt DESTINATION .)
file(GLOB rg_manual_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/manual/*.html ${PROJECT_SOURCE_DIR}/manual/*.png)
install(FILES ${rg_manual_files} DESTINATION Manual)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/tools/windows_demo.cmd DESTINATION . RENAME demo.cmd)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Rangeguard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Rangeguard-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES TRUE)
include(CPack)

# The setup program for Windows (makensis): cmake/RangeguardInstaller.cmake.
include(${PROJECT_SOURCE_DIR}/cmake/RangeguardInstaller.cmake)
