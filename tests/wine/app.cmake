# The real tray program under Wine, with settings files and fixture windows of
# the tests' own. The program's and the library's file names differ per bitness.
if(TARGET Vorbix_program)
  foreach(test app_watch app_menu app_tray)
    vorbix_wine_test(${test} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${test}.cpp LIBS shell32 gdi32 GTest::gtest_main TIMEOUT 300)
    target_include_directories(${test} PRIVATE ${CMAKE_SOURCE_DIR}/resources)
    add_dependencies(${test} Vorbix_program Vorbix fixture_window)
  endforeach()
  # A hook library that refuses the program's tray window, beside the tests.
  add_library(refuse_window MODULE ${CMAKE_CURRENT_SOURCE_DIR}/refuse_window.cpp)
  set_target_properties(refuse_window PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  vorbix_warnings(refuse_window)
  add_dependencies(app_menu refuse_window)
  # The mutex names as the program makes them.
  target_sources(app_menu PRIVATE ${CMAKE_SOURCE_DIR}/app/win32/SingleInstance.cpp)
  target_include_directories(app_menu PRIVATE ${CMAKE_SOURCE_DIR}/app/win32)
  # The shared block's layout, to read the monitor windows a dialog left there.
  target_include_directories(app_menu PRIVATE ${CMAKE_SOURCE_DIR}/hooklib/core)
  get_target_property(program_definitions Vorbix_program COMPILE_DEFINITIONS)
  foreach(definition ${program_definitions})
    if(definition MATCHES "^VORBIX_(INSTANCE_MUTEX|MACHINE_MUTEX_PREFIX)=")
      target_compile_definitions(app_menu PRIVATE "${definition}")
    endif()
  endforeach()
endif()
