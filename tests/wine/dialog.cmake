# The settings and about dialogs run for real: on a thread of their own as
# the program runs them, found by their titles and driven through their
# controls; the monitor fed by the hook of the real Vorbix.dll in a fixture
# window of another process. The test program carries the program's
# resources and the dialog templates.
if(TARGET vorbix_dialogs AND TARGET vorbix_icons)
  vorbix_wine_test(dialog_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dialog_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dialog_test.rc
    LIBS vorbix_dialogs vorbix_win32_common Vorbix version GTest::gtest_main
    TIMEOUT 240)
  target_include_directories(dialog_test PRIVATE ${CMAKE_SOURCE_DIR}/hooklib/core ${CMAKE_SOURCE_DIR}/tests/fakes/app)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/dialog_test.rc PROPERTIES
    INCLUDE_DIRECTORIES "${CMAKE_SOURCE_DIR}/resources;${CMAKE_BINARY_DIR}/resources/icons"
    OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/resources/icons/143.ico;${CMAKE_BINARY_DIR}/resources/icons/144.ico;${CMAKE_BINARY_DIR}/resources/icons/145.ico;${CMAKE_SOURCE_DIR}/resources/Vorbix.rc;${CMAKE_SOURCE_DIR}/resources/Vorbix.manifest;${CMAKE_SOURCE_DIR}/resources/Dialogs.rc;${CMAKE_SOURCE_DIR}/resources/Vorbix.ini;${CMAKE_SOURCE_DIR}/resources/Version.rc;${CMAKE_SOURCE_DIR}/resources/resource.h;${CMAKE_SOURCE_DIR}/app/win32/dialogs/DialogIds.h")
  add_dependencies(dialog_test vorbix_icons fixture_window)
endif()

# Not a test: shows one dialog for scripts/screenshots.
if(TARGET vorbix_dialogs AND TARGET vorbix_icons)
  add_executable(dialog_screens WIN32 ${CMAKE_CURRENT_SOURCE_DIR}/dialog_screens.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/dialog_test.rc)
  target_include_directories(dialog_screens PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/fakes/app)
  target_link_libraries(dialog_screens PRIVATE vorbix_dialogs Vorbix)
  vorbix_warnings(dialog_screens)
  add_dependencies(dialog_screens vorbix_icons fixture_window)
endif()
