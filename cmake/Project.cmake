# Flags and helpers shared by every target of the project.

set(VORBIX_WARNINGS -Wall -Wextra -Werror)

# Project code, tests and benchmarks all build with the product's warnings.
function(vorbix_warnings target)
  target_compile_options(${target} PRIVATE ${VORBIX_WARNINGS})
endfunction()

if(WIN32)
  # Each bitness has files of its own beside the other's in dist/: a library
  # is only ever mapped into processes of its own bitness, and both programs
  # may run at once. VORBIX_SUFFIX ends every file name of the 64-bit build
  # (Vorbix64.exe, Vorbix64.dll); both read the same Vorbix.ini and write the
  # same log directory.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(VORBIX_SUFFIX 64)
    set(VORBIX_OTHER_BUILD Vorbix.exe)
  else()
    set(VORBIX_SUFFIX "")
    set(VORBIX_OTHER_BUILD Vorbix64.exe)
  endif()
  set(VORBIX_DLL_FILE Vorbix${VORBIX_SUFFIX}.dll)
  set(VORBIX_EXE_FILE Vorbix${VORBIX_SUFFIX}.exe)
  # For the test programs that find this build's files by name.
  add_compile_definitions(VORBIX_DLL_FILE="${VORBIX_DLL_FILE}" VORBIX_EXE_FILE="${VORBIX_EXE_FILE}")

  # Vorbix.dll is mapped into foreign processes, where no MinGW runtime DLL
  # would be found: link libgcc, libstdc++ and winpthread statically everywhere.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # C99 printf family (%zu, NUL-terminated truncation) from the MinGW runtime.
  add_compile_definitions(__USE_MINGW_ANSI_STDIO=1 WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
else()
  set(VORBIX_SANITIZERS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
endif()

if(WIN32)
  # The version as the resources and the Wine tests read it (CMakeLists.txt
  # defines it once). UTF-8, as the .rc files are.
  set(VORBIX_VERSION_HEADER ${CMAKE_BINARY_DIR}/generated/VorbixVersion.h)
  string(REPLACE "." ", " VORBIX_VERSION_NUMBERS "${PROJECT_VERSION}")
  file(CONFIGURE OUTPUT ${VORBIX_VERSION_HEADER} @ONLY CONTENT [[
// Made by CMake from the project's version in CMakeLists.txt.
#ifndef VORBIX_VERSION_H
#define VORBIX_VERSION_H
#define VORBIX_VERSION_NUMBERS @VORBIX_VERSION_NUMBERS@
#define VORBIX_VERSION_DOTTED "@PROJECT_VERSION@"
#define VORBIX_VERSION_TEXT "@VORBIX_VERSION_TEXT@"
#define VORBIX_ABOUT_NAME "Hanetoki v@VORBIX_VERSION_TEXT@ - Pravikon対応版"
#endif
]])
  include_directories(${CMAKE_BINARY_DIR}/generated)

  # What scripts/package needs of this build: its version, its tools and
  # where its files are.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package.env @ONLY CONTENT [[
version=@PROJECT_VERSION@
version_text=@VORBIX_VERSION_TEXT@
strip=@CMAKE_STRIP@
objdump=@CMAKE_OBJDUMP@
windres=@CMAKE_RC_COMPILER@
bin=@CMAKE_BINARY_DIR@/bin
exe=@VORBIX_EXE_FILE@
dll=@VORBIX_DLL_FILE@
]])
endif()
