# What an install made, for the uninstall (Uninstall.cmake) to remove that
# and nothing else: the folders it put files in, and the folders holding
# them, that were not there before it; the files of the MIME and desktop
# databases (DesktopDatabases.cmake) that were not there before it updated
# them. The install's first step notes what is there
# (zorv_note_before_install); its last writes what it made in the record
# (zorv_write_install_record), a file beside install_manifest.txt, which
# the uninstall reads and removes. Paths are named without DESTDIR, as the
# manifest names them: a staging folder itself is never the install's.
# Set before: ZORV_RECORD (the record's file), ZORV_RECORD_FOLDERS (every
# folder the install rules put files in) and ZORV_RECORD_DATADIR (the data
# folder whose databases the install updates), folders relative to the
# prefix or not.
include(${CMAKE_CURRENT_LIST_DIR}/InstalledPath.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/DesktopDatabases.cmake)

function(zorv_note_before_install)
  set(absent "")
  foreach(folder IN LISTS ZORV_RECORD_FOLDERS)
    zorv_installed_path(folder "${folder}")
    # Up to the first folder that is there, or to the root (under DESTDIR
    # the staging folder, which stays).
    while(NOT EXISTS "$ENV{DESTDIR}${folder}" AND NOT IS_SYMLINK "$ENV{DESTDIR}${folder}"
          AND NOT folder MATCHES "^/?$")
      list(APPEND absent "${folder}")
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
  endforeach()
  zorv_installed_path(data "${ZORV_RECORD_DATADIR}")
  zorv_desktop_database_files(databases "${data}" "$ENV{DESTDIR}")
  set(ZORV_RECORD_ABSENT "${absent}" PARENT_SCOPE)
  set(ZORV_RECORD_DATABASES "${databases}" PARENT_SCOPE)
endfunction()

function(zorv_write_install_record)
  set(folders "")
  foreach(folder IN LISTS ZORV_RECORD_ABSENT)
    if(IS_DIRECTORY "$ENV{DESTDIR}${folder}")
      list(APPEND folders "${folder}")
    endif()
  endforeach()
  zorv_installed_path(data "${ZORV_RECORD_DATADIR}")
  zorv_desktop_database_files(databases "${data}" "$ENV{DESTDIR}")
  foreach(there IN LISTS ZORV_RECORD_DATABASES)
    list(REMOVE_ITEM databases "${there}")
  endforeach()

  # An install again to the same place finds what the last one made there:
  # that is still to go with the uninstall.
  if(EXISTS "${ZORV_RECORD}")
    include("${ZORV_RECORD}")
    if(ZORV_MADE_UNDER STREQUAL "$ENV{DESTDIR}" AND ZORV_MADE_FOR STREQUAL CMAKE_INSTALL_PREFIX)
      list(APPEND folders ${ZORV_MADE_FOLDERS})
      list(APPEND databases ${ZORV_MADE_DATABASES})
    endif()
  endif()
  list(REMOVE_DUPLICATES folders)
  list(REMOVE_DUPLICATES databases)
  file(WRITE "${ZORV_RECORD}"
    "set(ZORV_MADE_UNDER [==[$ENV{DESTDIR}]==])\n"
    "set(ZORV_MADE_FOR [==[${CMAKE_INSTALL_PREFIX}]==])\n"
    "set(ZORV_MADE_FOLDERS [==[${folders}]==])\n"
    "set(ZORV_MADE_DATABASES [==[${databases}]==])\n")
endfunction()
