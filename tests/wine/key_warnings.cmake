# Key warnings over the system's initialization-file reader, and the real tray
# program logging those of its settings file.
if(TARGET Vorbix_program)
  vorbix_wine_test(app_key_warnings SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app_key_warnings.cpp
    ${CMAKE_SOURCE_DIR}/app/win32/program/Win32ProfileSource.cpp
    LIBS app_core vorbix_win32_common shell32 GTest::gtest_main TIMEOUT 120)
  target_include_directories(app_key_warnings PRIVATE ${CMAKE_SOURCE_DIR}/resources ${CMAKE_SOURCE_DIR}/app/win32/program ${CMAKE_SOURCE_DIR}/hooklib
    ${CMAKE_SOURCE_DIR}/tests/fakes/app)
  add_dependencies(app_key_warnings Vorbix_program Vorbix fixture_window)
endif()
