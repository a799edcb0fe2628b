# cmake -DSOURCE=... -DTARGET=... -P copy-if-missing.cmake
# Puts a file in place only where none is: a settings file in dist/ may hold
# the user's own targets, which neither a rebuild nor the other build may undo.
if(NOT EXISTS "${TARGET}")
  file(COPY_FILE "${SOURCE}" "${TARGET}")
endif()
