# zorv_installed_path(<variable> <folder>): where an install puts a folder
# named relative to its prefix (as GNUInstallDirs names them) or not.
function(zorv_installed_path variable folder)
  if(NOT IS_ABSOLUTE "${folder}")
    set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
  endif()
  set(${variable} "${folder}" PARENT_SCOPE)
endfunction()
