# The ATOK double, in three flavours, each in a directory of its own so that no
# program in bin finds one by accident (loaded by name only: a module, without
# import library); and the test of how Vorbix.dll binds it.
# atok: all three entry points; atok-partial: without AT_ImmGetKanjiOn;
# atok-foreign: the name only, none of the entry points.
foreach(flavour atok atok-partial atok-foreign)
  string(REPLACE "-" "_" target ${flavour}_double)
  if(flavour STREQUAL "atok")
    set(def ${CMAKE_CURRENT_SOURCE_DIR}/atok_double.def)
  elseif(flavour STREQUAL "atok-partial")
    set(def ${CMAKE_CURRENT_SOURCE_DIR}/atok_partial.def)
  else()
    set(def ${CMAKE_CURRENT_SOURCE_DIR}/atok_foreign.def)
  endif()
  add_library(${target} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/atok_double.cpp ${def})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME atoklib
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${flavour})
  vorbix_warnings(${target})
endforeach()

vorbix_wine_test(atok_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/atok_test.cpp LIBS vorbix_core TIMEOUT 120)
add_dependencies(atok_test Vorbix atok_double atok_partial_double atok_foreign_double)
