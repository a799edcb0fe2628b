# The log writer with the real Win32 calls: processes of one program append
# to the same files, and the question box of an unopenable file is answered.
vorbix_wine_test(log_processes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/log_processes.cpp LIBS vorbix_core TIMEOUT 120)
vorbix_wine_test(log_platform SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/log_platform.cpp LIBS vorbix_core GTest::gtest_main TIMEOUT 60)
# The real program where its log cannot be made: one box, then the console.
if(TARGET Vorbix_program)
  vorbix_wine_test(log_program SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/log_program.cpp LIBS shell32 GTest::gtest_main
                   TIMEOUT 180)
  target_include_directories(log_program PRIVATE ${CMAKE_SOURCE_DIR}/resources)
  add_dependencies(log_program Vorbix_program Vorbix fixture_window)
endif()
