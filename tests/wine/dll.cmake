# Headers of the built Vorbix.dll (Vorbix64.dll): PE32 i386 (PE32+ x86-64),
# system imports only, the shared block's section, and the exports under
# their exact names (the class's methods with GCC's mangling, which the tray
# program and our tests link by).
# sizeof(SharedHookState), asserted in Vorbix.cpp: handles are pointer-sized.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VORBIX_SHARED_BLOCK_BYTES 127344)
  set(VORBIX_DLL_FORMAT pei-x86-64)
else()
  set(VORBIX_SHARED_BLOCK_BYTES 127320)
  set(VORBIX_DLL_FORMAT pei-i386)
endif()
add_test(NAME vorbix_dll_headers
  COMMAND ${CMAKE_COMMAND} -E env OBJDUMP=${CMAKE_OBJDUMP}
          ${CMAKE_CURRENT_SOURCE_DIR}/check_dll.sh $<TARGET_FILE:Vorbix> --format ${VORBIX_DLL_FORMAT}
          --shared-section .SH_DATA ${VORBIX_SHARED_BLOCK_BYTES}
          --export GST_HOOK
          --export GST_UNHOOK
          --export GST_KeyProc
          --no-export GST_KeyProc@12
          --no-export _GST_KeyProc@12
          --export _ZN7CVorbixC1Ev
          --export _ZN7CVorbixC1ERKS_
          --export _ZN7CVorbixD1Ev
          --export _ZN7CVorbixaSERKS_
          --export _ZN7CVorbix13GetDllVersionEv
          --export _ZN7CVorbix17GetReferenceCountEv
          --export _ZN7CVorbix14LogOutputLevelEi
          --export _ZN7CVorbix9LogPrintfEiPKcz
          --export _ZN7CVorbix10GetLogNameB5cxx11Ev
          --export _ZN7CVorbix15LogWithoutWaitsEv
          --export _ZN7CVorbix12SetLogNoticeEPFvPvPKcS2_bES0_
          --export _ZN7CVorbix10SetScanMapEPKi
          --export _ZN7CVorbix8KeyTraceEb
          --export _ZN7CVorbix8PravikonEb
          --export _ZN7CVorbix13SetScanOutputEP6HWND__S1_S1_)

# The exported class and the two hook calls, linked and called for real in
# one process (the multi-process runs are in hook.cmake).
vorbix_wine_test(dll_class SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dll_class.cpp LIBS Vorbix GTest::gtest_main TIMEOUT 60)
