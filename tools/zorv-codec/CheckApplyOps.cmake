# Runs `zorv-codec apply` on the shared fixtures and checks the files it writes:
#   cmake -DTOOL=<zorv-codec> -DFIXTURES=<folder> -DWORK=<scratch folder> -P CheckApplyOps.cmake
# The ops' arithmetic is tested with the ops themselves; this checks that each
# op is wired to the right one and that the files come out whole.

include(${CMAKE_CURRENT_LIST_DIR}/ToolCheckSupport.cmake)

# The first and the last stereo float frame (8 bytes each, as hex) of an AIFC
# file whose "SSND" chunk comes last.
function(edge_frames file first last)
  file(READ ${file} hex HEX)
  string(FIND "${hex}" "53534e44" at)
  math(EXPR start "${at} + 32") # id, size, offset and block size
  string(SUBSTRING "${hex}" ${start} 16 head)
  string(LENGTH "${hex}" length)
  math(EXPR end "${length} - 16")
  string(SUBSTRING "${hex}" ${end} 16 tail)
  set(${first} ${head} PARENT_SCOPE)
  set(${last} ${tail} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(loop ${FIXTURES}/libsndfile-loop-cue-16bit-stereo.wav)
set(sine ${FIXTURES}/sox-sine-16bit-mono.wav)
set(float ${FIXTURES}/sox-float32-stereo.aifc)

# Reversing twice, and a gain of 0 dB, give back the unedited file.
foreach(in ${loop} ${float})
  get_filename_component(name ${in} NAME)
  expect_tool_output(0 "" roundtrip ${in} ${WORK}/plain-${name})
  expect_tool_output(0 "" apply reverse ${in} ${WORK}/once-${name})
  expect_different(${WORK}/once-${name} ${WORK}/plain-${name} "reverse of ${name}")
  expect_tool_output(0 "" apply reverse ${WORK}/once-${name} ${WORK}/twice-${name})
  expect_same(${WORK}/twice-${name} ${WORK}/plain-${name} "reverse twice of ${name}")
  expect_tool_output(0 "" apply gain 0 ${in} ${WORK}/gain0-${name})
  expect_same(${WORK}/gain0-${name} ${WORK}/plain-${name} "0 dB gain of ${name}")
endforeach()

# Mono to stereo duplicates the channel: either side taken back is the file.
expect_tool_output(0 "" roundtrip ${sine} ${WORK}/sine.wav)
expect_tool_output(0 "" apply stereo ${sine} ${WORK}/sine-stereo.wav)
foreach(side left right)
  expect_tool_output(0 "" apply mono ${side} ${WORK}/sine-stereo.wav ${WORK}/sine-${side}.wav)
  expect_same(${WORK}/sine-${side}.wav ${WORK}/sine.wav "${side} of the duplicated sine")
endforeach()
expect_tool_output(0 "" apply mono mix ${FIXTURES}/sox-16bit-6ch.wav ${WORK}/mix.wav)
execute_process(COMMAND ${TOOL} info ${WORK}/mix.wav OUTPUT_VARIABLE info)
if(NOT info MATCHES "\"channels\":1,\"frames\":4410,")
  message(FATAL_ERROR "mono mix of six channels: ${info}")
endif()

# Silence leaves nothing of the audio: silencing a louder or a quieter copy
# gives the same file. A fade-in silences the first frame, a fade-out the last.
expect_tool_output(0 "" apply gain -6 ${float} ${WORK}/quieter.aifc)
expect_tool_output(0 "" apply silence ${float} ${WORK}/silent-a.aifc)
expect_tool_output(0 "" apply silence ${WORK}/quieter.aifc ${WORK}/silent-b.aifc)
expect_same(${WORK}/silent-a.aifc ${WORK}/silent-b.aifc "silence")
expect_tool_output(0 "" apply fade-in ${float} ${WORK}/fade-in.aifc)
expect_tool_output(0 "" apply fade-out ${float} ${WORK}/fade-out.aifc)
# Both samples 0 or -0 (a negative sample times a gain of 0).
set(silent "^([08]0000000)([08]0000000)$")
edge_frames(${WORK}/plain-sox-float32-stereo.aifc first last)
if(first MATCHES "${silent}" OR last MATCHES "${silent}")
  message(FATAL_ERROR "the fixture should start and end with sound: ${first} ... ${last}")
endif()
edge_frames(${WORK}/fade-in.aifc first last)
if(NOT first MATCHES "${silent}" OR last MATCHES "${silent}")
  message(FATAL_ERROR "fade-in: first frame ${first}, last frame ${last}")
endif()
edge_frames(${WORK}/fade-out.aifc first last)
if(first MATCHES "${silent}" OR NOT last MATCHES "${silent}")
  message(FATAL_ERROR "fade-out: first frame ${first}, last frame ${last}")
endif()
expect_tool_output(0 "" apply normalize -1 ${WORK}/quieter.aifc ${WORK}/normalized.aifc)
expect_different(${WORK}/normalized.aifc ${WORK}/quieter.aifc "normalize")

# Resampling stores the new rate in the format chunk and keeps markers and the
# loop at the same times (1000 frames at 44.1 kHz are 1088 at 48 kHz).
expect_tool_output(0 "" apply resample 48000 ${loop} ${WORK}/48k.wav)
expect_tool_output(0 [=[{"reader":"native","container":"wav","encoding":{"kind":"int","bytes":2,"validBits":16,"bigEndian":false,"unsigned8":false,"description":"16-bit"},"formatSampleRate":48000,"sampleRate":48000,"channels":2,"frames":24000,"chunks":[{"id":"fmt ","size":16},{"id":"cue ","size":52},{"id":"smpl","size":60},{"id":"data","size":0}],"positions":[1088,13061,4800,9600],"loop":[4800,9600]}]=]
  info ${WORK}/48k.wav)
expect_tool_output(0 "" apply resample 22050 ${FIXTURES}/sox-24bit-mono-96k.aif ${WORK}/22k.aif)
execute_process(COMMAND ${TOOL} info ${WORK}/22k.aif OUTPUT_VARIABLE info)
if(NOT info MATCHES "\"formatSampleRate\":22050,\"sampleRate\":22050,\"channels\":1,\"frames\":2205,")
  message(FATAL_ERROR "resampled AIFF: ${info}")
endif()

# The equaliser: neutral settings leave the file as it was, a band changes it,
# and settings that are not its JSON form are usage errors.
expect_tool_output(0 "" apply eq "{}" ${float} ${WORK}/eq-neutral.aifc)
expect_same(${WORK}/eq-neutral.aifc ${WORK}/plain-sox-float32-stereo.aifc "neutral equaliser")
expect_tool_output(0 "" apply eq [=[{"bands": [{}, {}, {"on": true, "gainDb": 6}]}]=] ${float} ${WORK}/eq-peak.aifc)
expect_different(${WORK}/eq-peak.aifc ${WORK}/plain-sox-float32-stereo.aifc "equaliser with a peak")
foreach(settings [=[{"gain": 1}]=] [=[[1]]=] [=[{"bands": [{}, {}, {}, {}, {}]}]=] [=[{"lowCut": {"on": 1}}]=] "")
  expect_tool_output(2 "" apply eq "${settings}" ${sine} ${WORK}/x.wav)
endforeach()

# Wrong words are usage errors (status 2) and write nothing.
foreach(words "apply" "apply gain ${sine}" "apply louder ${sine} ${WORK}/x.wav" "apply gain 25 ${sine} ${WORK}/x.wav"
    "apply normalize 1 ${sine} ${WORK}/x.wav" "apply mono Left ${sine} ${WORK}/x.wav"
    "apply resample 0 ${sine} ${WORK}/x.wav" "apply resample 44.1k ${sine} ${WORK}/x.wav"
    "apply reverse extra ${sine} ${WORK}/x.wav")
  separate_arguments(args UNIX_COMMAND "${words}")
  expect_tool_output(2 "" ${args})
endforeach()
if(EXISTS ${WORK}/x.wav)
  message(FATAL_ERROR "a refused apply wrote its output")
endif()

# A file that cannot be written back in its own format is reported, and an
# existing output is left as it was.
file(COPY_FILE ${WORK}/sine.wav ${WORK}/kept.wav)
expect_tool_output(1 [=[{"error":"This audio format is not supported (MP3 files can't be written)."}]=]
  apply reverse ${FIXTURES}/lame-128k-stereo.mp3 ${WORK}/kept.wav)
expect_same(${WORK}/kept.wav ${WORK}/sine.wav "output after a failed apply")
file(GLOB left ${WORK}/.*)
if(left)
  message(FATAL_ERROR "temporary files left behind: ${left}")
endif()
