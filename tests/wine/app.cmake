# The real tray program under Wine, with settings files and fixture windows of
# the tests' own.
if(TARGET Vorbix_program)
  vorbix_wine_test(app_watch SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app_watch.cpp LIBS shell32 GTest::gtest_main TIMEOUT 180)
  add_dependencies(app_watch Vorbix_program Vorbix fixture_window)
endif()
if(TARGET Vorbix_program)
  vorbix_wine_test(app_menu SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app_menu.cpp LIBS shell32 GTest::gtest_main TIMEOUT 240)
  add_dependencies(app_menu Vorbix_program Vorbix fixture_window)
endif()
