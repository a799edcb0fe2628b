# The line ring between real processes. ring_child uses the library as the
# tray program does (the drain, the hooking program); ring_loader loads and
# frees it as a hooked program that holds no object; ring_processes does not
# load it, lays out a fresh directory per test and reads the log they wrote.
add_executable(ring_child ${CMAKE_CURRENT_SOURCE_DIR}/ring_child.cpp)
target_include_directories(ring_child PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/hooklib/core)
target_link_libraries(ring_child PRIVATE Vorbix)
vorbix_warnings(ring_child)
add_executable(ring_loader ${CMAKE_CURRENT_SOURCE_DIR}/ring_loader.cpp)
target_include_directories(ring_loader PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/hooklib/core)
vorbix_warnings(ring_loader)

vorbix_wine_test(ring_processes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ring_processes.cpp LIBS GTest::gtest_main
                 TIMEOUT 180)
target_include_directories(ring_processes PRIVATE ${CMAKE_SOURCE_DIR}/hooklib/core)
add_dependencies(ring_processes ring_child ring_loader fixture_window Vorbix)
