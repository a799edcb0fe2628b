# The tray icon window and the program's resources, for Vorbix.exe and the
# Wine tests:
#   vorbix_tray        static library: Win_TrayIcon (app/win32/tray/)
#   vorbix_resources   object library: resources/Vorbix.rc with the icons
#                      written from their text sources; link it into the
#                      program to get menu 103, icons 143-145 and the strings
#   VORBIX_APP_RC, VORBIX_APP_RC_INCLUDE_DIRS  the .rc file and what windres
#                      needs to find its headers and icons, for a target that
#                      compiles the .rc itself (a target in app/ finds them
#                      through the source's properties; depend on vorbix_icons)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VORBIX_ICON_SOURCES ${CMAKE_SOURCE_DIR}/resources/icons)
set(VORBIX_ICON_DIR ${CMAKE_BINARY_DIR}/resources/icons)
set(VORBIX_ICONS)
foreach(id 143 144 145)
  add_custom_command(OUTPUT ${VORBIX_ICON_DIR}/${id}.ico
    COMMAND Python3::Interpreter ${VORBIX_ICON_SOURCES}/make_icon.py ${VORBIX_ICON_SOURCES}/${id}.txt
            ${VORBIX_ICON_DIR}/${id}.ico
    DEPENDS ${VORBIX_ICON_SOURCES}/make_icon.py ${VORBIX_ICON_SOURCES}/${id}.txt ${VORBIX_ICON_SOURCES}/tray.txt
    COMMENT "Writing icon ${id}"
    VERBATIM)
  list(APPEND VORBIX_ICONS ${VORBIX_ICON_DIR}/${id}.ico)
endforeach()
add_custom_target(vorbix_icons DEPENDS ${VORBIX_ICONS})

set(VORBIX_APP_RC ${CMAKE_SOURCE_DIR}/resources/Vorbix.rc)
set(VORBIX_APP_RC_INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/resources ${VORBIX_ICON_DIR})
# On the source file, so that any target of this directory that compiles it
# finds the icons; windres is not scanned for what it reads: name it.
set_source_files_properties(${VORBIX_APP_RC} PROPERTIES
  INCLUDE_DIRECTORIES "${VORBIX_APP_RC_INCLUDE_DIRS}"
  OBJECT_DEPENDS "${VORBIX_ICONS};${CMAKE_SOURCE_DIR}/resources/Vorbix.manifest;${CMAKE_SOURCE_DIR}/resources/resource.h")
add_library(vorbix_resources OBJECT ${VORBIX_APP_RC})
add_dependencies(vorbix_resources vorbix_icons)

add_library(vorbix_tray STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/win32/tray/TrayIcon.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/win32/tray/TrayIcon.h)
target_include_directories(vorbix_tray PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/win32/tray ${CMAKE_CURRENT_SOURCE_DIR}/core
                                              ${CMAKE_SOURCE_DIR}/hooklib/core)
target_link_libraries(vorbix_tray PUBLIC shell32 user32 kernel32 PRIVATE vorbix_win32_common)
vorbix_warnings(vorbix_tray)
