# Run by the uninstall target (`cmake --build <build> --target uninstall`),
# with MANIFEST the install_manifest.txt the build's last `cmake --install`
# wrote and RECORD the record of what that install made beside it
# (InstallRecord.cmake). Puts the prefix back as it was before the install:
# removes every file the install put down (under DESTDIR where it is set, as
# the install did) and the database files it made; makes the MIME and
# desktop databases that were there before again (not under DESTDIR, where
# the install made none); then removes the folders it made, where they are
# left empty. A folder that was there before the install stays, empty or
# not.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (cmake --install writes it).")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/DesktopDatabases.cmake)
set(ZORV_MADE_FOLDERS "")
set(ZORV_MADE_DATABASES "")
if(EXISTS "${RECORD}")
  include("${RECORD}")
  # Else the files would be looked for, and folders removed, where the
  # install did not put them.
  if(NOT ZORV_MADE_UNDER STREQUAL "$ENV{DESTDIR}")
    message(FATAL_ERROR "Nothing uninstalled: the install was made with DESTDIR=\"${ZORV_MADE_UNDER}\", "
      "the uninstall has DESTDIR=\"$ENV{DESTDIR}\"; set it as the install had it.")
  endif()
else()
  message(STATUS "No record of what the install made (${RECORD}): its folders stay")
endif()
file(STRINGS "${MANIFEST}" installed)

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
endforeach()

foreach(made IN LISTS ZORV_MADE_DATABASES)
  message(STATUS "Removing: $ENV{DESTDIR}${made}")
  file(REMOVE_RECURSE "$ENV{DESTDIR}${made}")
endforeach()
if("$ENV{DESTDIR}" STREQUAL "")
  list(REMOVE_DUPLICATES data_folders)
  foreach(data IN LISTS data_folders)
    zorv_remake_desktop_databases("${data}")
  endforeach()
endif()

# A folder sorts after the one holding it: reversed, each comes before it.
list(SORT ZORV_MADE_FOLDERS)
list(REVERSE ZORV_MADE_FOLDERS)
foreach(folder IN LISTS ZORV_MADE_FOLDERS)
  set(path "$ENV{DESTDIR}${folder}")
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    # rmdir takes only an empty folder.
    execute_process(COMMAND rmdir -- "${path}" ERROR_QUIET)
  endif()
endforeach()
# The install it tells of is undone: a later one notes afresh.
file(REMOVE "${RECORD}")
