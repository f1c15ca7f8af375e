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

# What another program installed into a person's prefix: its entry, which
# opens WAV files as ours does, its MIME package, which names a type of
# another media type than ours (its folder in the database is the tool's),
# an icon beside where ours go, and the databases made from them.
function(install_another_program prefix)
  file(WRITE "${prefix}/share/mime/packages/other.xml"
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"text/x-other-notes\"><glob pattern=\"*.othernotes\"/></mime-type>\n"
    "</mime-info>\n")
  file(WRITE "${prefix}/share/applications/other.desktop"
    "[Desktop Entry]\nType=Application\nName=Other\nExec=other %F\nIcon=other\nMimeType=audio/x-wav;text/x-other-notes;\n")
  file(WRITE "${prefix}/share/icons/hicolor/48x48/apps/other.png" "not a picture")
  file(WRITE "${prefix}/bin/other" "#!/bin/sh\n")
  run(update-mime-database ${UPDATE_MIME} "${prefix}/share/mime")
  run(update-desktop-database ${UPDATE_DESKTOP} -q "${prefix}/share/applications")
endfunction()

foreach(case IN ITEMS "an empty prefix" "a prefix another program installed into")
  # The prefix's name holds spaces, as a person's folder may.
  set(prefix "${SCRATCH}/${case}")
  file(REMOVE_RECURSE "${prefix}")
  file(MAKE_DIRECTORY "${prefix}")
  if(case MATCHES "another program")
    install_another_program("${prefix}")
  endif()
  listing(before "${prefix}")

  run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} --prefix "${prefix}")
  if(NOT EXISTS "${prefix}/share/applications/example.zorv.AudioEditor.desktop")
    message(FATAL_ERROR "${case}: the install put down no desktop entry")
  endif()
  run("the uninstall target" ${CMAKE_COMMAND} --build ${BUILD} --target uninstall)

  listing(after "${prefix}")
  if(NOT after STREQUAL before)
    file(WRITE "${SCRATCH}/before" "${before}")
    file(WRITE "${SCRATCH}/after" "${after}")
    execute_process(COMMAND diff -u "${SCRATCH}/before" "${SCRATCH}/after" OUTPUT_VARIABLE changes)
    message(FATAL_ERROR "${case}: the uninstall left the prefix changed:\n${changes}")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
