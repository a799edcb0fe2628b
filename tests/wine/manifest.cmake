# The application manifest in the built program (Vorbix.exe, Vorbix64.exe in
# the 64-bit build): its text, and what the system's loader makes of it.
if(TARGET Vorbix_program)
  vorbix_wine_test(manifest_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/manifest_test.cpp LIBS GTest::gtest_main
                   TIMEOUT 60)
  add_dependencies(manifest_test Vorbix_program)
endif()
