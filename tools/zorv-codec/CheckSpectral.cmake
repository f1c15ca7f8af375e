# Runs `zorv-codec spectrogram` and `zorv-codec paint` on the shared fixtures:
#   cmake -DTOOL=<zorv-codec> -DFIXTURES=<folder> -DWORK=<scratch folder> -P CheckSpectral.cmake
# The analysis and the resynthesis are tested with the engine itself; this
# checks the wiring, the image's shape and that painted files come out whole.

include(${CMAKE_CURRENT_LIST_DIR}/ToolCheckSupport.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(sine ${FIXTURES}/sox-sine-16bit-mono.wav)
set(float ${FIXTURES}/sox-float32-stereo.aifc)

# The spectrogram is a PNG one pixel per column wide and 256 bands high.
# 4410 frames at 44100 Hz: 512 frames per column, 9 columns.
run_tool(0 spectrogram ${float} ${WORK}/float.png)
file(READ ${WORK}/float.png header LIMIT 24 HEX)
if(NOT header STREQUAL "89504e470d0a1a0a0000000d494844520000000900000100")
  message(FATAL_ERROR "spectrogram of sox-float32-stereo.aifc: PNG header ${header}")
endif()
run_tool(1 spectrogram ${WORK}/missing.wav ${WORK}/missing.png)
if(EXISTS ${WORK}/missing.png)
  message(FATAL_ERROR "a failed spectrogram left an image behind")
endif()

# A mask of unity gains gives back the file unchanged; a silent mask gives
# the silenced file; an attenuating stroke changes it.
foreach(in ${sine} ${float})
  get_filename_component(name ${in} NAME)
  run_tool(0 roundtrip ${in} ${WORK}/plain-${name})
  run_tool(0 paint [=[{"rects": [{"columns": [0, 1000000], "bands": [0, 255], "gain": 1}]}]=] ${in} ${WORK}/unity-${name})
  expect_same(${WORK}/unity-${name} ${WORK}/plain-${name} "unity mask on ${name}")
  run_tool(0 apply silence ${in} ${WORK}/silence-${name})
  run_tool(0 paint [=[{"rects": [{"columns": [0, 1000000], "bands": [0, 255], "gain": 0}]}]=] ${in} ${WORK}/silent-${name})
  expect_same(${WORK}/silent-${name} ${WORK}/silence-${name} "silent mask on ${name}")
  file(WRITE ${WORK}/stroke.json [=[{"strokes": [{"brush": "attenuate", "intensity": 80,
    "dabs": [[2, 200, 3, 60], [4, 200, 3, 60], [6, 200, 3, 60]]}]}]=])
  run_tool(0 paint ${WORK}/stroke.json ${in} ${WORK}/stroke-${name})
  expect_different(${WORK}/stroke-${name} ${WORK}/plain-${name} "attenuating stroke on ${name}")
endforeach()

# A mask that cannot be read is reported and writes nothing.
foreach(bad [=[{"rects": 3}]=] [=[{"strokes": [{"brush": "erase", "intensity": 5, "dabs": []}]}]=]
            [=[{"rect": []}]=] [=[{"rects": [{"columns": [0, 1], "bands": [0, 1], "gain": 100}]}]=]
            ${WORK}/no-such-mask.json)
  run_tool(1 paint ${bad} ${sine} ${WORK}/bad.wav)
  if(NOT tool_output MATCHES "^\\{\"error\":\"mask: ")
    message(FATAL_ERROR "paint with mask ${bad}: ${tool_output}")
  endif()
  if(EXISTS ${WORK}/bad.wav)
    message(FATAL_ERROR "paint with mask ${bad} wrote a file")
  endif()
endforeach()
