# What the zorv-codec check scripts share. Each script is run as
#   cmake -DTOOL=<zorv-codec> -DFIXTURES=<folder> -DWORK=<scratch folder> -P Check<Name>.cmake
# and includes this file first.

# Runs the tool with the arguments after the status; fails unless it exits with
# expected_status. Leaves what it printed in tool_output.
function(run_tool expected_status)
  execute_process(COMMAND ${TOOL} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "zorv-codec ${ARGN}: status ${status}, expected ${expected_status}\n${out}${err}")
  endif()
  set(tool_output "${out}" PARENT_SCOPE)
endfunction()

# As run_tool, and the output must be exactly expected_output and a newline
# (an empty expected_output checks the status only).
function(expect_tool_output expected_status expected_output)
  run_tool(${expected_status} ${ARGN})
  if(NOT "${expected_output}" STREQUAL "" AND NOT tool_output STREQUAL "${expected_output}\n")
    message(FATAL_ERROR "zorv-codec ${ARGN}:\n  got      ${tool_output}  expected ${expected_output}")
  endif()
endfunction()

# The tool exits with 0 and its output matches the regular expression.
function(expect_output pattern)
  run_tool(0 ${ARGN})
  if(NOT tool_output MATCHES "${pattern}")
    message(FATAL_ERROR "zorv-codec ${ARGN}:\n  got ${tool_output}  expected a match of ${pattern}")
  endif()
endfunction()

# What `info` prints for the file matches the regular expression.
function(expect_info file pattern)
  expect_output("${pattern}" info ${file})
endfunction()

function(expect_same a b why)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${why}: ${a} and ${b} differ")
  endif()
endfunction()

function(expect_different a b why)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE differ)
  if(NOT differ)
    message(FATAL_ERROR "${why}: ${a} and ${b} are identical")
  endif()
endfunction()
