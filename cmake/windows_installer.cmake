# Makes Rangeguard's setup program for Windows (desktop/windows/rangeguard.nsi) from a Windows tree:
#   cmake -DTREE=<tree> -DSOURCE_DIR=<sources> -DVERSION=<a.b.c.d> -DMAKENSIS=<makensis> -DOUT=<setup.exe>
#         [-DEXTRA_PROGRAMS=<a.exe;b.exe>] -P cmake/windows_installer.cmake
# 1. Stages what the zip ships (the tree's install rules, cmake/RangeguardWindows.cmake, with its
#    programs stripped) in the layout of an installed copy: the programs in bin\, LICENSE.txt and
#    README.md at the top, every other file (the data files, Manual\) in share\rangeguard\, by which
#    the programs know they are installed (foundation/paths.hpp). EXTRA_PROGRAMS are added to bin\ (the
#    install test's stand-ins for programs the tree does not build yet).
# 2. Writes the lists the setup script includes: the files to install, the same files and then their
#    folders (the deepest first) to remove, and HAVE_<program> for each program in bin\.
# 3. Runs makensis.
cmake_minimum_required(VERSION 3.25)
foreach(var TREE SOURCE_DIR VERSION OUT)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "windows_installer.cmake: ${var} is not given")
  endif()
endforeach()
if(NOT MAKENSIS OR NOT EXISTS "${MAKENSIS}")
  message(FATAL_ERROR "makensis (Debian package nsis) is not installed: tools/packages.sh windows")
endif()

get_filename_component(out_dir "${OUT}" DIRECTORY)
set(work "${out_dir}/installer")
set(flat "${work}/flat")
set(stage "${work}/stage")
file(REMOVE_RECURSE "${work}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${TREE}" --prefix "${flat}" --strip
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "windows_installer.cmake: installing ${TREE} into ${flat} failed (${rc})")
endif()

file(GLOB_RECURSE shipped RELATIVE "${flat}" LIST_DIRECTORIES false "${flat}/*")
# What only a portable copy uses stays out: demo.cmd makes the demo beside itself, which Program Files
# is not (the installed copy's users run rgdemo.exe into a folder of theirs).
set(portable_only demo.cmd)
foreach(rel ${shipped})
  if(rel IN_LIST portable_only)
    continue()
  elseif(rel MATCHES "^[^/]+\\.exe$")
    set(dest "bin/${rel}")
  elseif(rel STREQUAL "LICENSE.txt" OR rel STREQUAL "README.md")
    set(dest "${rel}")
  else()
    set(dest "share/rangeguard/${rel}")
  endif()
  get_filename_component(dest_dir "${stage}/${dest}" DIRECTORY)
  file(MAKE_DIRECTORY "${dest_dir}")
  file(RENAME "${flat}/${rel}" "${stage}/${dest}")
endforeach()
foreach(program ${EXTRA_PROGRAMS})
  file(COPY "${program}" DESTINATION "${stage}/bin")
endforeach()
foreach(needed LICENSE.txt README.md share/rangeguard/Manual)
  if(NOT EXISTS "${stage}/${needed}")
    message(FATAL_ERROR "windows_installer.cmake: ${needed} is not among the files the tree installs")
  endif()
endforeach()

# The lists. NSIS reads "$" as the start of a variable: a name's "$" is written "$$".
function(nsis_text out text)
  string(REPLACE "$" "$$" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
file(GLOB_RECURSE files RELATIVE "${stage}" LIST_DIRECTORIES false "${stage}/*")
list(SORT files)
set(install_lines "")
set(uninstall_lines "")
set(folders "")
set(current "")
foreach(rel ${files})
  get_filename_component(dir "${rel}" DIRECTORY)
  string(REPLACE "/" "\\" win_rel "${rel}")
  string(REPLACE "/" "\\" win_dir "${dir}")
  nsis_text(win_rel "${win_rel}")
  nsis_text(win_dir "${win_dir}")
  nsis_text(source "${stage}/${rel}")
  if(NOT dir STREQUAL current OR install_lines STREQUAL "")
    if(dir STREQUAL "")
      string(APPEND install_lines "  SetOutPath \"$INSTDIR\"\n")
    else()
      string(APPEND install_lines "  SetOutPath \"$INSTDIR\\${win_dir}\"\n")
    endif()
    set(current "${dir}")
  endif()
  string(APPEND install_lines "  File \"${source}\"\n")
  string(APPEND uninstall_lines "  Delete \"$INSTDIR\\${win_rel}\"\n")
  # The file's folder and each folder above it, up to $INSTDIR.
  while(NOT dir STREQUAL "")
    list(APPEND folders "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES folders)
# The deepest first: a folder is removed after the folders in it.
list(SORT folders)
list(REVERSE folders)
foreach(dir ${folders})
  string(REPLACE "/" "\\" win_dir "${dir}")
  nsis_text(win_dir "${win_dir}")
  string(APPEND uninstall_lines "  RMDir \"$INSTDIR\\${win_dir}\"\n")
endforeach()
set(defines "")
file(GLOB programs RELATIVE "${stage}/bin" "${stage}/bin/*.exe")
foreach(program ${programs})
  string(REGEX REPLACE "\\.exe$" "" name "${program}")
  string(REPLACE "-" "_" name "${name}")
  string(APPEND defines "!define HAVE_${name}\n")
endforeach()
set(lists "${work}/lists.nsh")
file(WRITE "${lists}"
     "; Made by cmake/windows_installer.cmake from ${stage}\n${defines}"
     "!macro INSTALL_FILES\n${install_lines}!macroend\n"
     "!macro UNINSTALL_FILES\n${uninstall_lines}!macroend\n")

execute_process(
  COMMAND "${MAKENSIS}" -V2 -INPUTCHARSET UTF8 -DVERSION=${VERSION} "-DSTAGE=${stage}" "-DLISTS=${lists}"
          "-DOUTFILE=${OUT}" "${SOURCE_DIR}/desktop/windows/rangeguard.nsi"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "windows_installer.cmake: makensis failed (${rc})")
endif()
list(LENGTH files count)
message(STATUS "Made ${OUT}: ${count} files, programs: ${programs}")
