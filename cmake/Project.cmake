# Flags and helpers shared by every target of the project.

set(VORBIX_WARNINGS -Wall -Wextra -Werror)

# Project code, tests and benchmarks all build with the product's warnings.
function(vorbix_warnings target)
  target_compile_options(${target} PRIVATE ${VORBIX_WARNINGS})
endfunction()

if(WIN32)
  # Vorbix.dll is mapped into foreign processes, where no MinGW runtime DLL
  # would be found: link libgcc, libstdc++ and winpthread statically everywhere.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # C99 printf family (%zu, NUL-terminated truncation) from the MinGW runtime.
  add_compile_definitions(__USE_MINGW_ANSI_STDIO=1 WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
else()
  set(VORBIX_SANITIZERS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
endif()
