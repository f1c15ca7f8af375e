# A 32-bit FLAC written back by `zorv-codec apply` stays a 32-bit FLAC, and a
# sample the edit left as it was keeps every bit:
#   cmake -DTOOL=<zorv-codec> -DFIXTURES=<folder> -DWORK=<scratch folder> -P CheckDeepFlac.cmake
# The source is a sine in full 32-bit precision, made by sox as a WAV and
# encoded by flac (1.4 takes 32-bit input as it is); scripts/setup installs both.

include(${CMAKE_CURRENT_LIST_DIR}/ToolCheckSupport.cmake)

foreach(program sox flac metaflac)
  string(TOUPPER ${program} var)
  find_program(${var} ${program})
  if(NOT ${var})
    message(FATAL_ERROR "${program} is needed for this check (scripts/setup installs it)")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status)
    message(FATAL_ERROR "${ARGN}: ${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_bits file expected)
  run(${METAFLAC} --show-bps ${file})
  string(STRIP "${run_output}" bits)
  if(NOT bits STREQUAL "${expected}")
    message(FATAL_ERROR "${file} has ${bits} bits per sample, expected ${expected}")
  endif()
endfunction()

# The samples as flac decodes them: 32-bit little-endian signed integers.
function(decode_raw file raw)
  run(${FLAC} -s -f -d --force-raw-format --endian=little --sign=signed -o ${raw} ${file})
endfunction()

# Two seconds of a 440 Hz sine at -1 dBFS, and half a second of a stereo pair.
foreach(shape "mono;1;2;sine;440" "stereo;2;0.5;sine;440;sine;660")
  list(POP_FRONT shape name channels seconds)
  set(wav ${WORK}/${name}32.wav)
  set(in ${WORK}/${name}32.flac)
  run(${SOX} -n -c ${channels} -b 32 -e signed ${wav} synth ${seconds} ${shape} gain -1)
  run(${FLAC} -s -f -o ${in} ${wav})
  expect_bits(${in} 32)
  decode_raw(${in} ${WORK}/${name}-in.raw)
  # The source does use the low 8 bits: the low byte of some early sample is not 0.
  file(READ ${WORK}/${name}-in.raw head LIMIT 64 OFFSET 4 HEX)
  string(REGEX MATCHALL "([0-9a-f][0-9a-f])[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]" words "${head}")
  set(low_bits OFF)
  foreach(word IN LISTS words)
    if(NOT word MATCHES "^00")
      set(low_bits ON)
    endif()
  endforeach()
  if(NOT low_bits)
    message(FATAL_ERROR "${in}: the source's low 8 bits are all 0")
  endif()

  set(out ${WORK}/${name}-gain0.flac)
  expect_tool_output(0 "" apply gain 0 ${in} ${out})
  expect_bits(${out} 32)
  decode_raw(${out} ${WORK}/${name}-out.raw)
  expect_same(${WORK}/${name}-in.raw ${WORK}/${name}-out.raw "${name}: the samples of a 32-bit FLAC after a gain of 0 dB")

  # An edit that changes every sample still gives a 32-bit file of the same length.
  set(louder ${WORK}/${name}-gain3.flac)
  expect_tool_output(0 "" apply gain 3 ${in} ${louder})
  expect_bits(${louder} 32)
  decode_raw(${louder} ${WORK}/${name}-louder.raw)
  file(SIZE ${WORK}/${name}-in.raw in_size)
  file(SIZE ${WORK}/${name}-louder.raw louder_size)
  if(NOT in_size EQUAL louder_size)
    message(FATAL_ERROR "${name}: ${in_size} bytes of samples in, ${louder_size} after a gain of 3 dB")
  endif()
  expect_different(${WORK}/${name}-in.raw ${WORK}/${name}-louder.raw "${name}: a gain of 3 dB")
endforeach()

file(GLOB left ${WORK}/.*)
if(left)
  message(FATAL_ERROR "temporary files left behind: ${left}")
endif()
