# Installing the game: the icon sizes made by the build, the install rules
# (a Linux game's usual places) and the Debian package. The font the
# install carries is cut in cmake/font.cmake.
#
#   cmake --install BUILD --prefix P    the game, its data, menu entry, icons
#   cmake --install BUILD --prefix P --component tools    facet-sim, facet-levels
#   tools/make-deb                      the .deb (CPack), checked with lintian

include(GNUInstallDirs)

set(FACET_APP_ID app.facet.game)  # platform/app_identity.h
set(FACET_RELEASE_DATE 2027-01-03)
set(FACET_DATA_DIR ${CMAKE_INSTALL_DATADIR}/facet)  # platform/data_folder.h: ../share/facet from bin

if(NOT FACET_SDL OR EMSCRIPTEN)
  return()
endif()
add_dependencies(facet facet_font facet_level_packs)
add_dependencies(facet-shots facet_font)

# The menu icon is the home screen's emblem; its PNG sizes are rendered as
# the game renders its pictures.
set(FACET_ICON_SVG ${PROJECT_SOURCE_DIR}/assets/art/home_emblem.svg)
set(FACET_ICON_SIZES 16 24 32 48 64 128 256 512)
add_executable(facet-icon-png tools/icon_png.cpp)
target_link_libraries(facet-icon-png PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
set(icon_pngs)
foreach(size IN LISTS FACET_ICON_SIZES)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${FACET_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
                     COMMAND facet-icon-png ${FACET_ICON_SVG} ${size} ${png}
                     DEPENDS facet-icon-png ${FACET_ICON_SVG} VERBATIM)
  list(APPEND icon_pngs ${png})
endforeach()
add_custom_target(facet_icons ALL DEPENDS ${icon_pngs})

set(FACET_MAINTAINER "Facet developers <facet-dev@example.org>" CACHE STRING
    "the Debian package's maintainer, as 'Name <address>'")
configure_file(${PROJECT_SOURCE_DIR}/packaging/${FACET_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${FACET_APP_ID}.metainfo.xml @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)

# The manual page and the changelog go compressed, reproducibly (no name or time in them).
find_program(FACET_GZIP gzip REQUIRED)
set(gzipped)
foreach(pair "packaging/facet.6;${PROJECT_SOURCE_DIR}/packaging/facet.6"
             "packaging/changelog;${CMAKE_BINARY_DIR}/packaging/changelog")
  list(GET pair 0 name)
  list(GET pair 1 from)
  set(staged ${CMAKE_BINARY_DIR}/gz/${name})
  add_custom_command(OUTPUT ${staged}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${from} ${staged}
                     COMMAND ${FACET_GZIP} -9nf ${staged}
                     DEPENDS ${from} VERBATIM)
  list(APPEND gzipped ${staged}.gz)
endforeach()
add_custom_target(facet_docs ALL DEPENDS ${gzipped})

# The game (component "game", the default).
install(TARGETS facet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/art DESTINATION ${FACET_DATA_DIR} COMPONENT game)
# The levels go packed, one file a world (cmake/level_packs.cmake).
install(FILES ${FACET_LEVEL_PACKS} DESTINATION ${FACET_DATA_DIR} COMPONENT game)
install(FILES ${FACET_FONT_FILE} ${CMAKE_BINARY_DIR}/fonts/LICENSE DESTINATION ${FACET_DATA_DIR}/fonts COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${FACET_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${FACET_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
install(FILES ${FACET_ICON_SVG} RENAME ${FACET_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)
foreach(size IN LISTS FACET_ICON_SIZES)
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${FACET_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT game)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/gz/packaging/facet.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${CMAKE_BINARY_DIR}/gz/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)

# The developers' programs, only when asked for.
install(TARGETS facet-sim facet-levels RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools EXCLUDE_FROM_ALL)

# The Debian package: the game component, dependencies from the libraries
# the binary links (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME facet)
set(CPACK_PACKAGE_VENDOR "The Facet developers")
set(CPACK_PACKAGE_CONTACT "${FACET_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "match-three puzzle game with two worlds of levels")
# CPack puts the summary first and indents these lines.
set(CPACK_PACKAGE_DESCRIPTION
    "Swap neighbouring jewels to make lines of three or more, set off bombs and\nmagic jewels, wear down layered cells, break ice and locks, and bring the\nstar piece down to the bottom of its column before the clock runs out.\nTwo worlds of 2000 levels each and an endless classic mode.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL game)
include(CPack)
