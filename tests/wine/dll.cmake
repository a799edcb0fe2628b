# Headers of the built Vorbix.dll: PE32, system imports only, exports.
add_test(NAME vorbix_dll_headers
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_dll.sh $<TARGET_FILE:Vorbix>
          --export GST_KeyProc)
