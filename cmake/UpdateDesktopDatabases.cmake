# Run by `cmake --install` once the desktop entry and the MIME package are in
# place, with ZORV_DATADIR the data folder (relative to the prefix, or not).
# Until the databases are updated the extra globs match nothing and the entry
# may not be offered for audio files. An install into a staging folder
# (DESTDIR) leaves this to the package's own install on the target machine;
# a database whose tool is missing is left as it is.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/InstalledPath.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/DesktopDatabases.cmake)
zorv_installed_path(ZORV_DATA_FOLDER "${ZORV_DATADIR}")
zorv_update_desktop_databases("${ZORV_DATA_FOLDER}")
