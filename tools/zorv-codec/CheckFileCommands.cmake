# Runs zorv-codec addloop, removeloop, convert and encode-flac on the shared
# fixtures and checks what `info` reads back from the files they write:
#   cmake -DTOOL=<zorv-codec> -DFIXTURES=<folder> -DWORK=<scratch folder> -P CheckFileCommands.cmake

include(${CMAKE_CURRENT_LIST_DIR}/ToolCheckSupport.cmake)

# One member of the JSON `info` prints for a file.
function(info_member file member result)
  execute_process(COMMAND ${TOOL} info ${file} OUTPUT_VARIABLE out RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "zorv-codec info ${file}: ${out}")
  endif()
  string(JSON value ERROR_VARIABLE missing GET "${out}" ${member})
  string(JSON type ERROR_VARIABLE missing TYPE "${out}" ${member})
  if(type STREQUAL "NULL")
    set(value null)
  endif()
  set(${result} "${value}" PARENT_SCOPE)
endfunction()

function(expect_member file member expected)
  info_member(${file} ${member} value)
  string(REGEX REPLACE "[ \n]" "" value "${value}")
  if(NOT value STREQUAL "${expected}")
    message(FATAL_ERROR "${file}: ${member} is ${value}, expected ${expected}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# A loop added to each WAV and AIFF fixture is the loop read back; removed, it
# is gone and the other positions stay.
foreach(name libsndfile-loop-cue-16bit-stereo.wav sox-16bit-6ch.wav sox-16bit-stereo.aiff
    sox-24bit-mono-96k.aif sox-float32-stereo.aifc sox-float32-stereo.wav sox-noise-24bit-stereo.wav
    sox-sine-16bit-mono.wav sox-u8-mono.wav)
  run_tool(0 addloop 100 2000 ${FIXTURES}/${name} ${WORK}/loop-${name})
  expect_member(${WORK}/loop-${name} loop "[100,2000]")
  run_tool(0 removeloop ${WORK}/loop-${name} ${WORK}/noloop-${name})
  expect_member(${WORK}/noloop-${name} loop "null")
endforeach()
expect_member(${WORK}/noloop-libsndfile-loop-cue-16bit-stereo.wav positions "[1000,12000]")

# The libsndfile loop/cue file to AIFF and back keeps its cues and its loop.
set(loop ${FIXTURES}/libsndfile-loop-cue-16bit-stereo.wav)
run_tool(0 convert aiff16 ${loop} ${WORK}/cues.aiff)
expect_member(${WORK}/cues.aiff loop "[4410,8820]")
run_tool(0 convert wav16 ${WORK}/cues.aiff ${WORK}/cues.wav)
expect_member(${WORK}/cues.wav loop "[4410,8820]")
expect_member(${WORK}/cues.wav positions "[1000,12000,4410,8820]")

# Every Save As target opens with the source's shape; FLAC through the platform.
foreach(id wav16 wav24 wav32f aiff16 aiff24 flac16 flac24)
  string(REGEX MATCH "^[a-z]+" ext ${id})
  run_tool(0 convert ${id} ${FIXTURES}/oggenc-stereo.ogg ${WORK}/ogg-${id}.${ext})
  expect_member(${WORK}/ogg-${id}.${ext} frames 44100)
  expect_member(${WORK}/ogg-${id}.${ext} channels 2)
endforeach()
expect_member(${WORK}/ogg-flac24.flac reader "platform")

# The own encoder's stream is a FLAC file libFLAC accepts.
run_tool(0 encode-flac ${FIXTURES}/sox-noise-24bit-stereo.wav ${WORK}/own.flac)
expect_member(${WORK}/own.flac frames 9600)
find_program(FLAC flac)
if(FLAC)
  execute_process(COMMAND ${FLAC} -s -t ${WORK}/own.flac RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "flac -t rejects the own encoder's stream")
  endif()
endif()

# Wrong arguments and files that cannot hold a loop.
run_tool(2 convert wav17 ${loop} ${WORK}/x.wav)
run_tool(2 addloop ten 20 ${loop} ${WORK}/x.wav)
run_tool(1 addloop 10 10 ${loop} ${WORK}/x.wav)
run_tool(1 addloop 10 20 ${FIXTURES}/flac-24bit-stereo.flac ${WORK}/x.flac)
if(EXISTS ${WORK}/x.wav OR EXISTS ${WORK}/x.flac)
  message(FATAL_ERROR "a failed command wrote its output")
endif()
file(GLOB left ${WORK}/.*)
if(left)
  message(FATAL_ERROR "temporary files left behind: ${left}")
endif()
