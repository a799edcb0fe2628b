# Multi-process tests of Vorbix.dll under Wine: a fixture window in a process
# of its own, typed at with SendInput, hooked by a driver that uses the library.
add_executable(fixture_window WIN32 ${CMAKE_CURRENT_SOURCE_DIR}/fixture_window.cpp)
target_include_directories(fixture_window PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(fixture_window PRIVATE imm32)
vorbix_warnings(fixture_window)

vorbix_wine_test(hook_harness SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hook_harness.cpp LIBS GTest::gtest_main TIMEOUT 60)
add_dependencies(hook_harness fixture_window)

# The driver uses the library as the tray program does and runs the key tables
# against the fixture; hook_processes starts both in a fresh directory and
# reads the log once both have ended. The driver is not a test of its own:
# run alone, it would log into the shared bin directory and could not see
# its own STOP lines.
add_executable(hook_driver ${CMAKE_CURRENT_SOURCE_DIR}/hook_driver.cpp)
target_include_directories(hook_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/cases
                                               ${CMAKE_SOURCE_DIR}/hooklib/core)
target_link_libraries(hook_driver PRIVATE Vorbix GTest::gtest imm32)
vorbix_warnings(hook_driver)

vorbix_wine_test(hook_processes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hook_processes.cpp LIBS GTest::gtest_main TIMEOUT 120)
target_include_directories(hook_processes PRIVATE ${CMAKE_SOURCE_DIR}/hooklib/core)
add_dependencies(hook_processes hook_driver fixture_window Vorbix)
