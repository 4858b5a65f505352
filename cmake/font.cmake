# The game's own font, and where a program run in place finds its data.
# Included before the tests, which draw with the font (FACET_FONT_FILE).

# Lets a program run in place find the source tree's assets and the build's font.
set_source_files_properties(${PROJECT_SOURCE_DIR}/platform/data_folder.cpp PROPERTIES
                            COMPILE_DEFINITIONS "FACET_BUILD_DIR=\"${CMAKE_BINARY_DIR}\"")

# The font: DejaVu Sans Bold cut down to the characters the game's texts use
# (tools/text-glyphs scans their string literals), so that the game carries
# its own font, the web build the same file. It lands in the build folder at
# fonts/facet-text.ttf, where the data folder keeps it (kDataFontFile).
set(FACET_FONT_SOURCE /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf CACHE FILEPATH
    "the font the game's font is cut from (fonts-dejavu-core)")
set(FACET_FONT_LICENSE /usr/share/doc/fonts-dejavu-core/copyright CACHE FILEPATH "that font's licence")
find_program(FACET_PYFTSUBSET pyftsubset)
find_package(Python3 COMPONENTS Interpreter)
if(FACET_SDL)
  foreach(need FACET_FONT_SOURCE FACET_FONT_LICENSE)
    if(NOT EXISTS ${${need}})
      message(FATAL_ERROR "${need}: ${${need}} does not exist (Debian: fonts-dejavu-core; tools/setup-deps)")
    endif()
  endforeach()
  if(NOT FACET_PYFTSUBSET OR NOT Python3_Interpreter_FOUND)
    message(FATAL_ERROR "pyftsubset (Debian: fonttools) and python3 make the game's font; tools/setup-deps installs them")
  endif()
endif()
if(FACET_PYFTSUBSET AND Python3_Interpreter_FOUND AND EXISTS ${FACET_FONT_SOURCE})
  set(text_dirs scenes shell progress flow)
  set(text_sources)
  foreach(dir IN LISTS text_dirs)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND text_sources ${dir_sources})
  endforeach()
  set(FACET_FONT_FILE ${CMAKE_BINARY_DIR}/fonts/facet-text.ttf)
  set(glyphs ${CMAKE_BINARY_DIR}/fonts/glyphs.txt)
  add_custom_command(
    OUTPUT ${FACET_FONT_FILE} ${CMAKE_BINARY_DIR}/fonts/LICENSE
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/text-glyphs ${glyphs} ${text_sources}
    COMMAND ${FACET_PYFTSUBSET} ${FACET_FONT_SOURCE} --text-file=${glyphs} --output-file=${FACET_FONT_FILE}
    COMMAND ${CMAKE_COMMAND} -E copy ${FACET_FONT_LICENSE} ${CMAKE_BINARY_DIR}/fonts/LICENSE
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/text-glyphs ${text_sources} ${FACET_FONT_SOURCE} ${FACET_FONT_LICENSE}
    COMMENT "Cutting the game's font from ${FACET_FONT_SOURCE}"
    VERBATIM)
  add_custom_target(facet_font ALL DEPENDS ${FACET_FONT_FILE} ${CMAKE_BINARY_DIR}/fonts/LICENSE)
endif()
