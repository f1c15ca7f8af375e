# Files the own reader leaves to the platform reader, edited with
# `zorv-codec apply` and written back through the writer a Save uses:
#   cmake -DTOOL=<zorv-codec> -DFIXTURES=<folder> -DWORK=<scratch folder> -P CheckPlatformApply.cmake
# The input files are made here with sox (installed by scripts/setup).

include(${CMAKE_CURRENT_LIST_DIR}/ToolCheckSupport.cmake)

find_program(SOX sox)
if(NOT SOX)
  message(FATAL_ERROR "sox is needed for this check (scripts/setup installs it)")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(sox)
  execute_process(COMMAND ${SOX} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE err)
  if(status)
    message(FATAL_ERROR "sox ${ARGN}: ${err}")
  endif()
endfunction()

function(sox_info option file result)
  execute_process(COMMAND ${SOX} --i ${option} ${file} OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

# The samples of a file, one value a line.
function(sample_values file result)
  execute_process(COMMAND ${SOX} ${file} -t dat - OUTPUT_VARIABLE dat)
  string(REGEX MATCHALL "\n *[-0-9.e]+ +([-0-9.e]+)" lines "${dat}")
  set(values)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n *[-0-9.e]+ +" "" value "${line}")
    list(APPEND values "${value}")
  endforeach()
  set(${result} "${values}" PARENT_SCOPE)
endfunction()

# A 1 kHz sine peaking at -1 dBFS, 50 ms at 8 kHz, in each coding: a gain of
# 6 dB takes its peaks beyond full scale. The copy keeps the file's coding and
# length, and every sample its sign (a sample coded beyond full scale would
# come back as a click of the other sign).
foreach(coding u-law a-law)
  set(in ${WORK}/${coding}.wav)
  set(out ${WORK}/${coding}-louder.wav)
  sox(-D -n -r 8000 -c 1 -e ${coding} ${in} synth 0.05 sine 1000 gain -1)
  expect_output("\"reader\":\"platform\",.*\"frames\":400," info ${in})
  expect_tool_output(0 "" apply gain 6 ${in} ${out})
  expect_output("\"reader\":\"platform\",.*\"channels\":1,\"frames\":400," info ${out})
  sox_info(-t ${out} type)
  sox_info(-e ${out} encoding)
  sox_info(-e ${in} in_encoding)
  if(NOT type STREQUAL "wav" OR NOT encoding STREQUAL in_encoding)
    message(FATAL_ERROR "${coding}: a ${in_encoding} WAV came back as ${type}, ${encoding}")
  endif()

  sample_values(${in} before)
  sample_values(${out} after)
  list(LENGTH before count)
  list(LENGTH after count_after)
  if(NOT count EQUAL 400 OR NOT count_after EQUAL 400)
    message(FATAL_ERROR "${coding}: ${count} samples in, ${count_after} out")
  endif()
  set(loud 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(GET before ${i} x)
    list(GET after ${i} y)
    if(x MATCHES "^-?0(\\.0*)?(e.*)?$")
      continue()
    endif()
    string(SUBSTRING "${x}" 0 1 x_sign)
    string(SUBSTRING "${y}" 0 1 y_sign)
    if((x_sign STREQUAL "-") AND NOT (y_sign STREQUAL "-") OR NOT (x_sign STREQUAL "-") AND (y_sign STREQUAL "-"))
      message(FATAL_ERROR "${coding}: sample ${i} was ${x} and is ${y} after a gain of 6 dB")
    endif()
    if(y MATCHES "^-?0\\.9")
      math(EXPR loud "${loud} + 1")
    endif()
  endforeach()
  # The loud samples did reach full scale (at least the sine's 100 peaks).
  if(loud LESS 100)
    message(FATAL_ERROR "${coding}: only ${loud} samples near full scale after a gain of 6 dB")
  endif()
endforeach()

# An unedited round trip keeps the coding as well.
expect_tool_output(0 "" roundtrip ${WORK}/a-law.wav ${WORK}/a-law-copy.wav)
sox_info(-e ${WORK}/a-law-copy.wav encoding)
if(NOT encoding STREQUAL "A-law")
  message(FATAL_ERROR "round trip of an A-law WAV gave ${encoding}")
endif()

file(GLOB left ${WORK}/.*)
if(left)
  message(FATAL_ERROR "temporary files left behind: ${left}")
endif()
