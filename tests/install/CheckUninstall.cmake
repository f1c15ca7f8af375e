# cmake -DBUILD=<build folder> -DSCRATCH=<scratch folder>
#       -DUPDATE_MIME=<update-mime-database> -DUPDATE_DESKTOP=<update-desktop-database>
#       -P CheckUninstall.cmake
# Installs into a prefix, undoes the install as the README says (the build's
# uninstall target), and compares the prefix with a listing taken before:
# every file and folder, each file by its contents, the databases among them.

# listing(<variable> <folder>): one line per file ("path sha256") and per
# folder ("path/"), sorted.
function(listing variable folder)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${folder}" "${folder}/*")
  list(SORT entries)
  set(lines "")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${folder}/${entry}")
      string(APPEND lines "${entry}/\n")
    else()
      file(SHA256 "${folder}/${entry}" sum)
      string(APPEND lines "${entry} ${sum}\n")
    endif()
  endforeach()
  set(${variable} "${lines}" PARENT_SCOPE)
endfunction()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed)
    message(FATAL_ERROR "${what} failed:\n${out}")
  endif()
endfunction()

# Another program's entry, which opens WAV files as ours does, and its MIME
# package, which names a type of another media type than ours (its folder in
# the database is the tool's).
function(another_programs_entry prefix)
  file(WRITE "${prefix}/share/mime/packages/other.xml"
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"text/x-other-notes\"><glob pattern=\"*.othernotes\"/></mime-type>\n"
    "</mime-info>\n")
  file(WRITE "${prefix}/share/applications/other.desktop"
    "[Desktop Entry]\nType=Application\nName=Other\nExec=other %F\nIcon=other\nMimeType=audio/x-wav;text/x-other-notes;\n")
endfunction()

# What another program installed into a person's prefix: its entry and
# package, an icon beside where ours go and the program.
function(install_another_program prefix)
  another_programs_entry("${prefix}")
  file(WRITE "${prefix}/share/icons/hicolor/48x48/apps/other.png" "not a picture")
  file(WRITE "${prefix}/bin/other" "#!/bin/sh\n")
endfunction()

# The MIME and desktop databases made from what the prefix holds, as its
# programs' installs left them: they are to be made again.
function(make_databases prefix)
  file(MAKE_DIRECTORY "${prefix}/share/mime/packages" "${prefix}/share/applications")
  run(update-mime-database ${UPDATE_MIME} "${prefix}/share/mime")
  run(update-desktop-database ${UPDATE_DESKTOP} -q "${prefix}/share/applications")
endfunction()

# Every case installs into the same folder, so each also shows that the
# uninstall before it left no record of what that install made for this one
# to take as its own.
set(prefix "${SCRATCH}/my prefix")
set(staging "${SCRATCH}/staging")
foreach(case IN ITEMS
    "an empty prefix"
    "an empty prefix installed into twice"
    "a prefix another program installed into"
    "a prefix holding empty folders and another program's entry, without databases"
    "a prefix whose databases list nothing"
    "an empty staging folder (DESTDIR)")
  file(REMOVE_RECURSE "${prefix}" "${staging}")
  file(MAKE_DIRECTORY "${prefix}")
  # The folder compared, and the staging folder the install puts the
  # prefix's files under.
  set(compared "${prefix}")
  set(root "")
  set(env "")
  if(case MATCHES "another program installed")
    install_another_program("${prefix}")
  elseif(case MATCHES "another program's entry")
    another_programs_entry("${prefix}")
  endif()
  if(case MATCHES "empty folders")
    # As a home's ~/.local/bin may be, before anything is installed there.
    file(MAKE_DIRECTORY "${prefix}/bin" "${prefix}/share/icons/hicolor/256x256/apps")
  endif()
  if(case MATCHES "another program installed|databases list nothing")
    make_databases("${prefix}")
  endif()
  if(case MATCHES "databases list nothing")
    # An icon cache the install leaves as it is.
    file(WRITE "${prefix}/share/icons/hicolor/icon-theme.cache" "not a cache")
  endif()
  if(case MATCHES "staging")
    file(MAKE_DIRECTORY "${staging}")
    set(compared "${staging}")
    set(root "${staging}")
    set(env "DESTDIR=${staging}")
  endif()
  listing(before "${compared}")

  set(installs 1)
  if(case MATCHES "twice")
    set(installs 2)
  endif()
  foreach(install RANGE 1 ${installs})
    run("cmake --install" ${CMAKE_COMMAND} -E env ${env} ${CMAKE_COMMAND} --install ${BUILD} --prefix "${prefix}")
  endforeach()
  if(NOT EXISTS "${root}${prefix}/share/applications/example.zorv.AudioEditor.desktop")
    message(FATAL_ERROR "${case}: the install put down no desktop entry")
  endif()
  run("the uninstall target" ${CMAKE_COMMAND} -E env ${env} ${CMAKE_COMMAND} --build ${BUILD} --target uninstall)

  listing(after "${compared}")
  if(NOT after STREQUAL before)
    file(WRITE "${SCRATCH}/before" "${before}")
    file(WRITE "${SCRATCH}/after" "${after}")
    execute_process(COMMAND diff -u "${SCRATCH}/before" "${SCRATCH}/after" OUTPUT_VARIABLE changes)
    # Indented, the lines are printed as they are.
    string(REPLACE "\n" "\n  " changes "  ${changes}")
    message(FATAL_ERROR "${case}: the uninstall left ${compared} changed:\n${changes}")
  endif()
endforeach()

# Without the DESTDIR the install was staged under, the uninstall would look
# for the files, and remove the folders that install made, in the prefix
# itself: it fails, and both are left as they were.
file(REMOVE_RECURSE "${prefix}" "${staging}")
file(MAKE_DIRECTORY "${prefix}/bin" "${prefix}/share/icons/hicolor/256x256/apps" "${staging}")
run("cmake --install" ${CMAKE_COMMAND} -E env DESTDIR=${staging} ${CMAKE_COMMAND} --install ${BUILD} --prefix "${prefix}")
listing(prefix_before "${prefix}")
listing(staging_before "${staging}")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target uninstall
  RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
string(FIND "${said}" "DESTDIR=\"${staging}\"" named)
if(NOT failed OR named EQUAL -1)
  message(FATAL_ERROR "an uninstall without the install's DESTDIR did not fail naming it:\n${said}")
endif()
listing(prefix_after "${prefix}")
listing(staging_after "${staging}")
if(NOT prefix_after STREQUAL prefix_before OR NOT staging_after STREQUAL staging_before)
  message(FATAL_ERROR "an uninstall without the install's DESTDIR changed the prefix or the staging folder")
endif()
run("the uninstall target" ${CMAKE_COMMAND} -E env DESTDIR=${staging} ${CMAKE_COMMAND} --build ${BUILD} --target uninstall)
file(REMOVE_RECURSE "${SCRATCH}")
