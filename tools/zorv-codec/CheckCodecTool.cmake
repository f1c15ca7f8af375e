# Runs zorv-codec the way scripts and benchmarks do and checks its output:
#   cmake -DTOOL=<zorv-codec> -DFIXTURES=<folder> -DWORK=<scratch folder> -P CheckCodecTool.cmake

include(${CMAKE_CURRENT_LIST_DIR}/ToolCheckSupport.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

expect_tool_output(0 [=[{"reader":"native","container":"wav","encoding":{"kind":"int","bytes":2,"validBits":16,"bigEndian":false,"unsigned8":false,"description":"16-bit"},"formatSampleRate":44100,"sampleRate":44100,"channels":2,"frames":22050,"chunks":[{"id":"fmt ","size":16},{"id":"cue ","size":52},{"id":"smpl","size":60},{"id":"data","size":0}],"positions":[1000,12000,4410,8820],"loop":[4410,8820]}]=]
  info ${FIXTURES}/libsndfile-loop-cue-16bit-stereo.wav)
expect_tool_output(0 [=[{"reader":"native","container":"aifc","encoding":{"kind":"float","bytes":4,"validBits":32,"bigEndian":true,"unsigned8":false,"description":"32-bit float"},"formatSampleRate":44100,"sampleRate":44100,"channels":2,"frames":4410,"chunks":[{"id":"FVER","size":4},{"id":"COMM","size":44},{"id":"SSND","size":0}],"positions":[],"loop":null}]=]
  info ${FIXTURES}/sox-float32-stereo.aifc)
expect_tool_output(0 [=[{"reader":"platform","container":"coreAudio","encoding":null,"formatSampleRate":48000,"sampleRate":48000,"channels":2,"frames":24000,"chunks":[],"positions":[],"loop":null}]=]
  info ${FIXTURES}/flac-24bit-stereo.flac)
expect_tool_output(1 [=[{"error":"The file could not be read: No such file or directory."}]=]
  info ${WORK}/missing.wav)
expect_tool_output(2 "" info)

# A file's name in a message is written as UTF-8, as the system spells it; a
# byte that is no part of a UTF-8 character is U+FFFD, as the editor shows it.
string(ASCII 233 latin1) # "é" in Latin-1
foreach(name_shown "音.wav|音.wav" "caf${latin1}.wav|caf�.wav")
  string(REPLACE "|" ";" name_shown "${name_shown}")
  list(GET name_shown 0 name)
  list(GET name_shown 1 shown)
  expect_tool_output(1
    "{\"error\":\"cannot create a temporary file next to ${WORK}/no-such-folder/${shown}: No such file or directory\"}"
    roundtrip ${FIXTURES}/sox-u8-mono.wav ${WORK}/no-such-folder/${name})
endforeach()

# Unedited round trips are byte-identical.
foreach(name libsndfile-loop-cue-16bit-stereo.wav sox-16bit-6ch.wav sox-16bit-stereo.aiff
    sox-24bit-mono-96k.aif sox-float32-stereo.aifc sox-float32-stereo.wav sox-noise-24bit-stereo.wav
    sox-sine-16bit-mono.wav sox-u8-mono.wav)
  expect_tool_output(0 "" roundtrip ${FIXTURES}/${name} ${WORK}/${name})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FIXTURES}/${name} ${WORK}/${name} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "round trip of ${name} is not byte-identical")
  endif()
endforeach()

# A file that cannot be written back in its own format leaves no output
# behind, and an existing output is left as it was.
expect_tool_output(1 [=[{"error":"This audio format is not supported (MP3 files can't be written)."}]=]
  roundtrip ${FIXTURES}/lame-128k-stereo.mp3 ${WORK}/out.wav)
if(EXISTS ${WORK}/out.wav)
  message(FATAL_ERROR "a failed round trip wrote its output")
endif()
expect_tool_output(1 "" roundtrip ${FIXTURES}/sox-u8-mono.wav ${WORK}/no-such-folder/out.wav)
file(GLOB left ${WORK}/.*)
if(left)
  message(FATAL_ERROR "temporary files left behind: ${left}")
endif()
