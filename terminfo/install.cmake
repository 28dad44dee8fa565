# Run at install time after the compiled entries were copied under the
# prefix: if ncurses does not search that directory, compile them into the
# database it does use (tic picks the system one, or ~/.terminfo).
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()  # staging a package: the package's own directory is the answer
endif()
execute_process(COMMAND infocmp -D OUTPUT_VARIABLE searched OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE listed)
string(REPLACE "\n" ";" searched "${searched}")
list(FIND searched "${CMAKE_INSTALL_PREFIX}/share/terminfo" found)
if(listed EQUAL 0 AND found GREATER -1)
  return()
endif()
message(STATUS "Compiling ${ZEMU_TERMINFO_SOURCE} into the ncurses database")
execute_process(COMMAND "${ZEMU_TIC}" -x "${ZEMU_TERMINFO_SOURCE}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(WARNING "tic could not add the zemu entries; run: tic -x ${ZEMU_TERMINFO_SOURCE}")
endif()
