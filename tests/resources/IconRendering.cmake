# cmake -DBUILD=<build folder> -DICONS=<its icons' folder> -DSCRATCH=<scratch folder>
#       -P IconRendering.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/tmp)
file(REMOVE ${ICONS}/icon-16.png)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_RUNTIME_DIR TMPDIR=${SCRATCH}/tmp
    ${CMAKE_COMMAND} --build ${BUILD} --target zorv_icons
  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed OR NOT EXISTS ${ICONS}/icon-16.png)
  message(FATAL_ERROR "the icons were not rendered again:\n${out}")
endif()
file(GLOB left LIST_DIRECTORIES true ${SCRATCH}/tmp/*)
if(left)
  message(FATAL_ERROR "rendering the icons wrote in the temporary folder: ${left}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
