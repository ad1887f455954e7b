# Reads the export table of a Windows DLL with the cross toolchain's objdump and fails
# unless the DLL is a 32-bit PE (PE32, i386) that exports exactly the names given, with
# no other entry, named or by ordinal only; with -DMODE=INCLUDES, unless it exports at
# least those names, exactly as written (no decoration).
#
#   cmake -DOBJDUMP=i686-w64-mingw32-objdump -DDLL=module.dll -DEXPORTS=GetWex2Module
#         [-DMODE=INCLUDES] -P check_pe_exports.cmake
cmake_policy(VERSION 3.25)
foreach(var OBJDUMP DLL EXPORTS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_pe_exports: -D${var}=... is required")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump ERROR_VARIABLE err
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed (${rc}): ${err}")
endif()

if(NOT dump MATCHES "file format pei-i386" OR NOT dump MATCHES "Magic[\t ]+010b[\t ]+\\(PE32\\)")
  message(FATAL_ERROR "${DLL} is not a 32-bit i386 PE image")
endif()

# The export directory lists every exported address first, then the names that point
# into it:
#   Export Address Table -- Ordinal Base 1
#   	[   0] +base[   1] 1410 Export RVA
#   [Ordinal/Name Pointer] Table
#   	[   0] GetWex2Module
string(REPLACE "\r" "" dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")
set(section "")
set(addresses 0)
set(names "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Export Address Table")
    set(section ADDRESS_TABLE)
  elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(section NAME_TABLE)
  elseif(line MATCHES "^[\t ]+\\[ *[0-9]+\\] +(.*)$")
    if(section STREQUAL "ADDRESS_TABLE")
      math(EXPR addresses "${addresses} + 1")
    elseif(section STREQUAL "NAME_TABLE")
      string(STRIP "${CMAKE_MATCH_1}" name)
      list(APPEND names "${name}")
    endif()
  else()
    set(section "")
  endif()
endforeach()

if(MODE STREQUAL "INCLUDES")
  set(missing ${EXPORTS})
  list(REMOVE_ITEM missing ${names})
  if(missing)
    message(FATAL_ERROR "${DLL} does not export [${missing}]; it exports [${names}]")
  endif()
  message(STATUS "${DLL}: exports [${EXPORTS}]")
  return()
endif()

list(LENGTH EXPORTS expected)
if(NOT names STREQUAL EXPORTS OR NOT addresses EQUAL expected)
  message(FATAL_ERROR "${DLL} exports ${addresses} address(es) named [${names}]; "
                      "expected exactly [${EXPORTS}]")
endif()
message(STATUS "${DLL}: exports exactly [${names}]")
