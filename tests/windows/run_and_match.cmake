# Runs one program and fails unless it exits with 0 and its output (standard output and
# standard error together) matches each of the regular expressions given.
#
#   cmake "-DEXPECT=regex;regex" -P run_and_match.cmake -- [emulator] program [argument...]
cmake_policy(VERSION 3.25)
set(command "")
set(after_dashes FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_dashes)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_dashes TRUE)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "run_and_match: no program after --")
endif()

execute_process(COMMAND ${command} OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc
                TIMEOUT 120)
string(REPLACE "\r\n" "\n" out "${out}")  # Windows programs end their lines with CR LF
message("${out}")
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "exit code ${rc} from: ${command}")
endif()
foreach(regex IN LISTS EXPECT)
  if(NOT out MATCHES "${regex}")
    message(FATAL_ERROR "no match for \"${regex}\" in the output of: ${command}")
  endif()
endforeach()
