# Writes a delay-import library for a DLL from the DLL's own export table:
#   cmake -DDLL=... -DDLL_NAME=... -DDEF=... -DLIB=... -DOBJDUMP=... -DDLLTOOL=... -P DelayImport.cmake
# The program then starts without the DLL, loads it by name itself, and can
# report a missing one in a box of its own instead of the loader's error.
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump -p ${DLL} failed")
endif()
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\][^\n]*\n)+)" table "${dump}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "no export names in ${DLL}")
endif()
string(REGEX REPLACE "[ \t]+\\[[ 0-9]+\\] ([^\n]+)\n" "    \\1\n" names "${CMAKE_MATCH_1}")
file(WRITE ${DEF} "LIBRARY ${DLL_NAME}\nEXPORTS\n${names}")
execute_process(COMMAND ${DLLTOOL} --input-def ${DEF} --dllname ${DLL_NAME} --output-delaylib ${LIB}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dlltool failed for ${DEF}")
endif()
