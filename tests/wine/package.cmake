# The release zip (scripts/package) from the two built trees: its files, its
# stripped binaries, their version against the project's, the guide's code
# page. In the 64-bit build only, where the 32-bit tree is built first
# (scripts/test builds the windows preset before this one). Needs no desktop:
# the binaries are read, not run.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  if(VORBIX_I686_BIN_DIR)
    get_filename_component(package_build32 ${VORBIX_I686_BIN_DIR}/.. ABSOLUTE)
  else()
    get_filename_component(package_build32 ${CMAKE_BINARY_DIR}/../windows ABSOLUTE)
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME package
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/package/check_package.py
            ${CMAKE_SOURCE_DIR} ${package_build32} ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/package-test
            ${PROJECT_VERSION} ${VORBIX_VERSION_TEXT})
  set_tests_properties(package PROPERTIES TIMEOUT 120)
endif()
