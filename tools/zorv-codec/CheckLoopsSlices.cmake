# Runs `zorv-codec findloop` and `zorv-codec slice` on the shared fixtures:
#   cmake -DTOOL=<zorv-codec> -DFIXTURES=<folder> -DWORK=<scratch folder> -P CheckLoopsSlices.cmake
# The finder's and slicer's arithmetic is tested with the code itself; this
# checks the wiring, the JSON and the refused arguments.

include(${CMAKE_CURRENT_LIST_DIR}/ToolCheckSupport.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(sine ${FIXTURES}/sox-sine-16bit-mono.wav)
set(loop ${FIXTURES}/libsndfile-loop-cue-16bit-stereo.wav) # 22050 frames
run_tool(0 apply silence ${loop} ${WORK}/silent.wav)

# A steady tone gives proposals that match almost perfectly; silence none.
set(proposal "{\"start\":[0-9]+,\"end\":[0-9]+,\"match\":0\\.99[0-9]*}")
expect_output("^\\[${proposal}(,${proposal})*\\]\n$" findloop ${sine})
expect_output("^\\[${proposal}(,${proposal})*\\]\n$" findloop --zero-crossings ${loop})
expect_output("^\\[\\]\n$" findloop ${WORK}/silent.wav)

# Slices: the grid is exact; silence has no sounding regions or onsets.
expect_output("^\\[{\"start\":0,\"end\":5512},{\"start\":5512,\"end\":11025},{\"start\":11025,\"end\":16537},{\"start\":16537,\"end\":22050}\\]\n$"
  slice grid 4 0 100 ${loop})
expect_output("^\\[{\"start\":100,\"end\":210},{\"start\":11125,\"end\":11234}\\]\n$" slice grid 2 100 1 ${WORK}/silent.wav)
expect_output("^\\[{\"start\":[0-9]+,\"end\":[0-9]+}" slice stripSilence -30 50 ${sine})
expect_output("^\\[\\]\n$" slice stripSilence -30 50 ${WORK}/silent.wav)
expect_output("^\\[\\]\n$" slice transients 50 5 -24 100 ${WORK}/silent.wav)

# Refused words exit with status 2 before any file is read; a file that
# cannot be read reports its error with status 1.
foreach(words
    "findloop" "findloop --fast ${sine}" "findloop ${sine} ${sine}"
    "slice" "slice grid ${sine}" "slice Grid 4 0 100 ${sine}" "slice grid 0 0 100 ${sine}"
    "slice grid 4 0 101 ${sine}" "slice grid 1000001 0 100 ${sine}" "slice transients 50 5 -24 ${sine}" "slice transients 101 5 -24 100 ${sine}"
    "slice stripSilence loud 50 ${sine}" "slice stripSilence -30 -1 ${sine}")
  separate_arguments(args UNIX_COMMAND "${words}")
  run_tool(2 ${args})
endforeach()
run_tool(1 findloop ${WORK}/missing.wav)
if(NOT tool_output MATCHES "^{\"error\":")
  message(FATAL_ERROR "findloop of a missing file: ${tool_output}")
endif()
run_tool(1 slice grid 4 0 100 ${WORK}/missing.wav)
