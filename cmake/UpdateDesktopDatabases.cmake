# Run by `cmake --install` once the desktop entry and the MIME package are in
# place, with ZORV_DATADIR the data folder (relative to the prefix, or not).
# A desktop reads the MIME and desktop databases, not those files: until the
# databases are updated the extra globs match nothing and the entry may not be
# offered for audio files. An install into a staging folder (DESTDIR) leaves
# this to the package's own install on the target machine; a database whose
# tool is missing is left as it is.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
set(data "${ZORV_DATADIR}")
if(NOT IS_ABSOLUTE "${data}")
  set(data "${CMAKE_INSTALL_PREFIX}/${data}")
endif()

function(zorv_update_database tool folder)
  find_program(program ${tool} NO_CACHE)
  if(NOT program)
    message(STATUS "Not updated (no ${tool}): ${folder}")
    return()
  endif()
  message(STATUS "Updating: ${folder}")
  execute_process(COMMAND ${program} ${ARGN} "${folder}" RESULT_VARIABLE failed ERROR_VARIABLE said)
  if(failed)
    message(WARNING "${tool} ${folder} failed: ${said}")
  endif()
endfunction()

zorv_update_database(update-mime-database "${data}/mime")
zorv_update_database(update-desktop-database "${data}/applications" -q)
