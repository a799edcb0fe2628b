# The real tray program under Wine, with settings files and fixture windows of
# the tests' own. The program's and the library's file names differ per bitness.
if(TARGET Vorbix_program)
  foreach(test app_watch app_menu app_tray)
    vorbix_wine_test(${test} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${test}.cpp LIBS shell32 gdi32 GTest::gtest_main TIMEOUT 300)
    target_include_directories(${test} PRIVATE ${CMAKE_SOURCE_DIR}/resources)
    add_dependencies(${test} Vorbix_program Vorbix fixture_window)
  endforeach()
  # The watch's memory during a burst of switches.
  target_link_libraries(app_watch PRIVATE psapi)
  # A hook library that refuses the program's tray window, beside the tests.
  add_library(refuse_window MODULE ${CMAKE_CURRENT_SOURCE_DIR}/refuse_window.cpp)
  set_target_properties(refuse_window PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  vorbix_warnings(refuse_window)
  add_dependencies(app_menu refuse_window)
  # The mutex names as the program makes them (and the meaning of each result).
  target_sources(app_menu PRIVATE ${CMAKE_SOURCE_DIR}/app/win32/program/SingleInstance.cpp)
  target_include_directories(app_menu PRIVATE ${CMAKE_SOURCE_DIR}/app/win32/program ${CMAKE_SOURCE_DIR}/app/win32/dialogs)
  target_link_libraries(app_menu PRIVATE vorbix_win32_common)
  # The sample settings as shipped, read through Wine's drive of the host's root.
  target_compile_definitions(app_menu PRIVATE VORBIX_SAMPLE_SETTINGS="Z:${CMAKE_SOURCE_DIR}/resources/Vorbix.ini")
  target_link_libraries(app_menu PRIVATE app_core ole32 uuid)
  # The shared block's layout, to read the monitor windows a dialog left there.
  target_include_directories(app_menu PRIVATE ${CMAKE_SOURCE_DIR}/hooklib/core)
  get_target_property(program_definitions Vorbix_program COMPILE_DEFINITIONS)
  foreach(definition ${program_definitions})
    if(definition MATCHES "^VORBIX_(INSTANCE_MUTEX|MACHINE_MUTEX_PREFIX)=")
      target_compile_definitions(app_menu PRIVATE "${definition}")
    endif()
  endforeach()
endif()

# The program's headers and the resources it loads by id, read from the file
# without running it (so they are checked where 32-bit code cannot run).
if(TARGET Vorbix_program)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(program_format pei-x86-64)
  else()
    set(program_format pei-i386)
  endif()
  add_test(NAME vorbix_exe_headers
    COMMAND ${CMAKE_COMMAND} -E env OBJDUMP=${CMAKE_OBJDUMP} WINDRES=${CMAKE_RC_COMPILER}
            ${CMAKE_CURRENT_SOURCE_DIR}/check_exe.sh $<TARGET_FILE:Vorbix_program> --format ${program_format}
            --resource "103 MENU" --resource "104 DIALOGEX" --resource "105 DIALOGEX"
            --resource "143 14 " --resource "144 14 " --resource "145 14 "
            --resource "STRINGTABLE" --resource "1 VERSIONINFO" --resource "1 24 ")
endif()
