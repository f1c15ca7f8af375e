# Run by `cmake --install`: installs the desktop entry with its Exec naming
# the installed program by its absolute path, the final one under a staging
# folder (DESTDIR) too. A desktop built on GLib leaves out an entry whose
# program it cannot find on PATH, and a prefix's bin folder (~/.local/bin)
# is often not on it until the next login, if ever.
# Set before: ZORV_ENTRY (the entry as the source has it), ZORV_PROGRAM (the
# program's file name), ZORV_BINDIR and ZORV_DATADIR (relative to the prefix,
# or not) and ZORV_ENTRY_FOLDER (a folder of the build to write it in).

include(${CMAKE_CURRENT_LIST_DIR}/InstalledPath.cmake)

# The program as one argument of Exec: quoted where it holds a character the
# key reserves, and escaped as every string value of an entry is.
function(zorv_exec_argument variable path)
  if(path MATCHES "[\n\r]")
    message(FATAL_ERROR "A desktop entry cannot name a program whose path holds a line break: ${path}")
  endif()
  if(path MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" path "${path}")
    set(path "\"${path}\"")
  endif()
  string(REPLACE "%" "%%" path "${path}")
  string(REPLACE "\\" "\\\\" path "${path}")
  set(${variable} "${path}" PARENT_SCOPE)
endfunction()

# In a function: the install scripts share one scope, and a variable left
# set here would stand in for one of theirs.
function(zorv_install_desktop_entry)
  zorv_installed_path(bin "${ZORV_BINDIR}")
  zorv_installed_path(applications "${ZORV_DATADIR}/applications")
  zorv_exec_argument(program "${bin}/${ZORV_PROGRAM}")

  file(READ "${ZORV_ENTRY}" entry)
  # The program the source names (a replacement by regex would read the
  # backslashes of the new one).
  string(REGEX MATCH "\nExec=[^ \n]+" named "${entry}")
  string(REPLACE "${named}" "\nExec=${program}" entry "${entry}")
  get_filename_component(name "${ZORV_ENTRY}" NAME)
  file(WRITE "${ZORV_ENTRY_FOLDER}/${name}" "${entry}")
  # file(INSTALL) stages under DESTDIR and lists the file in
  # CMAKE_INSTALL_MANIFEST_FILES, which install_manifest.txt is written from:
  # a variable of this function's scope until handed up.
  file(INSTALL DESTINATION "${applications}" TYPE FILE FILES "${ZORV_ENTRY_FOLDER}/${name}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

zorv_install_desktop_entry()
