# The dialog layer and the two dialogs (app/win32/Dialog*), and the library
# load and free pair (app/win32/Library*), for Vorbix.exe and the Wine tests:
#   vorbix_dialogs   static library; its templates are resources/Dialogs.rc,
#                    which the program's .rc includes
# CVorbix's methods are left to the final link: the program imports the
# library delay-loaded, a test program links it directly.
add_library(vorbix_dialogs STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/win32/Dialog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/win32/DialogAbout.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/win32/DialogSettings.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/win32/Library.cpp)
target_include_directories(vorbix_dialogs PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/win32 ${CMAKE_SOURCE_DIR}/hooklib)
target_link_libraries(vorbix_dialogs PUBLIC app_core shell32 ole32 user32 kernel32)
vorbix_warnings(vorbix_dialogs)
