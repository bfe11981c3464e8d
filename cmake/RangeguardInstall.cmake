# What `cmake --install` puts beside the programs (bin/) and their data (share/rangeguard/, installed by
# the folders that make them), and the Debian package CPack makes of the same tree.

# The folders an install puts files in. Before any file is installed, those of them (and of their parent
# folders under the prefix) that do not exist yet are listed, the deepest first, in install_folders.txt
# of the build folder, beside CMake's list of the files (install_manifest.txt): removing those files,
# then those folders, leaves the prefix as it was (README, "Removing an installed copy").
set(rg_install_folders bin share/rangeguard/Manual share/applications share/mime/packages
    share/icons/hicolor/scalable/apps share/icons/hicolor/48x48/apps share/man/man1
    share/bash-completion/completions share/doc/rangeguard)
set(rg_folder_chain)
foreach(folder ${rg_install_folders})
  set(path "")
  string(REPLACE "/" ";" parts ${folder})
  foreach(part ${parts})
    string(APPEND path "${part}")
    list(APPEND rg_folder_chain "${path}")
    string(APPEND path "/")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES rg_folder_chain)
install(CODE "
  set(made \"\")
  foreach(folder ${rg_folder_chain})
    if(NOT EXISTS \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${folder}\")
      list(PREPEND made \"\${CMAKE_INSTALL_PREFIX}/\${folder}\")
    endif()
  endforeach()
  list(JOIN made \"\\n\" text)
  if(made)
    string(APPEND text \"\\n\")
  endif()
  file(WRITE \"${PROJECT_BINARY_DIR}/install_folders.txt\" \"\${text}\")
")

# A manual page (share/man/man1/, compressed) and a bash completion (share/bash-completion/completions/)
# for each program, made at build time from desktop/man/NAME.roff and what the program prints for --help
# (its OPTIONS; desktop/make_manpage.sh). The pages are dated by the package's changelog.
set(rg_man_dir ${PROJECT_BINARY_DIR}/man)
# The summary follows the name on the page's NAME line: with it, under 80 characters.
function(rg_manual_page target name summary)
  set(page ${rg_man_dir}/${name}.1)
  set(completion ${rg_man_dir}/completion/${name})
  add_custom_command(
    OUTPUT ${page} ${page}.gz ${completion}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${rg_man_dir}/completion
    # A sanitizer build's program may keep memory at exit: its help is what counts here.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            bash ${PROJECT_SOURCE_DIR}/desktop/make_manpage.sh $<TARGET_FILE:${target}> ${name} ${summary} ${page}
            ${completion} ${ARGN}
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/desktop/make_manpage.sh ${PROJECT_SOURCE_DIR}/desktop/man/${name}.roff
            ${PROJECT_SOURCE_DIR}/desktop/debian/changelog.in
    COMMENT "Making the manual page and the bash completion of ${name} from its --help"
    VERBATIM)
  add_custom_target(${name}_manual_page ALL DEPENDS ${page} ${page}.gz ${completion})
  install(FILES ${page}.gz DESTINATION share/man/man1)
  install(FILES ${completion} DESTINATION share/bash-completion/completions)
endfunction()
rg_manual_page(rangeguard rangeguard "check that a glider flight stayed in reach of a landable field" --help)
rg_manual_page(rangeguard-setup rangeguard-setup "edit the settings of rangeguard" --help -EN)
rg_manual_page(rangeguard-map-setup rangeguard-map-setup "choose the area of a terrain download for rangeguard" --help -EN)
rg_manual_page(rgprobe rgprobe "call one routine of rangeguard and print what it made" --help)

# Desktop entries for the map window and the two setup programs, the icon (scalable, and the window's
# own 48-pixel drawing), and the flight file types (IGC, Condor .ftr), so that a file manager opens a
# flight in the window.
install(FILES ${PROJECT_SOURCE_DIR}/desktop/rangeguard.desktop ${PROJECT_SOURCE_DIR}/desktop/rangeguard-setup.desktop
              ${PROJECT_SOURCE_DIR}/desktop/rangeguard-map-setup.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/rangeguard-mime.xml DESTINATION share/mime/packages RENAME rangeguard.xml)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/rangeguard.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_BINARY_DIR}/app/Rangeguard_icon.png DESTINATION share/icons/hicolor/48x48/apps
        RENAME rangeguard.png)

# The licence in Debian's machine-readable form, and the changelog (compressed), where a Debian system
# looks for a package's. The maintainer named in the package and its changelog: set
# RANGEGUARD_MAINTAINER to the packager's own name and address.
set(RANGEGUARD_MAINTAINER "Rangeguard developers <rangeguard@example.org>" CACHE STRING
    "The Debian package's maintainer: a name and an address")
install(FILES ${PROJECT_SOURCE_DIR}/desktop/debian/copyright DESTINATION share/doc/rangeguard)
configure_file(${PROJECT_SOURCE_DIR}/desktop/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9nfk ${PROJECT_BINARY_DIR}/debian/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(rangeguard_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION share/doc/rangeguard)

# The Debian package: `cpack -G DEB` in the build folder makes rangeguard_<version>_<arch>.deb, installed
# under /usr. dpkg-shlibdeps (dpkg-dev) names the libraries the programs link; what they open by name
# at run time is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rangeguard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check that a glider flight stayed within gliding range of a landable field")
# Lines of the long description: under 80 characters each.
set(CPACK_PACKAGE_DESCRIPTION
    "Rangeguard checks a glider flight flown in the Condor soaring simulator, or
any IGC flight: from tow release to the landing circuit, did the pilot always
stay within gliding range of a landable field over the real terrain, and
where, when and by how much not. It shows the result in a map window and
writes text, GeoJSON, IGC and CSV files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs without their debugging data (a RelWithDebInfo build's programs are mostly that).
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RANGEGUARD_MAINTAINER}")
# The file types and the menu entries known to the desktop on install and removal (update-mime-database,
# update-desktop-database), with the permissions Debian asks of the scripts.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/desktop/debian/postinst
    ${PROJECT_SOURCE_DIR}/desktop/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's fonts and Mesa's OpenGL drivers; libcurl (downloads) and xdg-open (the manual) are
# opened only when used.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation | fonts-dejavu-core, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcurl4 | libcurl3-gnutls, xdg-utils")
include(CPack)
