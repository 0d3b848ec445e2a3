# Checks a host against the sample installations beside this script:
#   cmake -DHOST=PROGRAM [-DEMULATOR=wine] -P check.cmake
# runs PROGRAM ROOT in each installation's folder, ROOT being that folder,
# and fails unless every answer is the one that ANSWERS gives. The host's
# module library must take the folder the host runs in for the
# application's, as the example's does.
cmake_minimum_required(VERSION 3.20)
if(NOT HOST)
  message(FATAL_ERROR "usage: cmake -DHOST=PROGRAM [-DEMULATOR=wine] -P check.cmake")
endif()
cmake_path(ABSOLUTE_PATH HOST BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
if(NOT EXISTS "${HOST}")
  message(FATAL_ERROR "no host program ${HOST}")
endif()
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/ANSWERS" lines REGEX "^[a-z]+ +[0-9]+ ")
set(failed 0)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([a-z]+) +([0-9]+)" _ "${line}")
  set(name "${CMAKE_MATCH_1}")
  set(expected "${CMAKE_MATCH_2}")
  set(folder "${CMAKE_CURRENT_LIST_DIR}/${name}/")
  cmake_path(NATIVE_PATH folder root)
  if(EMULATOR)
    # Wine takes a Linux path of the folder too, and a Windows host cannot
    # tell it from its own.
    set(root "${folder}")
  endif()
  execute_process(COMMAND ${EMULATOR} "${HOST}" "${root}" WORKING_DIRECTORY "${folder}"
                  OUTPUT_VARIABLE answer ERROR_VARIABLE error RESULT_VARIABLE rc)
  string(STRIP "${answer}" answer)
  if(NOT rc EQUAL 0 OR NOT answer STREQUAL expected)
    message(SEND_ERROR "${name}: the host answered [${answer}] (status ${rc}), expected ${expected} ${error}")
    set(failed 1)
  else()
    message(STATUS "${name}: ${answer}, as expected")
  endif()
endforeach()
list(LENGTH lines count)
if(count EQUAL 0)
  message(FATAL_ERROR "${CMAKE_CURRENT_LIST_DIR}/ANSWERS lists no installation")
endif()
if(NOT failed)
  message(STATUS "the host gives every answer of the ${count} sample installations")
endif()
