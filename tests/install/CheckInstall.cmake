# cmake -DBUILD=<build folder> -DPREFIX=<scratch prefix> -DSTAGING=<scratch DESTDIR>
#       -DSESSION=<scratch home> -DVALIDATE=<desktop-file-validate> -DGIO=<gio>
#       -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX} ${STAGING} ${SESSION})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

function(expect_file path)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endfunction()

expect_file(bin/zorv-audio-editor)
file(GLOB_RECURSE tools ${PREFIX}/*zorv-codec*)
if(tools)
  message(FATAL_ERROR "the developer tool was installed: ${tools}")
endif()

set(entry ${PREFIX}/share/applications/example.zorv.AudioEditor.desktop)
expect_file(share/applications/example.zorv.AudioEditor.desktop)
execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE invalid OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(invalid OR report)
  message(FATAL_ERROR "desktop-file-validate:\n${report}")
endif()

# read_entry(<entry>): sets a variable for each key checked.
macro(read_entry path)
  file(STRINGS ${path} lines)
  foreach(key Name Exec Icon MimeType Categories)
    set(${key} "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^${key}=(.*)$")
        set(${key} "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endforeach()
endmacro()

read_entry(${entry})
if(NOT Name STREQUAL "Zorv Audio Editor")
  message(FATAL_ERROR "Name=${Name}")
endif()
# The installed program by its absolute path, quoted as the prefix holds a
# space: the desktop finds it whatever PATH holds.
set(wanted_exec "\"${PREFIX}/bin/zorv-audio-editor\" %F")
if(NOT Exec STREQUAL wanted_exec)
  message(FATAL_ERROR "Exec=${Exec}, wanted ${wanted_exec}")
endif()
foreach(category AudioVideo Audio AudioVideoEditing)
  if(NOT ";${Categories};" MATCHES ";${category};")
    message(FATAL_ERROR "Categories=${Categories} lacks ${category}")
  endif()
endforeach()
# One type each for WAV, AIFF, AIFC, FLAC, CAF and MP3 at least.
foreach(types "audio/x-wav|audio/wav" "audio/x-aiff|audio/aiff" "audio/x-aifc" "audio/flac|audio/x-flac"
              "audio/x-caf" "audio/mpeg")
  if(NOT ";${MimeType}" MATCHES ";(${types});")
    message(FATAL_ERROR "MimeType=${MimeType} lacks ${types}")
  endif()
endforeach()

# The icon the entry names, as the hicolor theme looks it up.
expect_file(share/icons/hicolor/scalable/apps/${Icon}.svg)
foreach(size 16 24 32 48 64 128 256)
  expect_file(share/icons/hicolor/${size}x${size}/apps/${Icon}.png)
endforeach()

# The MIME database knows the extra extensions, and the desktop database
# lists the entry for every type it names: only these reach the desktop.
expect_file(share/mime/mime.cache)
file(READ ${PREFIX}/share/mime/globs2 globs)
foreach(extension wave bwf)
  if(NOT globs MATCHES "\n[0-9]+:audio/x-wav:\\*\\.${extension}\n")
    message(FATAL_ERROR "the MIME database lacks *.${extension}:\n${globs}")
  endif()
endforeach()
expect_file(share/applications/mimeinfo.cache)
file(READ ${PREFIX}/share/applications/mimeinfo.cache offered)
get_filename_component(id ${entry} NAME)
string(REPLACE "." "\\." id "${id}")
foreach(type IN LISTS MimeType)
  string(REPLACE "." "\\." pattern "${type}")
  if(type AND NOT offered MATCHES "\n${pattern}=([^\n]*;)?${id};")
    message(FATAL_ERROR "the desktop database does not offer the editor for ${type}:\n${offered}")
  endif()
endforeach()

# A session whose PATH lacks the prefix's bin folder and whose desktop reads
# the prefix alone offers the editor for WAV files: GLib leaves out an entry
# whose program it cannot find.
file(MAKE_DIRECTORY ${SESSION}/data ${SESSION}/config ${SESSION}/cache)
execute_process(COMMAND env -i PATH=/usr/bin:/bin HOME=${SESSION} XDG_DATA_HOME=${SESSION}/data
    XDG_CONFIG_HOME=${SESSION}/config XDG_CACHE_HOME=${SESSION}/cache XDG_DATA_DIRS=${PREFIX}/share
    ${GIO} mime audio/x-wav
  RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(failed OR NOT said MATCHES "\texample\\.zorv\\.AudioEditor\\.desktop\n")
  message(FATAL_ERROR "the desktop does not offer the editor for audio/x-wav:\n${said}")
endif()
file(REMOVE_RECURSE ${SESSION})

# Staged for a package (DESTDIR), the files land under the staging folder
# and no database is made, neither there nor at the prefix: the package's
# own install makes them.
set(databases share/mime/mime.cache share/mime/globs2 share/applications/mimeinfo.cache)
foreach(database IN LISTS databases)
  file(REMOVE ${PREFIX}/${database})
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGING} ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed)
  message(FATAL_ERROR "cmake --install into a staging folder failed:\n${out}")
endif()
if(NOT EXISTS ${STAGING}${PREFIX}/share/mime/packages/example.zorv.AudioEditor.xml)
  message(FATAL_ERROR "the MIME package was not staged under ${STAGING}")
endif()
# Its entry names the program where the package will put it, not where it
# was staged.
read_entry(${STAGING}${PREFIX}/share/applications/example.zorv.AudioEditor.desktop)
if(NOT Exec STREQUAL wanted_exec)
  message(FATAL_ERROR "staged: Exec=${Exec}, wanted ${wanted_exec}")
endif()
file(GLOB_RECURSE made ${STAGING}/*mime.cache ${STAGING}/*globs2 ${STAGING}/*mimeinfo.cache)
foreach(database IN LISTS databases)
  if(EXISTS ${PREFIX}/${database})
    list(APPEND made ${PREFIX}/${database})
  endif()
endforeach()
if(made)
  message(FATAL_ERROR "a staged install made databases: ${made}")
endif()
