# The MIME and desktop databases of a data folder (share/). A desktop reads
# these, not the MIME packages and desktop entries they are made from, so
# whatever installs or removes one of those makes them again. Included by
# the install (UpdateDesktopDatabases.cmake) and by Uninstall.cmake.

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

# zorv_update_desktop_databases(<data folder>): both databases made again
# from what the folder holds. A database with nothing left to list goes
# instead: the tools would make an empty one, which a prefix that held none
# before the install would keep.
function(zorv_update_desktop_databases data)
  set(mime "${data}/mime")
  file(GLOB packages "${mime}/packages/*.xml")
  file(GLOB made LIST_DIRECTORIES true "${mime}/*")
  list(REMOVE_ITEM made "${mime}/packages")
  if(packages)
    zorv_update_database(update-mime-database "${mime}")
    # The tool leaves the folder of a media type that no package names any
    # more, emptied.
    foreach(folder IN LISTS made)
      if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
        execute_process(COMMAND rmdir -- "${folder}" ERROR_QUIET)
      endif()
    endforeach()
  elseif(made)
    # Everything in the folder but the packages is the tool's own making.
    message(STATUS "Removing the emptied database: ${mime}")
    file(REMOVE_RECURSE ${made})
  endif()

  set(applications "${data}/applications")
  file(GLOB_RECURSE entries "${applications}/*.desktop")
  if(entries)
    zorv_update_database(update-desktop-database "${applications}" -q)
  elseif(EXISTS "${applications}/mimeinfo.cache")
    message(STATUS "Removing the emptied database: ${applications}/mimeinfo.cache")
    file(REMOVE "${applications}/mimeinfo.cache")
  endif()
endfunction()
