# The hook engine's tables, compiled for i686 with MinGW and run under Wine
# against the recording fake: the logic exactly as Vorbix.dll builds it, in
# 32 bits. (The allocation count needs ASan and stays native.)
vorbix_wine_test(engine_tables
  SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/HookEngineTest.cpp
          ${CMAKE_SOURCE_DIR}/tests/unit/HookEngineCaseTest.cpp
          ${CMAKE_SOURCE_DIR}/tests/unit/HookEngineFaultTest.cpp
          ${CMAKE_SOURCE_DIR}/tests/unit/ScanMapTest.cpp
  LIBS vorbix_core GTest::gtest_main
  TIMEOUT 120)
target_include_directories(engine_tables PRIVATE ${CMAKE_SOURCE_DIR}/tests/fakes)
