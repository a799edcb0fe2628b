# The dialog layer and the two dialogs (app/win32/dialogs/), for Vorbix.exe
# and the Wine tests:
#   vorbix_dialogs   static library; its templates are resources/Dialogs.rc,
#                    which the program's .rc includes
# CVorbix's methods are left to the final link: the program imports the
# library delay-loaded, a test program links it directly.
set(dialogs_dir ${CMAKE_CURRENT_SOURCE_DIR}/win32/dialogs)
add_library(vorbix_dialogs STATIC
  ${dialogs_dir}/Dialog.cpp ${dialogs_dir}/Dialog.h
  ${dialogs_dir}/DialogAbout.cpp ${dialogs_dir}/DialogAbout.h
  ${dialogs_dir}/DialogSettings.cpp ${dialogs_dir}/DialogSettings.h
  ${dialogs_dir}/DialogIds.h)
target_include_directories(vorbix_dialogs PUBLIC ${dialogs_dir} ${CMAKE_SOURCE_DIR}/hooklib)
target_link_libraries(vorbix_dialogs PUBLIC app_core shell32 ole32 user32 kernel32)
vorbix_warnings(vorbix_dialogs)
