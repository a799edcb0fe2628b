# Multi-process tests of Vorbix.dll under Wine: a fixture window in a process
# of its own, typed at with SendInput, hooked by a driver that uses the library.
add_executable(fixture_window WIN32 ${CMAKE_CURRENT_SOURCE_DIR}/fixture_window.cpp)
target_include_directories(fixture_window PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(fixture_window PRIVATE imm32)
vorbix_warnings(fixture_window)

vorbix_wine_test(hook_harness SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hook_harness.cpp LIBS GTest::gtest_main TIMEOUT 60)
add_dependencies(hook_harness fixture_window)
