# Writes a delay-import library for a DLL from the DLL's own export table:
#   cmake -DDLL=... -DDLL_NAME=... -DDEF=... -DLIB=... -DTHUNKS=... -DSYMBOL_PREFIX=_ -DOBJDUMP=... -DDLLTOOL=...
#         -P DelayImport.cmake
# The program then starts without the DLL, loads it by name itself, and can
# report a missing one in a box of its own instead of the loader's error.
#
# THUNKS is a C++ source that refers to every export's thunk. Code compiled
# with dllimport calls through the import slots only, and GNU ld then drops
# the thunks that the slots point at, leaving the slots 0; a reference to each
# thunk keeps them. SYMBOL_PREFIX is the target's C symbol prefix ("_" on i686).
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
set(word ".long")
if(SYMBOL_PREFIX STREQUAL "")
  set(word ".quad")  # x86_64: no prefix, 8-byte addresses
endif()
string(REGEX MATCHALL "[^ \n]+" name_list "${names}")
set(thunks "// Written by DelayImport.cmake from the exports of ${DLL_NAME}.\n__asm__(\".section .rdata,\\\"dr\\\"\\n\"\n")
foreach(name ${name_list})
  string(APPEND thunks "        \"${word} ${SYMBOL_PREFIX}${name}\\n\"\n")
endforeach()
string(APPEND thunks "        \".text\\n\");\n")
file(WRITE ${THUNKS} "${thunks}")
execute_process(COMMAND ${DLLTOOL} --input-def ${DEF} --dllname ${DLL_NAME} --output-delaylib ${LIB}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dlltool failed for ${DEF}")
endif()
