# The real tray program under Wine, with settings files and fixture windows of
# the tests' own. The program's and the library's file names differ per bitness.
if(TARGET Vorbix_program)
  foreach(test app_watch app_menu app_tray)
    vorbix_wine_test(${test} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${test}.cpp LIBS shell32 GTest::gtest_main TIMEOUT 300)
    target_include_directories(${test} PRIVATE ${CMAKE_SOURCE_DIR}/resources)
    add_dependencies(${test} Vorbix_program Vorbix fixture_window)
  endforeach()
endif()
