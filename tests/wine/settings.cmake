# The tray program's settings loader over the system's own initialization-
# file reader: the key-line table, the sample file, a UTF-8 file, a failed
# write, the quoted captions.
configure_file(${CMAKE_SOURCE_DIR}/resources/Vorbix.ini ${CMAKE_BINARY_DIR}/bin/sample-settings/Vorbix.ini COPYONLY)
# The product's own settings source, compiled in.
vorbix_wine_test(settings_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/settings_reader.cpp
  ${CMAKE_SOURCE_DIR}/app/win32/program/Win32ProfileSource.cpp
  LIBS app_core vorbix_win32_common GTest::gtest_main TIMEOUT 60)
target_include_directories(settings_reader PRIVATE ${CMAKE_SOURCE_DIR}/app/win32/program ${CMAKE_SOURCE_DIR}/hooklib
                                                  ${CMAKE_SOURCE_DIR}/tests/fakes/app)
