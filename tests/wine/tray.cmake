# Win_TrayIcon under Wine with the program's resources linked in: Wine's tray,
# the popup menu driven with SendInput, a new taskbar.
vorbix_wine_test(tray_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tray_test.cpp
                 LIBS vorbix_tray vorbix_resources GTest::gtest_main TIMEOUT 180)
target_include_directories(tray_test PRIVATE ${CMAKE_SOURCE_DIR}/resources)
