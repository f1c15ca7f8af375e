# The MIME and desktop databases of a data folder (share/). A desktop reads
# these, not the MIME packages and desktop entries they are made from, so
# whatever installs or removes one of those makes them again. Included by
# the install (UpdateDesktopDatabases.cmake, InstallRecord.cmake) and by
# Uninstall.cmake.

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

# zorv_desktop_database_files(<variable> <data folder> [<root>]): the
# databases' files and folders there are in the data folder (under root, a
# DESTDIR, where given), named without root. Everything in its mime folder
# but the packages is the tool's own making, a folder per media type among
# it.
function(zorv_desktop_database_files variable data)
  set(mime "${ARGN}${data}/mime")
  file(GLOB names LIST_DIRECTORIES true RELATIVE "${mime}" "${mime}/*")
  list(REMOVE_ITEM names packages)
  list(TRANSFORM names PREPEND "${data}/mime/")
  set(cache "${data}/applications/mimeinfo.cache")
  if(EXISTS "${ARGN}${cache}" OR IS_SYMLINK "${ARGN}${cache}")
    list(APPEND names "${cache}")
  endif()
  set(${variable} "${names}" PARENT_SCOPE)
endfunction()

# zorv_update_desktop_databases(<data folder>): both databases made from
# what the folder holds.
function(zorv_update_desktop_databases data)
  zorv_update_database(update-mime-database "${data}/mime")
  zorv_update_database(update-desktop-database "${data}/applications" -q)
endfunction()

# zorv_remake_desktop_databases(<data folder>): each of the two databases
# that is there made again from what the folder holds now; one that is not
# there stays so.
function(zorv_remake_desktop_databases data)
  zorv_desktop_database_files(files "${data}")
  set(cache "${data}/applications/mimeinfo.cache")
  # Not IN_LIST, which a script run with -P lacks: its policies are unset.
  list(FIND files "${cache}" at)
  if(at GREATER -1)
    zorv_update_database(update-desktop-database "${data}/applications" -q)
    list(REMOVE_AT files ${at})
  endif()
  if(files)
    zorv_update_database(update-mime-database "${data}/mime")
  endif()
endfunction()
