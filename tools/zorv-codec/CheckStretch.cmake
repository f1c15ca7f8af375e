# Runs `zorv-codec stretch` on the shared fixtures and checks the files it writes:
#   cmake -DTOOL=<zorv-codec> -DFIXTURES=<folder> -DWORK=<scratch folder> -P CheckStretch.cmake
# The stretches' sound is tested with the ops themselves; this checks the
# wiring: lengths, markers and loop moved with the audio, refused arguments.

include(${CMAKE_CURRENT_LIST_DIR}/ToolCheckSupport.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(loop ${FIXTURES}/libsndfile-loop-cue-16bit-stereo.wav) # 22050 frames, loop 4410 ... 8820
set(float ${FIXTURES}/sox-float32-stereo.aifc)             # 4410 frames

# No change of length or pitch writes the file back as it was.
foreach(mode clean s950)
  run_tool(0 roundtrip ${loop} ${WORK}/plain.wav)
  run_tool(0 stretch 100 0 0 ${mode} ${loop} ${WORK}/same-${mode}.wav)
  expect_same(${WORK}/same-${mode}.wav ${WORK}/plain.wav "${mode} stretch at 100 %")
endforeach()

# Twice as long: markers and the loop keep their times.
foreach(mode clean s950)
  run_tool(0 stretch 200 0 0 ${mode} ${loop} ${WORK}/long-${mode}.wav)
  expect_info(${WORK}/long-${mode}.wav
    "\"channels\":2,\"frames\":44100,.*\"positions\":\\[2000,24000,8820,17640\\],\"loop\":\\[8820,17640\\]")
endforeach()

# A pitch shift keeps the length; a quarter of the time is a quarter of the frames.
run_tool(0 stretch 100 12 0 clean ${float} ${WORK}/octave.aifc)
expect_info(${WORK}/octave.aifc "\"container\":\"aifc\",.*\"channels\":2,\"frames\":4410,")
run_tool(0 stretch 25 -12 -100 s950 ${float} ${WORK}/short.aifc)
expect_info(${WORK}/short.aifc "\"channels\":2,\"frames\":1103,")

# Wrong words are usage errors (status 2) and write nothing.
foreach(words "stretch" "stretch 200 0 0 clean ${loop}" "stretch 24 0 0 clean ${loop} ${WORK}/x.wav"
    "stretch 401 0 0 clean ${loop} ${WORK}/x.wav" "stretch 200 13 0 clean ${loop} ${WORK}/x.wav"
    "stretch 200 0 -101 clean ${loop} ${WORK}/x.wav" "stretch 1.5 0 0 clean ${loop} ${WORK}/x.wav"
    "stretch 200 0 0 S950 ${loop} ${WORK}/x.wav" "stretch 200 0 0 clean ${loop} ${WORK}/x.wav extra")
  separate_arguments(args UNIX_COMMAND "${words}")
  run_tool(2 ${args})
endforeach()
if(EXISTS ${WORK}/x.wav)
  message(FATAL_ERROR "a refused stretch wrote its output")
endif()

# A file the codec cannot read is reported, and an existing output is kept.
file(COPY_FILE ${WORK}/plain.wav ${WORK}/kept.wav)
run_tool(1 stretch 150 0 0 clean ${FIXTURES}/lame-128k-stereo.mp3 ${WORK}/kept.wav)
if(NOT tool_output STREQUAL "{\"error\":\"This audio format is not supported (not a WAV, AIFF or AIFC file).\"}\n")
  message(FATAL_ERROR "unreadable input: ${tool_output}")
endif()
expect_same(${WORK}/kept.wav ${WORK}/plain.wav "output after a failed stretch")
