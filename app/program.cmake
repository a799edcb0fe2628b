# Vorbix.exe: a GUI program (subsystem windows) without a main window, PE32
# like the library, with the MinGW runtime linked in statically (Project.cmake).
#
# It imports the library's exports delay-loaded: the entry loads the library
# by name itself, so a missing library gives the program's own error box
# instead of the loader's.
#
# VORBIX_SUFFIX names the variant build ("64": Vorbix64.exe with
# Vorbix64.dll); the single-instance mutex carries the same name, so each
# build refuses only a second copy of itself.
# (VORBIX_SUFFIX, VORBIX_DLL_FILE and VORBIX_OTHER_BUILD come from
# cmake/Project.cmake, which also hands VORBIX_DLL_FILE to every source.)
set(VORBIX_PROGRAM Vorbix_program)
set(VORBIX_PROGRAM_NAME Vorbix${VORBIX_SUFFIX})
set(VORBIX_LIBRARY_TARGET Vorbix)

# The library's exports as a delay-import library, made from the built DLL.
set(delay_def ${CMAKE_CURRENT_BINARY_DIR}/${VORBIX_PROGRAM_NAME}-delay.def)
set(delay_lib ${CMAKE_CURRENT_BINARY_DIR}/lib${VORBIX_PROGRAM_NAME}-delay.a)
set(delay_thunks ${CMAKE_CURRENT_BINARY_DIR}/${VORBIX_PROGRAM_NAME}-thunks.cpp)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(symbol_prefix "")
else()
  set(symbol_prefix "_")
endif()
add_custom_command(OUTPUT ${delay_lib} ${delay_thunks}
  COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:${VORBIX_LIBRARY_TARGET}> -DDLL_NAME=${VORBIX_DLL_FILE}
          -DDEF=${delay_def} -DLIB=${delay_lib} -DTHUNKS=${delay_thunks} -DSYMBOL_PREFIX=${symbol_prefix}
          -DOBJDUMP=${CMAKE_OBJDUMP} -DDLLTOOL=${CMAKE_DLLTOOL}
          -P ${CMAKE_CURRENT_LIST_DIR}/DelayImport.cmake
  DEPENDS ${VORBIX_LIBRARY_TARGET} ${CMAKE_CURRENT_LIST_DIR}/DelayImport.cmake
  COMMENT "Delay-import library of ${VORBIX_DLL_FILE}"
  VERBATIM)
add_custom_target(${VORBIX_PROGRAM_NAME}_delay_import DEPENDS ${delay_lib} ${delay_thunks})

# The program's own Win32 glue (app/win32/program/); the tray icon window and
# the dialog layer are libraries of their own.
set(program_dir ${CMAKE_CURRENT_LIST_DIR}/win32/program)
set(VORBIX_PROGRAM_SOURCES
  ${program_dir}/Bitness.cpp ${program_dir}/Bitness.h
  ${program_dir}/ProgramTexts.h
  ${program_dir}/RunningCopy.cpp ${program_dir}/RunningCopy.h
  ${program_dir}/RuntimeErrorBox.cpp ${program_dir}/RuntimeErrorBox.h
  ${program_dir}/SingleInstance.cpp ${program_dir}/SingleInstance.h
  ${program_dir}/StartupShortcut.cpp ${program_dir}/StartupShortcut.h
  ${program_dir}/TrayCommands.cpp ${program_dir}/TrayCommands.h
  ${program_dir}/Win32AppPlatform.cpp ${program_dir}/Win32AppPlatform.h
  ${program_dir}/Win32ProfileSource.cpp ${program_dir}/Win32ProfileSource.h
  ${program_dir}/WindowWatchThread.cpp ${program_dir}/WindowWatchThread.h)

add_executable(${VORBIX_PROGRAM} WIN32 ${CMAKE_CURRENT_LIST_DIR}/Vorbix.cpp ${VORBIX_PROGRAM_SOURCES} ${delay_thunks}
                                      ${CMAKE_CURRENT_LIST_DIR}/program.rc)
# windres is not scanned for what it reads: name it.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/program.rc PROPERTIES
  INCLUDE_DIRECTORIES "${VORBIX_APP_RC_INCLUDE_DIRS}"
  OBJECT_DEPENDS "${VORBIX_ICONS};${CMAKE_SOURCE_DIR}/resources/Vorbix.rc;${CMAKE_SOURCE_DIR}/resources/Vorbix.manifest;${CMAKE_SOURCE_DIR}/resources/Dialogs.rc;${CMAKE_SOURCE_DIR}/resources/Vorbix.ini;${CMAKE_SOURCE_DIR}/resources/Version.rc;${CMAKE_SOURCE_DIR}/resources/resource.h;${CMAKE_CURRENT_LIST_DIR}/win32/dialogs/DialogIds.h")
add_dependencies(${VORBIX_PROGRAM} vorbix_icons)
set_target_properties(${VORBIX_PROGRAM} PROPERTIES OUTPUT_NAME ${VORBIX_PROGRAM_NAME})
target_include_directories(${VORBIX_PROGRAM} PRIVATE ${program_dir} ${CMAKE_SOURCE_DIR}/hooklib
                                                    ${CMAKE_SOURCE_DIR}/resources)
# The other build's program, asked whether it runs (only ever opened).
string(REGEX REPLACE "\\.exe$" "" other_program_name "${VORBIX_OTHER_BUILD}")
target_compile_definitions(${VORBIX_PROGRAM} PRIVATE
  VORBIX_INSTANCE_MUTEX="Local\\\\Hanetoki.${VORBIX_PROGRAM_NAME}"
  VORBIX_OTHER_INSTANCE_MUTEX="Local\\\\Hanetoki.${other_program_name}"
  VORBIX_MACHINE_MUTEX_PREFIX="Global\\\\Hanetoki.${VORBIX_PROGRAM_NAME}."
  VORBIX_OTHER_BUILD="${VORBIX_OTHER_BUILD}")
add_dependencies(${VORBIX_PROGRAM} ${VORBIX_PROGRAM_NAME}_delay_import)
target_link_libraries(${VORBIX_PROGRAM} PRIVATE vorbix_dialogs vorbix_tray vorbix_win32_common app_core ${delay_lib} delayimp
                                                 user32 shell32 ole32 uuid kernel32)
vorbix_warnings(${VORBIX_PROGRAM})

# dist/: the program beside the library, with the README.
add_custom_command(TARGET ${VORBIX_PROGRAM} POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VORBIX_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${VORBIX_PROGRAM}> ${VORBIX_DIST_DIR}/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/README.md ${VORBIX_DIST_DIR}/
  VERBATIM)
# The sample settings file goes beside the program in dist/ at every build
# where no settings file is there: one that is there may hold the user's
# own targets, which neither a rebuild nor the other build may undo.
add_custom_target(sample_settings ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VORBIX_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/resources/Vorbix.ini -DTARGET=${VORBIX_DIST_DIR}/Vorbix.ini
          -P ${CMAKE_SOURCE_DIR}/cmake/copy-if-missing.cmake
  VERBATIM)

# The idle benchmark (under Wine, by hand: it takes a minute).
if(EXISTS ${CMAKE_SOURCE_DIR}/bench/wine/CMakeLists.txt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/bench/wine ${CMAKE_BINARY_DIR}/bench/wine)
endif()
