# Run by the uninstall target (`cmake --build <build> --target uninstall`),
# with MANIFEST the install_manifest.txt the build's last `cmake --install`
# wrote. Removes every file that install put down (under DESTDIR where it is
# set, as the install did), makes the MIME and desktop databases those files
# were listed in again (not under DESTDIR, where the install made none), then
# removes the folders this leaves empty up to the prefix: the folder that
# holds all the files, which stays.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (cmake --install writes it).")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/DesktopDatabases.cmake)
file(STRINGS "${MANIFEST}" installed)

set(prefix "")
set(folders "")
set(data_folders "")
foreach(file IN LISTS installed)
  set(path "$ENV{DESTDIR}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
  endif()
  if(file MATCHES "^(.*)/(mime/packages/[^/]+\\.xml|applications/.+\\.desktop)$")
    list(APPEND data_folders "${CMAKE_MATCH_1}")
  endif()

  get_filename_component(folder "${path}" DIRECTORY)
  list(APPEND folders "${folder}")
  if(prefix STREQUAL "")
    set(prefix "${folder}")
  endif()
  string(FIND "${folder}/" "${prefix}/" at)
  while(NOT at EQUAL 0 AND NOT prefix STREQUAL "/")
    get_filename_component(prefix "${prefix}" DIRECTORY)
    string(FIND "${folder}/" "${prefix}/" at)
  endwhile()
endforeach()

if("$ENV{DESTDIR}" STREQUAL "")
  list(REMOVE_DUPLICATES data_folders)
  foreach(data IN LISTS data_folders)
    zorv_update_desktop_databases("${data}")
  endforeach()
endif()

list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  while(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}" AND NOT folder STREQUAL prefix)
    # rmdir takes only an empty folder.
    execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE kept ERROR_QUIET)
    if(kept)
      break()
    endif()
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
