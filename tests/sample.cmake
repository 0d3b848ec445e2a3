# The sample installations of the unpacked integrator's package (PACKAGE)
# check a host in the one command that the notes give: the host of the
# notes' Linux CMake recipe, built under WORK as written, passes; a host that
# answers 2 whatever the installation fails, on the two installations whose
# settings decide.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/integrator_blocks.cmake)
read_blocks("${PACKAGE}/share/doc/KxMorvVer/INTEGRATING.md")
foreach(name IN ITEMS CMakeLists.txt linux-cmake sample-check)
  if(NOT name IN_LIST BLOCK_NAMES)
    message(FATAL_ERROR "INTEGRATING.md has no block ${name}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/good" "${WORK}/always-2/_build")
file(WRITE "${WORK}/good/CMakeLists.txt" "${block_CMakeLists.txt}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "PKG=${PACKAGE}" sh -ec "${block_linux-cmake}" WORKING_DIRECTORY "${WORK}/good"
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the Linux CMake recipe failed:\n${output}")
endif()
file(WRITE "${WORK}/always-2/_build/host" "#!/bin/sh\necho 2\n")
file(CHMOD "${WORK}/always-2/_build/host" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# host, whether the command must pass, and what its output must hold.
set(cases
    "good|0|portal: 2, as expected.*user: 3, as expected.*inner: 1, as expected.*every answer of the 3 sample"
    "always-2|1|user: the host answered \\[2\\].*expected 3.*inner: the host answered \\[2\\].*expected 1")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 host)
  list(GET case 1 fails)
  list(GET case 2 pattern)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "PKG=${PACKAGE}" sh -ec "${block_sample-check}"
                  WORKING_DIRECTORY "${WORK}/${host}" OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE rc)
  if((fails AND rc EQUAL 0) OR (NOT fails AND NOT rc EQUAL 0) OR NOT output MATCHES "${pattern}")
    message(FATAL_ERROR "the sample check of the ${host} host gave status ${rc} and\n${output}\nexpected [${pattern}]")
  endif()
endforeach()
