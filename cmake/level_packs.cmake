# Each world's level files packed into one file (tools/pack-levels; the
# format is in engine/resources.h), made into BUILD/packs/ and installed in
# place of the loose files, which stay the source: a folder of 2000 files of
# 150 bytes takes 8 MB of disk blocks, its pack 0.3 MB. A program run in
# place reads the source tree's loose files, as before.
set(FACET_LEVEL_FOLDERS Maps Maps1)
set(FACET_PACK_DIR ${CMAKE_BINARY_DIR}/packs)
set(FACET_LEVEL_PACKS)
if(NOT Python3_Interpreter_FOUND)
  if(FACET_SDL)
    message(FATAL_ERROR "python3 packs the levels (tools/setup-deps installs it)")
  endif()
  return()
endif()
foreach(folder IN LISTS FACET_LEVEL_FOLDERS)
  file(GLOB levels CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/${folder}/*.txt)
  set(pack ${FACET_PACK_DIR}/${folder}.pack)
  add_custom_command(OUTPUT ${pack}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${FACET_PACK_DIR}
                     COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/pack-levels
                             ${PROJECT_SOURCE_DIR}/assets/${folder} ${pack}
                     DEPENDS ${PROJECT_SOURCE_DIR}/tools/pack-levels ${levels}
                     COMMENT "Packing the levels of ${folder}" VERBATIM)
  list(APPEND FACET_LEVEL_PACKS ${pack})
endforeach()
add_custom_target(facet_level_packs ALL DEPENDS ${FACET_LEVEL_PACKS})
