# The page's program: facet.js, facet.wasm and facet.data (the assets and the
# font, at the paths the game reads them from). tools/web-site makes the rest
# of the site around them.
set(web_dir ${PROJECT_SOURCE_DIR}/app/web)
# The game's own cut font (cmake/font.cmake), where a data folder keeps it.
if(NOT FACET_FONT_FILE)
  message(FATAL_ERROR "the web page needs the game's font (cmake/font.cmake: fonttools, fonts-dejavu-core)")
endif()
# Lists go through files: CMake and Ninja mangle the `$` of library names.
file(WRITE ${CMAKE_BINARY_DIR}/web_library_funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
file(WRITE ${CMAKE_BINARY_DIR}/web_exports.json "[\"_main\", \"_facet_dump\"]\n")
file(WRITE ${CMAKE_BINARY_DIR}/web_runtime.json "[\"FS\", \"addRunDependency\", \"removeRunDependency\", \"UTF8ToString\"]\n")
# 64 MiB at first: a play session reaches about 40, and a heap that grows
# mid-game stalls a frame while it is copied.
target_link_options(facet PRIVATE
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sFORCE_FILESYSTEM=1 -lidbfs.js
  -lGL -lEGL
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web_library_funcs.json
  -sEXPORTED_FUNCTIONS=@${CMAKE_BINARY_DIR}/web_exports.json
  -sEXPORTED_RUNTIME_METHODS=@${CMAKE_BINARY_DIR}/web_runtime.json
  "SHELL:--pre-js ${web_dir}/pre.js"
  # SHELL: keeps CMake from folding the repeated flag into one.
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets/art@/assets/art"
  # The levels packed, as an install has them (cmake/level_packs.cmake).
  "SHELL:--preload-file ${FACET_PACK_DIR}/Maps.pack@/assets/Maps.pack"
  "SHELL:--preload-file ${FACET_PACK_DIR}/Maps1.pack@/assets/Maps1.pack"
  "SHELL:--preload-file ${FACET_FONT_FILE}@/assets/fonts/facet-text.ttf")
# Function names in the wasm, for a profiler (tools/web-profile); off in the
# site, where they would only add bytes.
option(FACET_WEB_PROFILING "keep function names in the page's wasm" OFF)
if(FACET_WEB_PROFILING)
  target_link_options(facet PRIVATE --profiling-funcs)
endif()
add_dependencies(facet facet_font facet_level_packs)
# The packed data follows the assets.
file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/art/*)
set_property(TARGET facet APPEND PROPERTY LINK_DEPENDS ${web_dir}/pre.js ${web_assets} ${FACET_LEVEL_PACKS}
             ${FACET_FONT_FILE})
