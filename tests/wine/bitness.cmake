# The bitness of a window's process, asked for real (app/win32/program/Bitness.cpp).
# The 64-bit build's test also starts the 32-bit build's fixture and its own
# copy of this test program as a probe, so that both directions are asked
# from one place, and runs both builds' tray programs side by side: it needs
# the 32-bit build (the windows preset) built first.
vorbix_wine_test(bitness_window
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bitness_window.cpp ${CMAKE_SOURCE_DIR}/app/win32/program/Bitness.cpp
  TIMEOUT 120 I386)
target_include_directories(bitness_window PRIVATE ${CMAKE_SOURCE_DIR}/app/win32/program ${CMAKE_SOURCE_DIR}/app/win32/common
                                                  ${CMAKE_SOURCE_DIR}/app/core
                                                  ${CMAKE_SOURCE_DIR}/hooklib/core ${CMAKE_SOURCE_DIR}/hooklib)
add_dependencies(bitness_window fixture_window)  # hook.cmake
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  get_filename_component(default_i686_bin ${CMAKE_BINARY_DIR}/../windows/bin ABSOLUTE)
  set(VORBIX_I686_BIN_DIR ${default_i686_bin} CACHE PATH
      "The 32-bit build's programs, for the tests across bitness (the windows preset's bin)")
  # Wine's drive Z: is the host's root; Win32 takes forward slashes.
  target_compile_definitions(bitness_window PRIVATE VORBIX_I686_BIN="Z:${VORBIX_I686_BIN_DIR}")

  # Both tray programs at once, each with fixtures of both bitnesses.
  if(TARGET Vorbix_program)
    vorbix_wine_test(bitness_program SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bitness_program.cpp
                     LIBS shell32 GTest::gtest_main TIMEOUT 180 I386)
    target_compile_definitions(bitness_program PRIVATE VORBIX_I686_BIN="Z:${VORBIX_I686_BIN_DIR}")
    target_include_directories(bitness_program PRIVATE ${CMAKE_SOURCE_DIR}/resources)
    add_dependencies(bitness_program Vorbix_program Vorbix fixture_window)
  endif()
endif()
